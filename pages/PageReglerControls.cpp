// The Regler page's controls: typed values back into the set, each within the drive's limits,
// and which controls are shown and enabled.
#include "pages/PageRegler.h"

#include "drivelink/DriveContext.h"
#include "drivelink/InputCheck.h"
#include "drivelink/SvxHost.h"
#include "pages/Umrechnung.h"

#include <algorithm>

using namespace svx;

namespace {

// The two show selectors are the set's own flag bits, so Selector() can mask kReglerFlags with
// them directly.
constexpr uint32_t kShowLage = kReglerLage;
constexpr uint32_t kShowErweitert = kReglerErweitert;
constexpr uint32_t kOnline = ~1u & 0x3F; // levels 1..5

#define SVX_ROW(control, visible, levels)                                                          \
    { int(EReglerControl::control), visible, levels }
// Each row names a control, the Selector() bits under which it is shown and the levels at which it
// may be edited; PageReglerView::Enable passes this table, Selector() and GetLevel() to
// ApplyEnabling.
constexpr SControlEnable kEnable[] = {
    SVX_ROW(KP, kAlwaysVisible, CPageRegler::kEditLevels),
    SVX_ROW(TN, kAlwaysVisible, CPageRegler::kEditLevels),
    SVX_ROW(TV, kAlwaysVisible, CPageRegler::kEditLevels),
    SVX_ROW(TA, kAlwaysVisible, CPageRegler::kEditLevels),
    SVX_ROW(LageGroup, kShowLage, kAlwaysVisible),
    SVX_ROW(KL, kShowLage, CPageRegler::kEditLevels),
    // The signal is chosen for watching the drive, so at every level online.
    SVX_ROW(Signal, CPageRegler::kShowSignal, kOnline),
    SVX_ROW(MaxDrehzahl, kAlwaysVisible, CPageRegler::kEditLevels),
    SVX_ROW(MaxMoment, kAlwaysVisible, CPageRegler::kEditLevels),
    SVX_ROW(PosFenster, kAlwaysVisible, CPageRegler::kEditLevels),
    SVX_ROW(SchleppFenster, kAlwaysVisible, CPageRegler::kEditLevels),
    SVX_ROW(Endzeit, kAlwaysVisible, CPageRegler::kEditLevels),
    SVX_ROW(RampePositiv, kShowErweitert, CPageRegler::kEditLevels),
    SVX_ROW(RampeNegativ, kShowErweitert, CPageRegler::kEditLevels),
    SVX_ROW(RampeStopp, kShowErweitert, CPageRegler::kEditLevels),
    SVX_ROW(StoppOption, kShowErweitert, CPageRegler::kEditLevels),
    SVX_ROW(Stromlos, kShowErweitert, CPageRegler::kEditLevels),
    SVX_ROW(Stoerung, kShowErweitert, CPageRegler::kEditLevels),
};
#undef SVX_ROW

} // namespace

std::span<const SControlEnable> CPageRegler::EnableTable() {
    return kEnable;
}

uint32_t CPageRegler::Selector() const {
    // Only the Lage and Erweitert flags of the edited set pass through; the signal row is added
    // when the drive offers signal selection and the level is above 0.
    uint32_t selector = uint32_t(m_set.Edited()[kReglerFlags]) & (kShowLage | kShowErweitert);
    if (HasOption(opt::kSignalSelection) && GetLevel() > 0) selector |= kShowSignal;
    return selector;
}

