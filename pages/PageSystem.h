// The System page: the axis settings of the drive (software limit switches, positive
// direction, reference offset, modulo axis) and the conversion between the drive's units and
// the technician's. It owns the one unit conversion every other page converts with.
#pragma once

#include "drivelink/EditPageSvx.h"
#include "drivelink/Protocol.h"
#include "pages/Umrechnung.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

class CIntelHex;
class CSvxConnection;

// The 28 bytes of code 5 as they travel. Bytes that no setting covers (three of the first
// unit block, four of the second) go back to the drive as they came.
constexpr int kSystemBlockSize = 28;
using TSystemBlock = std::array<uint8_t, kSystemBlockSize>;
void EncodeSystemBlock(const SSystemSettings& s, TSystemBlock& block);
void DecodeSystemBlock(const TSystemBlock& block, SSystemSettings& s);

// What the controls of the page hold when they are read back. The three position edits are
// given only when the user changed them since the last refresh.
struct SSystemControls {
    bool bOhne = false;   // radio "ohne" (else "mit")
    bool bModulo = false; // "Rundachse/Modulo"
    bool bRechts = false; // "Richtung positiv" "rechts"
    int nEinheit = 0;     // combo "Position"
    int nZeitbasis = 0;   // combo "Zeit"
    std::string strAntriebMenge;
    int nAntriebEinheit = 0;
    std::string strAnwenderMenge;
    int nAnwenderEinheit = 0;
    std::optional<std::string> strLinks;
    std::optional<std::string> strRechts;
    std::optional<std::string> strOffset;
};

// The controls of the page; a refusal names the one that refused its input.
enum class ESystemControl {
    None,
    AntriebMenge,
    AnwenderMenge,
    Links,
    Rechts,
    Offset,
    Ohne,
    Mit,
    Modulo,
    RichtungRechts,
    RichtungLinks,
    Einheit,
    Zeit,
    AnwenderEinheit,
    AntriebEinheit,
};
struct SSystemRefusal {
    ESystemControl eControl = ESystemControl::None;
    std::string strText;
};

class CPageSystem : public CEditPageSvx {
public:
    static constexpr unsigned kTitleId = 199;
    static constexpr unsigned kTemplateId = 164;
    static constexpr uint16_t kCode = svx::cmd::kSystem;
    // Levels at which the settings can be edited: 0 (offline), 4 and 5.
    static constexpr uint32_t kEditLevels = (1u << 0) | (1u << 4) | (1u << 5);

    CPageSystem();

    // CPageSvx. Attaching makes this page's conversion the context's.
    void Attach(CDriveContext& context) override;
    unsigned GetTitleId() override { return kTitleId; }
    bool Notify(uint32_t value) override;
    uint32_t ExchangeRecord(CIntelHex& rec) override;
    bool SaveConfig(CConfig& config) override;
    bool LoadConfig(CConfig& config) override;
    bool GetConfigValues(int getId, CConfigValues& values, const SConfigSection& table, int index,
                         bool forWriting) override;
    bool PutConfigValues(int putId, const CConfigValues& values, const SConfigSection& table,
                         int index) override;

    // The conversion every page uses; the Service page feeds it its current factor and gear.
    CUmrechnung& Umrechnung() { return m_Umrechnung; }
    const CUmrechnung& Umrechnung() const { return m_Umrechnung; }
    // Bit 1 of the edited axis flags (the motion records page asks).
    bool IsModulo() const { return (m_settings.Edited()[kAchse] & 2) != 0; }

    // Edited settings (bound to the controls) and the active ones (last taken over or
    // exchanged with the drive).
    const SSystemSettings& Edited() const { return m_settings.Edited(); }
    const SSystemSettings& Active() const { return m_settings.Active(); }
    // Replaces the edited settings and recomputes the conversion.
    void SetEdited(const SSystemSettings& s);
    const TSystemBlock& Block() const { return m_abBlock; }

    // Controls -> edited settings, with range checks; on a refusal nothing changes.
    bool TakeControls(const SSystemControls& c, SSystemRefusal& refusal);
    // Enabling: every setting control at levels 0, 4, 5; "mit" and the two "Umrechnung"
    // unit combos only while the modulo bit is clear.
    bool CanEdit() const { return (kEditLevels & LevelBit(GetLevel())) != 0; }
    bool CanEditUnits() const { return CanEdit() && !IsModulo(); }
    static std::span<const SControlEnable> EnableTable();
    // The controls that are also locked while the axis is a modulo axis.
    static bool LockedByModulo(ESystemControl control);

    // Leaving the page, "&Save", a file load and restore run the framework's steps
    // (CEditPageSvx): the settings are written above level 3.

protected:
    void Normalize() override;
    void OnCommitted() override;
    bool SendCommitted(int fromCommit, int index) override;

private:
    TEditedPair<SSystemSettings> m_settings;
    TSystemBlock m_abBlock{};
    CUmrechnung m_Umrechnung;
};
