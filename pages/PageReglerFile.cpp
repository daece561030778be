// The Regler page's file sections: "Regler" for drives without a position controller,
// "LageRegler" and "DrehzahlRegler" (short, or long with the extended data) for the others.
#include "pages/PageRegler.h"

#include "config/Config.h"
#include "drivelink/SvxHost.h"

using namespace svx;

namespace {

// Choice texts for the hold part of the quick-stop option in the long DrehzahlRegler section.
constexpr const char* kHaltenNamen[] = {"Aus", "Halten"};

// Fields of the "Regler" section in file order, each with its default text. Kp is written in a
// three-decimal fixed form scaled by kKpScale, and the others are written as unsigned numbers.
const SConfigField kReglerFields[] = {
    {"Kp", EConfigCodec::Fixed3, "3.000", kKpScale},
    {"Tn", EConfigCodec::Unsigned, "40000"},
    {"Tv", EConfigCodec::Unsigned, "4500"},
    {"Ta", EConfigCodec::Unsigned, "700"},
    {"Maximaldrehzahl", EConfigCodec::Unsigned, "3500"},
    {"Maximalmoment", EConfigCodec::Unsigned, "800"},
    {"Positionierfenster", EConfigCodec::Unsigned, "0"},
    {"Schleppfehlerfenster", EConfigCodec::Unsigned, "0"},
    {"Lageregelungsendezeit", EConfigCodec::Unsigned, "1000"},
};

// This section stores the position gain KL under the key Kp, scaled by kKlScale.
const SConfigField kLageFields[] = {
    {"Kp", EConfigCodec::Fixed3, "0.200", kKlScale},
    {"Positionierfenster", EConfigCodec::Unsigned, "0"},
    {"Lageregelungsendezeit", EConfigCodec::Unsigned, "1000"},
};

// The long form; the short one is its first seven fields.
const SConfigField kDrehzahlFields[] = {
    {"Kp", EConfigCodec::Fixed2, "15.00", kKpScale},
    {"Tn", EConfigCodec::Unsigned, "8000"},
    {"Tv", EConfigCodec::Unsigned, "4500"},
    {"Ta", EConfigCodec::Unsigned, "800"},
    {"Maximaldrehzahl", EConfigCodec::Unsigned, "3500"},
    {"Maximalmoment", EConfigCodec::Unsigned, "800"},
    {"Schleppfehlerfenster", EConfigCodec::Unsigned, "0"},
    {"MaximalRampen", EConfigCodec::Unsigned, "0"},
    {nullptr, EConfigCodec::Unsigned, "0"},
    {"Schnellstop", EConfigCodec::Unsigned, "0"},
    {nullptr, EConfigCodec::Choice, "MaxMoment", 0, kReaktionNamen},
    {nullptr, EConfigCodec::Choice, "Aus", 0, kHaltenNamen},
    {"Stoerung", EConfigCodec::Choice, "SchnellstopRampe", 0, kReaktionNamen},
};
// The short DrehzahlRegler form ends after Schleppfehlerfenster, the seventh field.
constexpr size_t kDrehzahlKurz = 7;

// The set field of each file field; the quick-stop option travels as index and hold.
constexpr int kStoppIndex = -1;
// Negative markers for the two file fields that together make up kReglerStoppOption.
// GetConfigValues and PutConfigValues test for them before any indexing of the set, so they never
// reach s[].
constexpr int kStoppHalten = -2;
// Each map gives, per file field, the set field it reads or writes, position for position with its
// field table.
constexpr int kReglerMap[] = {
    kReglerKP,          kReglerTn,        kReglerTv,         kReglerTa,
    kReglerMaxDrehzahl, kReglerMaxMoment, kReglerPosFenster, kReglerSchleppFenster,
    kReglerEndzeit};
constexpr int kLageMap[] = {kReglerKL, kReglerPosFenster, kReglerEndzeit};
constexpr int kDrehzahlMap[] = {kReglerKP,
                                kReglerTn,
                                kReglerTv,
                                kReglerTa,
                                kReglerMaxDrehzahl,
                                kReglerMaxMoment,
                                kReglerSchleppFenster,
                                kReglerRampePositiv,
                                kReglerRampeNegativ,
                                kReglerRampeStopp,
                                kStoppIndex,
                                kStoppHalten,
                                kReglerStoerung};
// These keep each map exactly as long as its field table, because slot i + 1 of a section is map
// entry i.
static_assert(std::size(kReglerMap) == std::size(kReglerFields));
static_assert(std::size(kLageMap) == std::size(kLageFields));
static_assert(std::size(kDrehzahlMap) == std::size(kDrehzahlFields));

// Put and get ids are bits, so a variant names the tables it reads and writes.
enum : int { kIdRegler = 1, kIdLage = 2, kIdDrehzahlKurz = 4, kIdDrehzahlLang = 8 };

// Each section uses one id bit for both put and get, so the config callbacks can pick the map from
// that id alone.
const SConfigSection kReglerSection = {"Regler", kReglerFields, kIdRegler, kIdRegler, 4, 0, 0};
const SConfigSection kLageSection = {"LageRegler", kLageFields, kIdLage, kIdLage, 4, 0, 0};
const SConfigSection kDrehzahlKurzSection = {"DrehzahlRegler",
                                             std::span(kDrehzahlFields).first(kDrehzahlKurz),
                                             kIdDrehzahlKurz,
                                             kIdDrehzahlKurz,
                                             4,
                                             0,
                                             0};
const SConfigSection kDrehzahlLangSection = {
    "DrehzahlRegler", kDrehzahlFields, kIdDrehzahlLang, kIdDrehzahlLang, 4, 0, 0};
// All four sections go to SaveTables and LoadTables; GetConfigValues decides through
// TablesOf(m_nVariant) which of them are actually written.
const SConfigSection* const kTables[] = {&kReglerSection, &kLageSection, &kDrehzahlKurzSection,
                                         &kDrehzahlLangSection};

// Variants of the controller sections: without position controller, with it, with it and the
// extended data.
constexpr uint32_t kVariantLage = 0x100;
constexpr uint32_t kVariantLang = 0x800100;

// Maps a variant to the id bits of its sections. For kVariantLang this is kIdLage |
// kIdDrehzahlLang, that is 2 | 8 = 10. Any value other than the two variants, including the 0 from
// SaveVariant, selects only the Regler section.
int TablesOf(uint32_t variant) {
    switch (variant) {
    case kVariantLage:
        return kIdLage | kIdDrehzahlKurz;
    case kVariantLang:
        return kIdLage | kIdDrehzahlLang;
    default:
        return kIdRegler;
    }
}

// Both DrehzahlRegler ids share the long map; PutConfigValues cuts it to the short table's seven
// fields.
std::span<const int> MapOf(int id) {
    switch (id) {
    case kIdRegler:
        return kReglerMap;
    case kIdLage:
        return kLageMap;
    default:
        return kDrehzahlMap;
    }
}

} // namespace