// Works on a copy of the edited set and writes it back only after every typed value has passed. A
// refusal therefore leaves the set and the signal selection unchanged and names the first failing
// control, in the order checked below; on success the refusal is cleared.
bool CPageRegler::TakeControls(const SReglerControls& c, SReglerRefusal& refusal) {
    SReglerSet s = m_set.Edited();
    const SReglerSet lo = Minimum(), hi = Maximum();
    CUmrechnung fallback;
    // Without a conversion on the page, a default-constructed one supplies the units.
    const CUmrechnung& u = Umrechnung() ? *Umrechnung() : fallback;
    const auto refuse = [&](EReglerControl control) {
        refusal.eControl = control;
        return false;
    };
    const auto typed = [&c](EReglerControl control) -> const std::string* {
        auto it = c.edits.find(control);
        return it == c.edits.end() ? nullptr : &it->second;
    };

    // Gains in their fixed-point forms.
    if (const std::string* kp = typed(EReglerControl::KP)) {
        float v = 0;
        // The limits are the drive's fixed-point minimum and maximum divided by kKpScale, and the
        // accepted value is scaled back and rounded.
        if (!TakeNumber(*kp, float(lo[kReglerKP]) / kKpScale, float(hi[kReglerKP]) / kKpScale, v,
                        refusal.strText))
            return refuse(EReglerControl::KP);
        s[kReglerKP] = SvxRound(double(v) * kKpScale);
    }
    if (const std::string* kl = typed(EReglerControl::KL)) {
        float v = 0;
        // The lower bound offered is 0, and the rounded result is then raised to the drive's
        // minimum, so typing 0 stores lo[kReglerKL] instead of being refused.
        if (!TakeNumber(*kl, 0, float(hi[kReglerKL]) / kKlScale, v, refusal.strText))
            return refuse(EReglerControl::KL);
        s[kReglerKL] = std::max(SvxRound(double(v) * kKlScale), lo[kReglerKL]);
    }

    // Whole numbers within the table entries.
    const struct {
        EReglerControl control;
        EReglerField field;
    } integers[] = {
        {EReglerControl::TN, kReglerTn},
        {EReglerControl::TV, kReglerTv},
        {EReglerControl::TA, kReglerTa},
        {EReglerControl::Endzeit, kReglerEndzeit},
    };
    // Controls without typed text are skipped and keep the set's current value.
    for (const auto& e : integers) {
        const std::string* text = typed(e.control);
        if (!text) continue;
        int64_t v = 0;
        if (!TakeInteger(*text, lo[e.field], hi[e.field], v, refusal.strText))
            return refuse(e.control);
        s[e.field] = int32_t(v);
    }

    // Speeds, torques and positions in the user's units, then into the drive's limits.
    enum EKind { kSpeed, kTorque, kPosition };
    const struct {
        EReglerControl control;
        EReglerField field;
        EKind kind;
    } converted[] = {
        {EReglerControl::MaxDrehzahl, kReglerMaxDrehzahl, kSpeed},
        {EReglerControl::MaxMoment, kReglerMaxMoment, kTorque},
        {EReglerControl::PosFenster, kReglerPosFenster, kPosition},
        {EReglerControl::SchleppFenster, kReglerSchleppFenster, kPosition},
        {EReglerControl::RampePositiv, kReglerRampePositiv, kSpeed},
        {EReglerControl::RampeNegativ, kReglerRampeNegativ, kSpeed},
        {EReglerControl::RampeStopp, kReglerRampeStopp, kSpeed},
    };
    for (const auto& e : converted) {
        const std::string* text = typed(e.control);
        if (!text) continue;
        // The drive limits are turned into user units first, so TakeNumber checks the text against
        // bounds the user can read.
        const int64_t min = lo[e.field], max = hi[e.field];
        float userMin = 0, userMax = 0;
        switch (e.kind) {
        case kSpeed:
            userMin = u.SpeedValue(min), userMax = u.SpeedValue(max);
            break;
        case kTorque:
            userMin = u.TorqueValue(min), userMax = u.TorqueValue(max);
            break;
        case kPosition:
            userMin = float(u.PositionValue(min)), userMax = float(u.PositionValue(max));
            break;
        }
        float v = 0;
        if (!TakeNumber(*text, userMin, userMax, v, refusal.strText)) return refuse(e.control);
        // The accepted value is converted back to drive units. The clamp's lower bound uses
        // std::min, so a maximum below the minimum still gives a valid range. With a limit of
        // 3500, a user value that converts to 3501 is stored as 3500.
        const int64_t drive = e.kind == kSpeed    ? u.SpeedFromUser(v)
                              : e.kind == kTorque ? u.TorqueFromUser(v)
                                                  : u.PositionFromUser(v);
        // The rounding of the conversion must not carry a value past the drive's limit.
        s[e.field] = int32_t(std::clamp(drive, std::min(min, max), max));
    }

    // A stored option above 9 is replaced with 3 before it serves as the current value passed to
    // TakeStoppOption.
    if (s[kReglerStoppOption] > 9) s[kReglerStoppOption] = 3;
    s[kReglerStoppOption] = TakeStoppOption(c.nStoppOption, c.bStromlos, s[kReglerStoppOption]);
    // The fault reaction is taken only when its combo index lies inside kReaktionNamen, so -1 from
    // an empty selection keeps the old value.
    if (c.nStoerung >= 0 && c.nStoerung < int(kReaktionNamen.size()))
        s[kReglerStoerung] = c.nStoerung;

    // The signal: the entry chosen, or a code typed in hexadecimal.
    const int count = int(m_anSignals.size());
    uint16_t signal = m_nSignalSelected;
    // A chosen index inside the list takes that entry. Otherwise the text is parsed as a hex code:
    // a code whose low 15 bits are below the entry count is used as an index, while a larger one,
    // such as 0x1A2B with five entries, is stored as the code itself. When nSignal is empty or
    // there are no entries, the selection stays.
    if (c.nSignal && count > 0) {
        int64_t i = *c.nSignal;
        uint32_t typed = 0;
        const bool chosen = i >= 0 && i < count;
        if (!chosen && ParseSignalCode(c.strSignal, typed)) i = typed;
        // Neither an entry nor a code: the selection stays as it was.
        if (chosen || i >= 0)
            signal = (i & 0x7FFF) < count ? m_anSignals[size_t(i & 0x7FFF)] : uint16_t(i);
    }

    // The set and the signal are committed together, and only here.
    m_set.Edited() = s;
    m_nSignalSelected = signal;
    refusal = {};
    return true;
}
