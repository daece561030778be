// The Status page (tab "Status", template 132) and the status monitor (template 268): the
// drive's live state from the status block: nine measured values, the status word and the
// error and warning words as 38 indicators. The page's block also feeds the main window's
// drive state word, raises the level when the drive enters quick stop under the PC's control
// and opens or closes the quick-stop window (CSchnellstopp). Qt-free; the views are in
// PageStatusView.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "drivelink/PolledPageSvx.h"
#include "drivelink/SvxPages.h"

class CIntelHex;
class CSchnellstopp;
class CUmrechnung;

// The fields of the status block, in wire order (slots of its wire table).
enum EStatusValue : int {
    kBremsspannung,   // u8, V
    kZwischenkreis,   // u16, V
    kTempElektronik,  // i16, °C
    kTempMotor,       // i16, °C
    kMoment,          // i16, drive torque units
    kGeschwindigkeit, // i16, drive speed units
    kPositionIst,     // i32, increments
    kRegeldifferenz,  // i16, increments
    kFahrdatensatz,   // i8, the active motion record
    kStoerWort,       // u16, error word
    kWarnWort,        // u16, warning word
    kStatusWort,      // u16, status word
    kStatusValueCount
};
using TStatusValues = std::array<int32_t, kStatusValueCount>;
// The nine values shown are the fields before the three words.
constexpr int kStatusShown = kStoerWort;

// The three words and their indicators: one per bit that has a meaning (38 in all); bits not
// listed show nothing.
enum class EStatusGroup { Status, Stoerung, Warnung };
struct SStatusLamp {
    EStatusGroup group;
    int bit;
    const char* text;        // UTF-8, as the page shows it
    const char* monitorText; // as the monitor shows it
};
constexpr int kStatusLampCount = 38;
extern const std::array<SStatusLamp, kStatusLampCount> kStatusLamps;
// Group captions as the page shows them: "Status", "Störung", "Warnung".
const char* StatusGroupCaption(EStatusGroup group);
uint16_t StatusGroupWord(const TStatusValues& values, EStatusGroup group);

// An indicator is a radio button: enabled and checked independently. Initially disabled and
// unchecked.
struct SLampState {
    bool enabled = false;
    bool checked = false;
    bool operator==(const SLampState&) const = default;
};
using TLampStates = std::array<SLampState, kStatusLampCount>;

// Labels and unit texts of the values, from the unit conversion (System page).
struct SStatusLabels {
    std::string speed;  // quantity name + ":" ("Drehzahl:", "Geschwindigkeit:")
    std::string torque; // ("Moment:", "Kraft:")
    std::string positionUnit;
    std::string speedUnit;
    std::string torqueUnit;
};

namespace svx::status {
constexpr int kBlockSize = 24;
constexpr int kQuickStopByte = 33; // in the extension of a longer reply
constexpr uint8_t kQuickStopPc = 0x40;
constexpr uint8_t kQuickStopOutside = 0x80;
constexpr uint8_t kQuickStopBits = kQuickStopPc | kQuickStopOutside;
constexpr uint32_t kNoBlock = 0xFFFFFFFF; // ExchangeRecord: the reply is no status block

// Takes the first 24 bytes of the reply into `values`; false when it carries fewer.
bool TakeBlock(const CIntelHex& rec, TStatusValues& values);
// The value as shown: plain decimal, or torque, speed and positions in the user's units.
std::string ValueText(const TStatusValues& values, int value, const CUmrechnung& conversion);
SStatusLabels Labels(const CUmrechnung& conversion);
// The page's rule: a set bit shows its indicator enabled and unchecked, a clear bit checked
// and disabled.
TLampStates PageLamps(const TStatusValues& values);
} // namespace svx::status

// Both windows show a block in the user's units; without a System page the factory units.
class CStatusDisplay {
public:
    const TStatusValues& Values() const { return m_anValues; }
    const TLampStates& Lamps() const { return m_lamps; }
    std::string ValueText(int value) const;
    SStatusLabels Labels() const;

protected:
    virtual const CUmrechnung& Conversion() const = 0;
    ~CStatusDisplay() = default;

    TStatusValues m_anValues{};
    TLampStates m_lamps{};
};

class CPageStatus : public CPolledPageSvx, public CPopupOwner, public CStatusDisplay {
public:
    static constexpr unsigned kTitleId = 197;
    static constexpr unsigned kStrFailed = 210; // "Fehler aufgetreten."

    // Controls whose enabling follows the level (SControlEnable table).
    enum EControl { kAnzeigen = 1, kSchnellstopp };
    static std::span<const SControlEnable> EnableTable();

    CPageStatus();
    ~CPageStatus() override; // the quick-stop window goes with the page

    unsigned GetTitleId() override { return kTitleId; }
    // The poll tick: a status request while logged in (PollStatus: 0x1000 with feature bit
    // 0x100, else 0) unless another exchange runs.
    int OnPoll() override;
    // Status block replies (code 0 with exactly 24 bytes, 0x1000 with at least 24), and the
    // echo of the single-step requests (0x1008). Anything else: svx::status::kNoBlock.
    uint32_t ExchangeRecord(CIntelHex& rec) override;
    void OnShowPage() override;
    // "&Optionen": the update-time dialog; flag 0 asks whether it may run.
    int CanOptions(int flag) override;
    // CPopupOwner: the drive link closed, the quick-stop window goes.
    void DiscardPopup() override;

    // "Anzeigen": shows the status monitor. False when there is none.
    bool OnAnzeigen();
    // "Schnellstopp": brings the quick-stop window to the front when it is open; otherwise the
    // service password (upper case, code 0xFF04). False when nothing was sent or the drive
    // refused (the error box said why).
    bool OnSchnellstopp();
    // The button needs a level above 0 and the drive's option bit 0x4000.
    bool SchnellstoppEnabled() const;

    uint8_t QuickStopBits() const { return m_nQuickStop; }
    // The quick-stop window while the drive reports quick stop; null otherwise.
    CSchnellstopp* QuickStopWindow() const { return m_pSchnellstopp.get(); }

protected:
    const CUmrechnung& Conversion() const override;

private:
    void OpenQuickStop();
    void CloseQuickStop();

    uint8_t m_nQuickStop = 0; // the quick-stop bits of the last block that had byte 33
    std::unique_ptr<CSchnellstopp> m_pSchnellstopp;
};

// The status monitor: a window of its own that polls through the main window (code 0x1000)
// and keeps showing the drive's state while the main window shows another page.
class CPageShowStatus : public CPolledPageSvx, public CStatusDisplay {
public:
    CPageShowStatus() : CPolledPageSvx(0) {}

    // The window opens: nothing shown yet, every indicator disabled and unchecked.
    int OnInitPage(int index) override;
    // Asks the main window for the block; when that cannot be posted, the monitor closes.
    int OnPoll() override;
    // Only code 0x1000 with at least 24 bytes; stores the block and posts itself a refresh.
    uint32_t ExchangeRecord(CIntelHex& rec) override;
    // The refresh in the monitor's window: each word against the one shown last; a changed
    // bit with an indicator shows it enabled and checked when set, disabled and unchecked
    // when clear.
    void Refresh();

protected:
    const CUmrechnung& Conversion() const override;

private:
    TStatusValues m_anReceived{}; // the last block taken, shown on the next refresh
    uint16_t m_anShown[3] = {};   // the words last shown, by EStatusGroup
};
