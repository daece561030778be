// The page "I/O": the drive's own two digital IOs (one input, and a second IO that is an output
// or, with an SV1030 input multiplexer, a second input) and the IO box on the drive's IO bus
// (start and stop inputs, limit switches, quick stop, a free input, three status outputs and a
// free output). For each signal a polarity, for the free IOs a function. The drive takes the
// settings in one of three formats (codes 4, 7, 0xC) chosen by its feature bits.
#pragma once

#include "drivelink/EditPageSvx.h"
#include "drivelink/Protocol.h"
#include "drivelink/SvxHost.h"

#include <array>
#include <cstdint>
#include <span>

class CIntelHex;

// The settings; polarities are the index of the radio pair (0 "aktiv high", 1 "aktiv low").
enum EIoBoxField : int {
    kPolBearb,      // IO box output "Bearbeite Datensatz"
    kPolEndLinks,   // IO box input "Endschalter links"
    kPolEndRechts,  // IO box input "Endschalter rechts"
    kPolStoerung,   // IO box output "Störung"
    kPolSollwert,   // IO box output "Sollwert erreicht"
    kPolSchnell,    // IO box input "Schnellstop"
    kPolBoxOut,     // IO box free output
    kPolBoxIn,      // IO box free input
    kPolDriveIn,    // drive input
    kPolDriveOut,   // drive second IO
    kBoxInPos,      // position in the IO box's offered input functions
    kDriveInPos,    // position in the drive's offered input functions
    kDriveOutCode,  // IO-box output function code 0..13 of the second IO as output
    kBoxOutCode,    // IO-box output function code 0..13 of the IO box's free output
    kDebounce,      // start input debounce in ms, 0..255
    kStartDisabled, // 1 = start input disabled ("sperren")
    kSecondInput,   // 1 = the second IO is an input (SV1030)
    kSecondInPos,   // position in the drive's offered input functions, as an input
    kIoBoxFieldCount
};

struct SIoBox {
    std::array<int32_t, kIoBoxFieldCount> v{};
    SIoBox() {
        v[kDriveInPos] = 1;
        v[kDriveOutCode] = 1; // "Warnung"
        v[kSecondInPos] = 1;
    }
    int32_t& operator[](int i) { return v[size_t(i)]; }
    int32_t operator[](int i) const { return v[size_t(i)]; }
    bool operator==(const SIoBox&) const = default;
};

// What the drive records depend on besides the settings: the connection kinds and whether
// the drive has the "3 IOs" option.
struct SIoBoxLink {
    bool bIo = false;    // "I/O": the drive's own IOs
    bool bIoBus = false; // "I/O-Bus": the IO box
    bool b3IOsOption = false;
};
// The configuration command for the drive's feature bits: 0xC, 7 or 4.
uint16_t IoBoxConfigCode(uint32_t features);
// One configuration record of `code` (4, 7 or 0xC) in both directions. A reply of another
// length than its format's is not taken.
bool EncodeIoBox(CIntelHex& rec, uint16_t code, const SIoBox& box, int n3IOs,
                 const SIoBoxLink& link);
bool DecodeIoBox(CIntelHex& rec, uint16_t code, SIoBox& box, int& n3IOs, const SIoBoxLink& link);

// Controls, by their dialog ids.
enum class EIoBoxControl {
    ShowBox = 1385,   // "I/O Anzeigen" of the IO box group
    ShowDrive = 1386, // "I/O Anzeigen" of the drive group
    BoxGroup = 1337,
    DriveGroup = 1336,
    SecondGroup = 1500, // caption "Output" or "Input"
    BoxInFunction = 1130,
    BoxOutFunction = 1131,
    DriveInFunction = 1135,
    SecondInFunction = 1136,
    DriveOutFunction = 1110,
    Debounce = 1199,
    StartDisabled = 1304,
    SecondOutput = 1195, // "Output"
    SecondInput = 1183,  // "Input"
    // Radio pairs "aktiv high" / "aktiv low".
    BearbHigh = 1194,
    BearbLow = 1184,
    EndLinksHigh = 1191,
    EndLinksLow = 1172,
    EndRechtsHigh = 1189,
    EndRechtsLow = 1190,
    StoerungHigh = 1181,
    StoerungLow = 1182,
    SollwertHigh = 1193,
    SollwertLow = 1178,
    SchnellHigh = 1192,
    SchnellLow = 1176,
    BoxOutHigh = 1185,
    BoxOutLow = 1186,
    BoxInHigh = 1188,
    BoxInLow = 1187,
    DriveInHigh = 1173,
    DriveInLow = 1170,
    DriveOutHigh = 1180,
    DriveOutLow = 1179,
    BoxLabels = 1358, // the IO box group's labels 1358..1367 share one row
};

