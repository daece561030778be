// The Service page's controls: what they show, which are shown and enabled, and how their
// input is checked against the drive's limits when it is read back.
#include "drivelink/InputCheck.h"
#include "drivelink/SvxHost.h"
#include "pages/PageHard.h"

#include <iterator>
#include <string_view>

// The five names follow EFeldbus from kind 1, so kind k shows kFeldbusNamen[k - 1]. The fieldbus
// sections in PageHardFile.cpp carry the same texts as their names.
const std::array<const char*, 5> kFeldbusNamen = {"Profibus-DP", "CANOpen", "sV-Bus", "sV-Download",
                                                  "EtherCAT"};
// Baud choices for Profibus-DP and the two sV kinds. The chosen index is what m_nBaud holds, so
// TakeControls accepts 0..5 for these kinds.
const std::array<const char*, 6> kBaudBusNamen = {"9k6", "19k2", "93k75", "187k5", "500k", "1M5"};
// CANOpen has nine baud choices, so TakeControls accepts nBaud 0..8 when the kind is CANOpen.
const std::array<const char*, 9> kBaudCanNamen = {"10k",  "20k",  "50k",  "100k", "125k",
                                                  "250k", "500k", "800k", "1M"};
// Its index is what m_nBetriebsart holds. Only Profibus-DP shows this combo.
const std::array<const char*, 4> kBetriebsartNamen = {"Level1", "Level3", "Level4", "Service"};

namespace {

// Levels as bits (1 << level).
constexpr uint32_t kLevelsHard = 0x21;    // offline and "Service": the block goes out at 5 only
// 0x31 sets bits 0, 4 and 5.
constexpr uint32_t kLevelsBus = 0x31;     // offline, 4 and 5: the settings go out above 3
constexpr uint32_t kLevelsOffline = 0x01; // the fieldbus kind comes from the drive online
constexpr uint32_t kLevelsService = 0x20;
// 0x3E is levels 1..5, that is, every level except offline.
constexpr uint32_t kLevelsOnline = 0x3E;

// Kinds as bits (1 << kind).
constexpr uint32_t kKindsAll = 0x3F;
// 0x3E is kinds 1..5, so with kind 0 (no fieldbus) the address edit is hidden.
constexpr uint32_t kKindsBus = 0x3E;      // any fieldbus
constexpr uint32_t kKindsBaud = 0x0E;     // Profibus-DP, CANOpen, "sV-Bus"
constexpr uint32_t kKindsProfibus = 0x02; // its own settings
// 0x1E is kinds 1..4: every fieldbus except EtherCAT shows the terminator box.
constexpr uint32_t kKindsEndgeraet = 0x1E;
constexpr uint32_t kKindsMonitor = 0x06; // Profibus-DP and CAN have monitors

// Each rule holds the control's enum value, the kind mask that decides visibility and the level
// mask that decides enabling.
#define SVX_RULE(control, kinds, levels)                                                           \
    { int(EHardControl::control), kinds, levels }

// Visibility by fieldbus kind (bit 1 << kind), enabling by level.
constexpr SControlEnable kRules[] = {
    SVX_RULE(MaxMoment, kKindsAll, kLevelsHard),
    SVX_RULE(Eingang, kKindsAll, kLevelsHard),
    SVX_RULE(Abtrieb, kKindsAll, kLevelsHard),
    SVX_RULE(Richtungsumkehr, kKindsAll, kLevelsHard),
    SVX_RULE(Resolveroffset, kKindsAll, kLevelsHard),
    SVX_RULE(Stromfaktor, kKindsAll, kLevelsHard),
    SVX_RULE(MaxDrehzahl, kKindsAll, kLevelsHard),
    SVX_RULE(Stromreglerzeit, kKindsAll, kLevelsHard),
    SVX_RULE(Bremse, kKindsAll, kLevelsHard),
    SVX_RULE(Trennzeit, kKindsAll, kLevelsHard),
    SVX_RULE(Verknuepfzeit, kKindsAll, kLevelsHard),
    SVX_RULE(Feldbus, kKindsAll, kLevelsOffline),
    SVX_RULE(Adresse, kKindsBus, kLevelsBus),
    SVX_RULE(Baudrate, kKindsBaud, kLevelsBus),
    SVX_RULE(Diagnose, kKindsProfibus, kLevelsBus),
    SVX_RULE(Betriebsart, kKindsProfibus, kLevelsBus),
    SVX_RULE(FuehrungSperren, kKindsProfibus, kLevelsBus),
    SVX_RULE(Endgeraet, kKindsEndgeraet, kLevelsBus),
    SVX_RULE(Justieren, kKindsAll, kLevelsService),
    SVX_RULE(Anzeige, kKindsMonitor, kLevelsOnline),
};
#undef SVX_RULE

// The number edits of the block, in dialog order.
struct SNumberEdit {
    // A member pointer to the control's optional text in SHardControls. Controls fills the text
    // through it and TakeControls reads it back, so this one table serves both directions.
    std::optional<std::string> SHardControls::*m_pText;
    int m_nIndex;
    EHardControl m_eControl;
};

// "max. Moment:" is not in this table because it needs the torque conversion. TakeControls handles
// it on its own, before these edits.
constexpr SNumberEdit kNumberEdits[] = {
    {&SHardControls::strEingang, kHardGetriebeEingang, EHardControl::Eingang},
    {&SHardControls::strAbtrieb, kHardGetriebeAbtrieb, EHardControl::Abtrieb},
    {&SHardControls::strResolveroffset, kHardResolveroffset, EHardControl::Resolveroffset},
    {&SHardControls::strStromfaktor, kHardStromfaktor, EHardControl::Stromfaktor},
    {&SHardControls::strMaxDrehzahl, kHardMaxDrehzahl, EHardControl::MaxDrehzahl},
    {&SHardControls::strStromreglerzeit, kHardStromreglerzeit, EHardControl::Stromreglerzeit},
    {&SHardControls::strTrennzeit, kHardTrennzeit, EHardControl::Trennzeit},
    {&SHardControls::strVerknuepfzeit, kHardVerknuepfzeit, EHardControl::Verknuepfzeit},
};

} // namespace

