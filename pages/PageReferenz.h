// The homing page: how the drive finds its reference, when it homes, where it goes afterwards,
// the homing speed and torque and the absolute resolver position; a homing run, the reference
// mark and a reference position to move to or to set.
#pragma once

#include "drivelink/EditPageSvx.h"
#include "drivelink/Protocol.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

class CUmrechnung;

enum EReferenzField : int {
    kRefArt,                  // 0..6, kReferenzArtNamen
    kRefStart,                // 0..3, kReferenzStartNamen
    kRefStartPosition,        // 0..3, kReferenzStartPositionNamen
    kRefMaximalMoment,        // drive torque units
    kRefMaximalDrehzahl,      // rpm; the sign is the search direction
    kRefAbsoluteResolverlage, // -1 = not used, else 0..4095
    kRefFieldCount
};

struct SReferenzdaten {
    std::array<int32_t, kRefFieldCount> m_anValue{0, 0, 0, 200, 500, -1};

    int32_t& operator[](int i) { return m_anValue[size_t(i)]; }
    int32_t operator[](int i) const { return m_anValue[size_t(i)]; }
    bool operator==(const SReferenzdaten&) const = default;
};

// File names of the three choices (radio buttons in the same order).
extern const std::array<const char*, 7> kReferenzArtNamen;
extern const std::array<const char*, 4> kReferenzStartNamen;
extern const std::array<const char*, 4> kReferenzStartPositionNamen;

constexpr int kReferenzWireSize = 9;

enum class EReferenzControl {
    Start,
    Marke,
    Position,
    Berechnen,
    Referenzposition,
    Drehzahl,
    Moment,
    DrehzahlSlider,
    MomentSlider,
    Resolverlage,
    Art,           // + the value: one radio per name
    StartArt = 20, // + the value
    StartPosition = 30,
};

// What the controls hold when read back; the reference position only when it was typed into.
struct SReferenzControls {
    int nArt = 0;
    int nStart = 0;
    int nStartPosition = 0;
    std::string strDrehzahl;
    std::string strMoment;
    std::string strResolverlage;
    std::optional<std::string> strReferenzposition;
};

struct SReferenzRefusal {
    EReferenzControl eControl = EReferenzControl::Drehzahl;
    std::string strText;
};

class CPageReferenz : public CEditPageSvx {
public:
    static constexpr unsigned kTitleId = 203;
    static constexpr unsigned kTemplateId = 165;
    static constexpr uint16_t kCode = svx::cmd::kReferenz;

    CPageReferenz();

    // CPageSvx
    unsigned GetTitleId() override { return kTitleId; }
    bool Notify(uint32_t value) override;
    int OnInitPage(int index) override;
    void OnShowPage() override;
    uint32_t ExchangeRecord(CIntelHex& rec) override;
    bool SaveConfig(CConfig& config) override;
    bool LoadConfig(CConfig& config) override;
    bool GetConfigValues(int getId, CConfigValues& values, const SConfigSection& table, int index,
                         bool forWriting) override;
    bool PutConfigValues(int putId, const CConfigValues& values, const SConfigSection& table,
                         int index) override;

    const SReferenzdaten& Edited() const { return m_set.Edited(); }
    SReferenzdaten& Edited() { return m_set.Edited(); }
    const SReferenzdaten& Active() const { return m_set.Active(); }
    int32_t Referenzposition() const { return m_nReferenzposition; }
    void SetReferenzposition(int32_t position) { m_nReferenzposition = position; }

    // The limits the set is clamped to: the motion limit records and the Service page's
    // resolver position limit.
    int32_t MaxDrehzahl() const;
    int32_t MinMoment() const;
    int32_t MaxMoment() const;
    int32_t ResolverLimit() const;

    // Buttons; each takes the input over first, and a failure shows the error box.
    bool OnStart();
    bool OnMarke();
    bool OnPosition();
    bool OnBerechnen();

    // Controls shown and taken back; on a refusal nothing changes.
    SReferenzControls Controls() const;
    bool TakeControls(const SReferenzControls& c, SReferenzRefusal& refusal);
    static std::span<const SControlEnable> EnableTable();
    CUmrechnung* Conversion() const;

protected:
    void Normalize() override {}
    bool SendCommitted(int fromCommit, int index) override;

private:
    bool Command(uint16_t code, bool filled);
    void Clamp(SReferenzdaten& s) const;

    TEditedPair<SReferenzdaten> m_set;
    int32_t m_nReferenzposition = 0;
    uint16_t m_nFilling = 0; // the code whose request this page fills now
};
