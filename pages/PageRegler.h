// The Regler page: the drive's control loop (speed controller, the optional position controller),
// its limits and windows and, on drives with extended controller data, the ramps and the
// reactions to a quick stop and to a fault. Every value is checked against the limit tables the
// drive supplies; speeds, torques and positions are shown in the System page's units. The trace
// pages take the controller's sample period and its gain texts from here.
#pragma once

#include "drivelink/EditPageSvx.h"
#include "drivelink/Protocol.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

class CIntelHex;

// Places of the values in a controller set.
enum EReglerField : int {
    kReglerKL,             // position gain, value / 16384; 0 without a position controller
    kReglerKP,             // speed gain, value / 128
    kReglerTn,             // µs
    kReglerTv,             // µs
    kReglerTa,             // µs, the controller's sample period
    kReglerMaxDrehzahl,    // drive speed
    kReglerMaxMoment,      // drive torque
    kReglerPosFenster,     // "Positionierfenster", increments
    kReglerSchleppFenster, // "Schleppfehlerfenster", increments
    kReglerEndzeit,        // "Lageregelungsendezeit", ms
    kReglerRampePositiv,   // drive speed per second
    kReglerRampeNegativ,   // drive speed per second
    kReglerRampeStopp,     // quick-stop ramp, drive speed per second
    kReglerStoppOption,    // 0..4, or 5..8 = 1..4 holding at standstill
    kReglerStoerung,       // fault reaction 0..4
    kReglerFlags,          // EReglerFlag
    kReglerFieldCount
};

enum EReglerFlag : int32_t {
    kReglerEmpfangen = 1, // the set (or limit table) came from the drive
    kReglerLage = 2,      // two gains: a position controller is present
    kReglerErweitert = 4, // ramps, quick-stop option and fault reaction are present
};

struct SReglerSet {
    std::array<int32_t, kReglerFieldCount> m_anValue{};

    int32_t& operator[](int i) { return m_anValue[size_t(i)]; }
    int32_t operator[](int i) const { return m_anValue[size_t(i)]; }
    bool Has(int32_t flag) const { return (m_anValue[kReglerFlags] & flag) != 0; }
    bool operator==(const SReglerSet&) const = default;
};

// Names of the quick-stop options and fault reactions, as the combos and the file spell them.
extern const std::array<const char*, 5> kReaktionNamen;
// The entries of the signal selection, in the order of the drive's code list.
extern const std::array<const char*, 8> kSignalNamen;

// ---- Drive records ---------------------------------------------------------------------------

// The record carrying the set: 0x1E with a position controller, else 0x0D when the drive knows
// it, else 3.
uint16_t ReglerRecordCode(uint32_t options, uint32_t features);
// 22 bytes, or 38 with the extended data.
constexpr int kReglerBlockSize = 22;
constexpr int kReglerBlockSizeErweitert = 38;
int ReglerBlockSize(uint32_t options);
// Appends the block in the layout of `code`; code 3 carries the speed gain in whole steps
// (gain / 128, truncated).
bool EncodeReglerBlock(CIntelHex& rec, uint16_t code, uint32_t options, const SReglerSet& s);
// Takes a block of 22 or 38 bytes (38: with the extended data; 22: ramps 0, option and
// reaction 2). Other lengths are left alone and give false. The flags are not touched.
bool DecodeReglerBlock(CIntelHex& rec, uint16_t code, SReglerSet& s);

// ---- Conversions -----------------------------------------------------------------------------

// The gains as the page and the trace pages show them: KP "%.2f" of value / 128, KL "%.3f" of
// value / 16384.
constexpr int kKpScale = 128;
constexpr int kKlScale = 16384;
std::string KpText(int64_t value);
std::string KlText(int64_t value);

// The quick-stop option as the controls show it: the combo index and the box "Stromlos im
// Stillstand" (no holding); an option above 9 shows as 3.
struct SStoppOption {
    int nIndex;
    bool bStromlos;
};
SStoppOption ShowStoppOption(int32_t option);
// Back from the controls: index 0..4 gives the index when it is 0 or the box is checked, else
// index + 4; any other index keeps `before`.
int32_t TakeStoppOption(int index, bool stromlos, int32_t before);
// The file's "Schnellstop" values: index and hold ("Halten" = 1) ...
void StoppOptionToFile(int32_t option, uint32_t& index, uint32_t& halten);
// ... and back; "Stromlos" (index 0) never holds.
int32_t StoppOptionFromFile(uint32_t index, uint32_t halten);

// The signal selection typed as a code: up to four hexadecimal digits after blanks.
bool ParseSignalCode(std::string_view text, uint32_t& code);

// ---- Controls --------------------------------------------------------------------------------

enum class EReglerControl {
    None,
    KP,
    TN,
    TV,
    TA,
    LageGroup,
    KL,
    Signal,
    MaxDrehzahl,
    MaxMoment,
    PosFenster,
    SchleppFenster,
    Endzeit,
    RampePositiv,
    RampeNegativ,
    RampeStopp,
    StoppOption,
    Stromlos,
    Stoerung,
};