const char* CPageHard::AdresseLabel(int kind) {
    if (kind == kFeldbusCANOpen) return "Node-ID:";
    if (kind == kFeldbusEtherCAT) return "EtherCATadr:";
    return "Busadresse:";
}

// Profibus-DP, sV-Bus, sV-Download and kind 0 keep 2..126. CANOpen node IDs run 1..127, and
// EtherCAT takes the full 16 bits its wire form carries.
void CPageHard::AdresseRange(int kind, int64_t& lo, int64_t& hi) {
    lo = 2;
    hi = 126;
    if (kind == kFeldbusCANOpen) {
        lo = 1;
        hi = 127;
    } else if (kind == kFeldbusEtherCAT) {
        lo = 0;
        hi = 65535;
    }
}

std::span<const SControlEnable> CPageHard::EnableTable() {
    return kRules;
}

bool CPageHard::ControlVisible(EHardControl control, int kind) {
    // A kind outside 0..31 gives an empty mask, so no control is visible for it. A control missing
    // from kRules is never visible.
    return FindControl(kRules, int(control)) &&
           ControlShown(kRules, int(control), kind >= 0 && kind < 32 ? 1u << kind : 0);
}

bool CPageHard::ControlEnabled(EHardControl control) const {
    // Enabling depends only on the page's level, not on the kind. For example, at level 4 the
    // fieldbus controls are enabled (0x31 has bit 4) but the hardware edits are not (0x21 lacks
    // it).
    return FindControl(kRules, int(control)) && ::ControlEnabled(kRules, int(control), GetLevel());
}

SHardControls CPageHard::Controls() const {
    SHardControls c;
    // The maximum moment is shown in mNm through the current factor. The other edits show the raw
    // block values.
    c.strMaxMoment = std::to_string(TorqueFromValue(m_hard.Edited()[kHardMaxMoment]));
    for (const auto& e : kNumberEdits)
        c.*e.m_pText = std::to_string(m_hard.Edited()[size_t(e.m_nIndex)]);
    c.bRichtungsumkehr = m_hard.Edited()[kHardRichtungsumkehr] != 0;
    c.bBremse = m_hard.Edited()[kHardBremseVorhanden] != 0;
    c.nFeldbus = GetFeldbusKind();
    c.strAdresse = std::to_string(m_bus.Edited().m_nAdresse);
    c.nBaud = int(m_bus.Edited().m_nBaud);
    // Diagnose (bit 0) and Endgerät (bit 1) share the one m_nFlags word.
    c.bDiagnose = (m_bus.Edited().m_nFlags & 1) != 0;
    c.nBetriebsart = int(m_bus.Edited().m_nBetriebsart);
    c.bFuehrungSperren = m_bus.Edited().m_nFuehrungSperren != 0;
    c.bEndgeraet = (m_bus.Edited().m_nFlags & 2) != 0;
    return c;
}