// With the kReglerTables option the active set's own Lage flag decides, and otherwise the
// kLageRegler option does. A result of 0 means the Regler section.
uint32_t CPageRegler::SaveVariant() const {
    const SReglerSet& s = m_set.Active();
    const bool lage =
        HasOption(opt::kReglerTables) ? s.Has(kReglerLage) : HasOption(opt::kLageRegler);
    if (!lage) return 0;
    return s.Has(kReglerErweitert) ? kVariantLang : kVariantLage;
}

bool CPageRegler::SaveConfig(CConfig& config) {
    // m_nVariant must be set before SaveTables, because GetConfigValues consults it for every
    // section.
    m_nVariant = SaveVariant();
    return config.SaveTables(*this, kTables);
}

// Chooses the variant, reads the tables, then at level 0 derives the extended option from the
// ramps, sets the Erweitert flag, clamps and finishes with AfterLoad. A failed read restores the
// set and returns false.
bool CPageRegler::LoadConfig(CConfig& config) {
    const int level = GetLevel();
    bool lage = HasOption(opt::kLageRegler);
    if (level == 0 || HasOption(opt::kReglerTables)) {
        // The file says which controller it was saved from.
        lage = config.KeyPresent(kLageSection) != 0;
        // At level 0 the dialog's kLageRegler option is made to follow the file.
        if (level == 0 && m_pDlg)
            m_pDlg->SetOptions(lage ? Options() | opt::kLageRegler : Options() & ~opt::kLageRegler);
    }
    // The long table reads the short section too: its extra keys take their defaults.
    m_nVariant = lage ? kVariantLang : 0;
    if (!config.LoadTables(*this, kTables, level)) {
        Restore();
        return false;
    }
    SReglerSet& s = m_set.Edited();
    if (level == 0 && m_pDlg) {
        // Any nonzero ramp means the file held extended data, so at level 0 the extended option
        // follows it.
        const bool ramps = s[kReglerRampePositiv] || s[kReglerRampeNegativ] || s[kReglerRampeStopp];
        m_pDlg->SetOptions(ramps ? Options() | opt::kReglerExtended
                                 : Options() & ~opt::kReglerExtended);
    }
    // PutConfigValues sets kReglerFlags to exactly kReglerLage for DrehzahlRegler and to 0 for
    // Regler, so the Erweitert bit is added back here from the option.
    if (HasOption(opt::kReglerExtended)) s[kReglerFlags] |= kReglerErweitert;
    Clamp(s);
    return AfterLoad(0);
}

