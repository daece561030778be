// The local IO on connector X4: three inputs and three outputs ("X4.1", "X4.2", "X4.4"). Each
// output shows one drive output function with a polarity; each input acts on drive input
// function bits through the term table, which the term editor edits through the operations of
// CPageIOLogic. The page exchanges the block 0x32 with the drive, polls the IO states (0x33)
// while its window is open and files its settings in the section "3IOs".
#pragma once

#include "io/PageIOLogic.h"
#include "io/TermTable.h"

#include <array>
#include <functional>
#include <span>

// What the page keeps and the drive holds: the enable flag ("3 IOs" in use), the three output
// bytes (bits 0..6 the drive output function code, bit 7 active low) and the terms.
struct SLocalIo {
    static constexpr int kOutputs = 3;
    static constexpr uint8_t kActiveLow = 0x80;
    static constexpr uint8_t kUnused = 0x40; // "Unbenutzt", active high

    uint8_t nEnable = 0;
    std::array<uint8_t, kOutputs> anOutputs{kUnused, kUnused, kUnused};
    CTermTable terms;
    bool operator==(const SLocalIo&) const = default;
};

// The page's controls; the state indicators are shown only while a drive is online.
enum class ELocalIoControl {
    Targets1 = 1, // the list boxes of X4.1, X4.2, X4.4
    Targets2,
    Targets4,
    Function1, // the output combos
    Function2,
    Function4,
    High1, // "aktiv high" / "aktiv low" per output
    Low1,
    High2,
    Low2,
    High4,
    Low4,
    StateIn, // the indicator rows of the inputs and the outputs
    StateOut,
};

class CPageIO3Local : public CPageIOLogic {
public:
    static constexpr unsigned kNameId = 243; // "X4"
    static constexpr int kInputs = 3;
    static constexpr uint16_t kCode = 0x0032;
    static constexpr uint16_t kStateCode = 0x0033;
    static constexpr int kBlockSize = 5 + CTermTable::kEntries * CTermTable::kEntryBytes;
    static constexpr uint8_t kBlockMarker = 0x81; // fifth byte of a written block
    // Drives older than this have no local IO block; a file's "3IOs" is not loaded for them.
    static constexpr uint32_t kMinVersion = 0x02030700;
    static constexpr int kStatePeriod_ms = 200;
    static constexpr uint32_t kEditLevels = (1u << 0) | (1u << 4) | (1u << 5);
    // Visibility selector of the state indicators.
    static constexpr uint32_t kShownOnline = 1;

    CPageIO3Local();

    // CPageIOLogic
    int Query(int input, int target) override;
    void RemoveTarget(int target) override;
    void FormatTarget(int target, bool& first, bool& found, std::string& line) override;
    bool Set(uint8_t kind, int input, int target) override;
    std::optional<std::string> PageName(int index) override;
    std::optional<std::string> InputName(int index) override;
    bool InUse() const override;

    // CPageSvx
    bool Notify(uint32_t value) override;
    int OnInitPage(int index) override;
    uint32_t ExchangeRecord(CIntelHex& rec) override;
    int CanOptions(int flag) override;
    bool SaveConfig(CConfig& config) override;
    bool LoadConfig(CConfig& config) override;
    bool GetConfigValues(int getId, CConfigValues& values, const SConfigSection& table, int index,
                         bool forWriting) override;
    bool PutConfigValues(int putId, const CConfigValues& values, const SConfigSection& table,
                         int index) override;

    // The working copy (bound to the controls) and the applied data.
    const SLocalIo& Edited() const { return m_io.Edited(); }
    const SLocalIo& Active() const { return m_io.Active(); }
    // Output `i` (0..2) of the working copy: a function code (64 = none) and its polarity.
    void SetOutput(int i, int code, bool activeLow);
    void SetEnable(bool on) { m_io.Edited().nEnable = on ? 1 : 0; }

    // The IO states last read (bit 0 = X4.1, bit 1 = X4.2, bit 2 = X4.4).
    uint8_t InputState() const { return m_nInputState; }
    uint8_t OutputState() const { return m_nOutputState; }
    // Called when new states arrived (the window shows them).
    void SetStateListener(std::function<void()> listener) { m_fnState = std::move(listener); }
    // The state poll of the open window: each tick asks at most one request; the next is
    // allowed once the window has handled the previous one (StateDone).
    void StartMonitoring() { m_bStateAllowed = true; }
    bool PollState();
    void StateDone() { m_bStateAllowed = true; }

    bool CanEdit() const { return (kEditLevels & LevelBit(GetLevel())) != 0; }
    uint32_t Selector() const { return GetLevel() != 0 ? kShownOnline : 0; }
    static std::span<const SControlEnable> EnableTable();

    // The input naming of the text form: X4.1, X4.2, X4.4 print as I1, I2, I4.
    static const STermNaming kNaming;

protected:
    bool SendCommitted(int fromCommit, int index) override;

private:
    TEditedPair<SLocalIo> m_io;
    uint8_t m_nInputState = 0;
    uint8_t m_nOutputState = 0;
    bool m_bStateAllowed = false;
    std::function<void()> m_fnState;
};