// What the controls hold when read back. Edits are given only when the user changed them since
// the last refresh.
struct SReglerControls {
    std::map<EReglerControl, std::string> edits;
    int nStoppOption = -1; // combo index
    bool bStromlos = true;
    int nStoerung = -1; // combo index
    // The signal combo: the entry chosen (-1 = none) and its text (typed codes).
    std::optional<int> nSignal;
    std::string strSignal;
};

struct SReglerRefusal {
    EReglerControl eControl = EReglerControl::None;
    std::string strText;
};

class CPageRegler : public CEditPageSvx {
public:
    static constexpr unsigned kTitleId = 200;
    static constexpr unsigned kTemplateId = 133;
    static constexpr unsigned kOptionTemplateId = 224;
    // Levels at which the set can be edited: offline, and where it is written (above 3).
    static constexpr uint32_t kEditLevels = (1u << 0) | (1u << 4) | (1u << 5);
    // Visibility bits of the enabling table beside the flags.
    static constexpr uint32_t kShowSignal = 8;

    CPageRegler();

    // CPageSvx
    unsigned GetTitleId() override { return kTitleId; }
    bool Notify(uint32_t value) override;
    uint32_t ExchangeRecord(CIntelHex& rec) override;
    bool UpdateDrive(int flag, int index) override;
    void OnSaveCommand(int flag, int index) override;
    int CanOptions(int flag) override;
    bool SaveConfig(CConfig& config) override;
    bool LoadConfig(CConfig& config) override;
    bool GetConfigValues(int getId, CConfigValues& values, const SConfigSection& table, int index,
                         bool forWriting) override;
    bool PutConfigValues(int putId, const CConfigValues& values, const SConfigSection& table,
                         int index) override;

    const SReglerSet& Edited() const { return m_set.Edited(); }
    const SReglerSet& Active() const { return m_set.Active(); }
    void SetEdited(const SReglerSet& s) { m_set.Edited() = s; }

    // What the trace pages ask: the sample period in µs of the set the drive runs with.
    int32_t SamplePeriod() const { return m_set.Active()[kReglerTa]; }

    // The record code for this drive.
    uint16_t RecordCode() const;
    // The limits the edited set is checked against: the drive's tables of the kind its
    // position-controller flag names, or the built-in ones until they arrive.
    SReglerSet Minimum() const { return Limit(LimitKind(m_set.Edited()), false); }
    SReglerSet Maximum() const { return Limit(LimitKind(m_set.Edited()), true); }
    SReglerSet Limit(uint16_t kind, bool maximum) const;
    static uint16_t LimitKind(const SReglerSet& s);
    // Each of the values 0..9 into its limits; the ramps too with the extended flag, else 0.
    void Clamp(SReglerSet& s) const;

    // Controls -> edited set with the range checks; on a refusal nothing changes.
    bool TakeControls(const SReglerControls& c, SReglerRefusal& refusal);
    // The visibility selector of the enabling table: flags bits 1 and 2, and kShowSignal.
    uint32_t Selector() const;
    static std::span<const SControlEnable> EnableTable();

    // The options dialog: offered offline, and from level 4 on drives with the limit tables of
    // both kinds; "Max. Rampenwerte" only changes offline.
    bool OptionsOffered() const;
    bool RampenChangeable() const { return GetLevel() == 0; }
    // The flags as the dialog left them: a changed flag takes the values it concerns from the
    // active set, then the set is clamped and shown again.
    void ApplyOptions(bool lageRegler, bool rampen);

    // Signal selection: the drive's codes of the entries, the one it uses and the one chosen.
    const std::vector<uint16_t>& SignalCodes() const { return m_anSignals; }
    uint16_t SignalActive() const { return m_nSignalActive; }
    uint16_t SignalSelected() const { return m_nSignalSelected; }

protected:
    bool SendCommitted(int fromCommit, int index) override;

private:
    struct SCodeEntry {
        uint16_t m_nCode;
        uint32_t (CPageRegler::*m_pfn)(CIntelHex& rec, uint16_t code);
    };
    static const SCodeEntry kCodes[];
    uint32_t OnSet(CIntelHex& rec, uint16_t code);
    uint32_t OnLimits(CIntelHex& rec, uint16_t code);
    uint32_t OnSignals(CIntelHex& rec, uint16_t code);

    uint32_t Options() const;
    bool HasOption(uint32_t bits) const { return (Options() & bits) != 0; }
    bool ReadLimits();
    // Writes `code` with this page filling the request.
    bool Write(uint16_t code, bool read);
    void ResetLimits();
    void SendSignal();
    uint32_t SaveVariant() const;

    TEditedPair<SReglerSet> m_set;
    // The drive's limit tables: [kind 0x0D, kind 0x1E][minimum, maximum].
    std::array<std::array<SReglerSet, 2>, 2> m_aLimits{};
    uint16_t m_nLimitKind = 0; // the set kind a limit request asks for
    uint16_t m_nFill = 0;      // the code whose request the page is filling now
    int m_nLevel = 0;          // the level of the last plain notification
    uint32_t m_nVariant = 0;   // file variant of the save or load in progress

    std::vector<uint16_t> m_anSignals;
    uint16_t m_nSignalActive = 0;
    uint16_t m_nSignalSelected = 0;
};