bool CPageHard::TakeControls(const SHardControls& c, SHardRefusal& refusal) {
    // Works on copies, so a refusal part way through leaves the edited block and the fieldbus
    // settings as they were.
    THardBlock hard = m_hard.Edited();
    SFeldbus bus = m_bus.Edited();
    int64_t lo = 0, hi = 0, value = 0;
    // The input of one control within lo..hi, else the refusal that names it.
    const auto take = [&](const std::string& text, EHardControl control) {
        // On failure TakeInteger has already filled the refusal text. The control is added so the
        // caller knows which input was refused.
        if (svx::TakeInteger(text, lo, hi, value, refusal.strText)) return true;
        refusal.eControl = control;
        return false;
    };

    if (c.strMaxMoment) {
        // Shown in mNm: the limit is the torque of the drive's maximum.
        GetRange(kHardMaxMoment, lo, hi);
        // The drive's lower limit is replaced by zero. The upper bound is converted to mNm, so the
        // check uses the unit the user typed.
        lo = 0;
        hi = TorqueFromValue(hi);
        if (!take(*c.strMaxMoment, EHardControl::MaxMoment)) return false;
        // The accepted mNm value goes back into drive units before it is stored.
        hard[kHardMaxMoment] = uint32_t(ValueFromTorque(double(value)));
    }
    // Edits are checked in dialog order, and the first refused one ends the take, so later edits
    // are not looked at.
    for (const auto& e : kNumberEdits) {
        const auto& text = c.*e.m_pText;
        // An untouched edit is absent and keeps its block value, so a value shown from the drive
        // is not checked again.
        if (!text) continue;
        GetRange(e.m_nIndex, lo, hi);
        if (!take(*text, e.m_eControl)) return false;
        hard[size_t(e.m_nIndex)] = uint32_t(value);
    }
    // Check boxes have no range and are always taken.
    hard[kHardRichtungsumkehr] = c.bRichtungsumkehr ? 1 : 0;
    hard[kHardBremseVorhanden] = c.bBremse ? 1 : 0;

    const int kind = GetFeldbusKind();
    const bool kindChanged = c.nFeldbus != kind;
    // When the kind changed, the fieldbus controls still belonged to the old kind's layout, so
    // none of them is read.
    if (!kindChanged) {
        if (c.strAdresse && ControlVisible(EHardControl::Adresse, kind)) {
            AdresseRange(kind, lo, hi);
            if (!take(*c.strAdresse, EHardControl::Adresse)) return false;
            bus.m_nAdresse = uint32_t(value);
        }
        const int baudCount =
            kind == kFeldbusCANOpen ? int(kBaudCanNamen.size()) : int(kBaudBusNamen.size());
        // An index outside this kind's list is skipped rather than refused, and the previous baud
        // stays.
        if (ControlVisible(EHardControl::Baudrate, kind) && c.nBaud >= 0 && c.nBaud < baudCount)
            bus.m_nBaud = uint32_t(c.nBaud);
        // The Diagnose control stands for the whole Profibus-DP group: Diagnose, Betriebsart and
        // FührungSperren are taken together.
        if (ControlVisible(EHardControl::Diagnose, kind)) {
            // Only bit 0 is replaced, so the Endgerät bit survives.
            bus.m_nFlags = (bus.m_nFlags & ~1u) | (c.bDiagnose ? 1u : 0u);
            if (c.nBetriebsart >= 0 && c.nBetriebsart < int(kBetriebsartNamen.size()))
                bus.m_nBetriebsart = uint32_t(c.nBetriebsart);
            bus.m_nFuehrungSperren = c.bFuehrungSperren ? 1 : 0;
        }
        if (ControlVisible(EHardControl::Endgeraet, kind))
            bus.m_nFlags = (bus.m_nFlags & ~2u) | (c.bEndgeraet ? 2u : 0u);
    }

    m_hard.Edited() = hard;
    m_bus.Edited() = bus;
    // The conversion is fed after the new block is stored, so a changed factor or gear reaches the
    // other pages' torque values at once.
    FeedConversion();
    refusal = {};
    // The kind is set last, after the edits are stored and the refusal is cleared.
    if (kindChanged) SetFeldbusKind(c.nFeldbus);
    return true;
}