bool CPageRegler::GetConfigValues(int getId, CConfigValues& values, const SConfigSection& table,
                                  int index, bool forWriting) {
    (void)table;
    // Only index 0 exists, and only sections of the current variant report values; a request that
    // is not for writing stops here with true.
    if (index != 0 || !(TablesOf(m_nVariant) & getId)) return false;
    if (!forWriting) return true;
    const SReglerSet& s = m_set.Active();
    uint32_t stoppIndex = 0, halten = 0;
    // The single stored quick-stop option is split into the index and hold values that the file
    // keeps in separate fields.
    StoppOptionToFile(s[kReglerStoppOption], stoppIndex, halten);
    const std::span<const int> map = MapOf(getId);
    for (size_t i = 0; i < map.size(); ++i) {
        // File slots are numbered from 1.
        const int slot = int(i) + 1;
        if (map[i] == kStoppIndex)
            values.Set(slot, stoppIndex);
        else if (map[i] == kStoppHalten)
            values.Set(slot, halten);
        else
            values.SetSigned(slot, s[map[i]]);
    }
    return true;
}

bool CPageRegler::PutConfigValues(int putId, const CConfigValues& values,
                                  const SConfigSection& table, int index) {
    (void)index;
    SReglerSet& s = m_set.Edited();
    // Trimming to the table's size makes the short DrehzahlRegler section read only its first
    // seven map entries.
    const std::span<const int> map = MapOf(putId).first(table.fields.size());
    uint32_t stoppIndex = 0, halten = 0;
    for (size_t i = 0; i < map.size(); ++i) {
        const int slot = int(i) + 1;
        if (map[i] == kStoppIndex)
            stoppIndex = values.Get(slot);
        else if (map[i] == kStoppHalten)
            halten = values.Get(slot);
        else
            s[map[i]] = values.GetSigned(slot);
    }
    // A Regler section describes a drive without position controller or extended data, so the
    // fields it does not carry get fixed values and the flags are cleared.
    if (putId == kIdRegler) {
        // A drive without position controller and without extended data.
        for (int f : {kReglerRampePositiv, kReglerRampeNegativ, kReglerRampeStopp})
            s[f] = 0;
        s[kReglerStoppOption] = 3;
        s[kReglerStoerung] = 2;
        s[kReglerKL] = 0;
        s[kReglerFlags] = 0;
    } else if (putId == kIdDrehzahlLang || putId == kIdDrehzahlKurz) {
        // Only the long form carries the quick-stop index and hold; the short form keeps the set's
        // current option.
        if (putId == kIdDrehzahlLang)
            s[kReglerStoppOption] = StoppOptionFromFile(stoppIndex, halten);
        s[kReglerFlags] = kReglerLage;
    }
    return true;
}