class CPageIOBox : public CEditPageSvx {
public:
    static constexpr unsigned kTitleId = 202;
    static constexpr int kMaxDebounce = 255;
    // Page flags the visibility table tests.
    enum EFlag : uint32_t {
        kFlagBox = 0x1,    // IO box present
        kFlagDrive = 0x20, // the drive's own IOs
        kFlagAlways = 0x80,
        kFlagNoBox = 0x10000, // no IO box
        kFlagSecondOut = 0x20000,
        kFlagSecondIn = 0x40000,
    };

    CPageIOBox();

    // CPageSvx
    unsigned GetTitleId() override { return InUse() ? kTitleId : 0; }
    bool Notify(uint32_t value) override;
    bool UpdateDrive(int flag, int index) override;
    void OnSaveCommand(int flag, int index) override;
    uint32_t ExchangeRecord(CIntelHex& rec) override;
    int CanOptions(int flag) override;
    bool SaveConfig(CConfig& config) override;
    bool LoadConfig(CConfig& config) override;
    bool GetConfigValues(int getId, CConfigValues& values, const SConfigSection& table, int index,
                         bool forWriting) override;
    bool PutConfigValues(int putId, const CConfigValues& values, const SConfigSection& table,
                         int index) override;

    // In use: "I/O" on and the local IO on X4 not in use, or "I/O-Bus" on with the IO box.
    bool InUse() const;

    const SIoBox& Edited() const { return m_box.Edited(); }
    const SIoBox& Active() const { return m_box.Active(); }
    void SetEdited(const SIoBox& box) { m_box.Edited() = box; }
    int IoBusMode() const { return m_mode.Edited(); }
    int ThreeIOs() const { return m_3IOs.Edited(); }
    uint32_t DriveMask() const { return m_nDriveMask; }
    uint32_t BoxMask() const { return m_nBoxMask; }

    // Visibility and enabling: the page flags, and the levels mask the enabling table is
    // tested with (the level's bit, and level + 8 with SV1030 support).
    uint32_t PageFlags() const;
    uint32_t LevelMask() const;
    static std::span<const SControlEnable> EnableTable();
    // "I/O Anzeigen": the IO monitor.
    bool ShowMonitor();

protected:
    bool SendCommitted(int fromCommit, int index) override;

private:
    bool HasIo() const { return m_pDlg && m_pDlg->HasHardware(svx::hw::kIo); }
    bool HasIoBus() const { return m_pDlg && m_pDlg->HasHardware(svx::hw::kIoBus); }
    bool HasOption(uint32_t bits) const { return m_pDlg && m_pDlg->HasOption(bits); }
    SIoBoxLink LinkKinds() const;
    uint16_t ConfigCode() const;
    // The main window's IO-bus mode and "3 IOs" flag, as far as this page has no change of
    // its own, are what it last applied.
    void TakeHostFlags();
    // Input function codes of the file; false when the drive does not offer one.
    bool PositionOf(uint32_t& mask, uint32_t code, int32_t& position);

    TEditedPair<SIoBox> m_box;
    TEditedPair<int> m_mode; // 0 = IO box on the IO bus, 1 = IO-bus modules (0x29)
    TEditedPair<int> m_3IOs; // the local IO on X4 is in use
    uint32_t m_nDriveMask;
    uint32_t m_nBoxMask;
};
