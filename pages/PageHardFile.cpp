// The Service page's file sections: "Version", "Service" and the fieldbus section of the
// interface in use (one of five).
#include "config/Config.h"
#include "drivelink/SvxConnection.h"
#include "drivelink/SvxHost.h"
#include "pages/PageHard.h"

#include <iterator>
#include <vector>

namespace {

// These ids serve as both the get and put ids of the sections and as the switch cases below.
// sV-Download shares kSecSvBus.
enum EHardSection { kSecVersion, kSecService, kSecProfibus, kSecCan, kSecSvBus, kSecEtherCat };

using F = SConfigField;
using C = EConfigCodec;

constexpr F kVersionFields[] = {
    {"Speicherdatum", C::SaveDate, "?"}, {"Konfigurator", C::Text, "Unbekannt"},
    {"Version", C::Text, "Unbekannt"},   {"Gerätekennung", C::Text, "?"},
    {"SoftwareVersion", C::Text, "?"},   {"Betriebsstunden", C::Text, "?"},
};
// Value indexes start at 1 in field order, so kVDatum is "Speicherdatum" and kVStunden is
// "Betriebsstunden".
enum { kVDatum = 1, kVKonfigurator, kVVersion, kVKennung, kVSoftware, kVStunden };

// Keys appear here in file order, and kServiceOrder gives each key its place in the hardware
// block.
constexpr F kServiceFields[] = {
    {"Stromfaktor", C::Unsigned, "1000"},
    {"Maximalmoment", C::Unsigned, "1100"},
    {"Maximaldrehzahl", C::Unsigned, "3500"},
    {"Resolveroffset", C::Unsigned, "0"},
    {"Stromreglerzeitkonstante", C::Unsigned, "350"},
    {"GetriebeRichtungsumkehr", C::Choice, "Nein", 0, kConfigNeinJa},
    {"GetriebeEingang", C::Unsigned, "1"},
    {"GetriebeAbtrieb", C::Unsigned, "1"},
    {"BremseVorhanden", C::Choice, "Nein", 0, kConfigNeinJa},
    {"Trennzeit", C::Unsigned, "0"},
    {"Verknüpfzeit", C::Unsigned, "0"},
};
// File order of the "Service" keys, as places in the hardware block.
constexpr int kServiceOrder[] = {kHardStromfaktor,     kHardMaxMoment,       kHardMaxDrehzahl,
                                 kHardResolveroffset,  kHardStromreglerzeit, kHardRichtungsumkehr,
                                 kHardGetriebeEingang, kHardGetriebeAbtrieb, kHardBremseVorhanden,
                                 kHardTrennzeit,       kHardVerknuepfzeit};
// Keeps the key list and the list of places the same length, so adding one without the other fails
// to compile.
static_assert(std::size(kServiceOrder) == std::size(kServiceFields));

// The field order fixes the value indexes used below: 3 is Endgerät and 4 is Diagnose.
constexpr F kProfibusFields[] = {
    {"Busadresse", C::Unsigned, "126"},
    {"Baudrate", C::Choice, "500k", 0, kBaudBusNamen},
    {"Endgerät", C::Choice, "Nein", 0, kConfigNeinJa},
    {"Diagnose", C::Choice, "Nein", 0, kConfigNeinJa},
    {"Betriebsart", C::Choice, "Level1", 0, kBetriebsartNamen},
    {"FührungSperren", C::Choice, "Nein", 0, kConfigNeinJa},
};
constexpr F kCanFields[] = {
    {"Node-ID", C::Unsigned, "126"},
    {"Baudrate", C::Choice, "125k", 0, kBaudCanNamen},
    {"Endgerät", C::Choice, "Nein", 0, kConfigNeinJa},
};
constexpr F kSvBusFields[] = {
    {"Busadresse", C::Unsigned, "126"},
    {"Baudrate", C::Choice, "500k", 0, kBaudBusNamen},
    {"Endgerät", C::Choice, "Nein", 0, kConfigNeinJa},
};
// EtherCAT keeps only the address, so loading this section clears the Endgerät bit.
constexpr F kEtherCatFields[] = {{"EtherCATadresse", C::Unsigned, "1001"}};

constexpr SConfigSection kVersion{"Version", kVersionFields, kSecVersion, kSecVersion, 0, 0, 0};
constexpr SConfigSection kService{"Service", kServiceFields, kSecService, kSecService, 5, 0, 0};
constexpr SConfigSection kProfibus{
    "Profibus-DP", kProfibusFields, kSecProfibus, kSecProfibus, 4, 0x10000, 0};
constexpr SConfigSection kCan{"CANOpen", kCanFields, kSecCan, kSecCan, 4, 0x20000, 0};
constexpr SConfigSection kSvBus{"sV-Bus", kSvBusFields, kSecSvBus, kSecSvBus, 4, 0x400000, 0};
// Same fields and id as sV-Bus, so both sections pass through the kSecSvBus cases.
constexpr SConfigSection kSvDownload{
    "sV-Download", kSvBusFields, kSecSvBus, kSecSvBus, 4, 0x800000, 0};
constexpr SConfigSection kEtherCat{
    "EtherCAT", kEtherCatFields, kSecEtherCat, kSecEtherCat, 4, 0x80000, 0};

// All seven own sections. SaveConfig deletes every one of them before it writes.
constexpr const SConfigSection* kTables[] = {&kVersion, &kService,    &kProfibus, &kCan,
                                             &kSvBus,   &kSvDownload, &kEtherCat};
// The fieldbus sections in the order that decides the kind (kind = place + 1).
constexpr const SConfigSection* kBusTables[] = {&kProfibus, &kCan, &kSvBus, &kSvDownload,
                                                &kEtherCat};

// The bits of SFeldbus::m_nFlags, the same ones the controls use.
constexpr uint32_t kDiagnose = 0x1;
constexpr uint32_t kEndgeraet = 0x2;

// The tables of one save or load: "Version", "Service" and the section of the fieldbus kind,
// one only, however many fieldbuses the hardware word names.
std::vector<const SConfigSection*> OwnTables(int kind) {
    // For example, kind 2 gives Version, Service and CANOpen. Kind 0, or any kind beyond 5, gives
    // only the first two.
    std::vector<const SConfigSection*> tables = {&kVersion, &kService};
    if (kind >= 1 && kind <= int(std::size(kBusTables))) tables.push_back(kBusTables[kind - 1]);
    return tables;
}

} // namespace

bool CPageHard::SaveConfig(CConfig& config) {
    m_pConfig = &config;
    // Every own section goes, also those not written now.
    const bool deleted = config.DeleteSections(kTables);
    for (const SConfigSection* t : OwnTables(GetFeldbusKind()))
        if (config.Applies(*t)) config.WriteRecords(*this, *t);
    m_pConfig = nullptr;
    return deleted;
}

bool CPageHard::LoadConfig(CConfig& config) {
    const int level = GetLevel();
    if (level == 0) {
        // Offline the file says which fieldbus the drive has.
        int kind = kFeldbusKeiner;
        // The first present section in kBusTables order wins. A file holding both Profibus-DP and
        // CANOpen gives kind 1, and a file holding none leaves kind 0.
        for (size_t i = 0; i < std::size(kBusTables) && kind == kFeldbusKeiner; ++i)
            if (config.PresentInterfaces(std::span(&kBusTables[i], 1)) != 0) kind = int(i) + 1;
        SetFeldbusKind(kind);
    }
    std::vector<const SConfigSection*> tables = OwnTables(GetFeldbusKind());
    // A fieldbus section the file does not hold would load as defaults and reach the drive.
    m_bBusInFile = tables.size() > 2 && config.PresentInterfaces(std::span(&tables[2], 1)) != 0;
    // Dropping the table keeps the fieldbus settings the page already had.
    if (!m_bBusInFile && tables.size() > 2) tables.pop_back();
    // PutConfigValues needs the config for the version check while the tables load.
    m_pConfig = &config;
    const bool ok = config.LoadTables(*this, tables, level);
    m_pConfig = nullptr;
    // AfterLoad runs only after a successful load.
    const bool sent = ok && AfterLoad(0, -1);
    // Reset so that every later save or load starts from the default again.
    m_bBusInFile = true;
    return sent;
}

bool CPageHard::GetConfigValues(int getId, CConfigValues& values, const SConfigSection& table,
                                int index, bool forWriting) {
    (void)table;
    // Each section has a single record, index 0.
    if (index != 0) return false;
    // For reading, no values need to be supplied.
    if (!forWriting) return true;
    const int level = GetLevel();
    // Files are written from the active values, the ones last exchanged with the drive, not from
    // edits not yet taken over.
    const SFeldbus& bus = m_bus.Active();
    switch (getId) {
    case kSecVersion:
        if (m_pConfig) {
            values.SetText(kVKonfigurator, m_pConfig->ConfiguratorText());
            values.SetText(kVVersion, m_pConfig->VersionText());
        }
        // Offline there is no drive to name: the texts stay empty (written as one blank).
        if (level != 0) {
            values.SetText(kVKennung, m_strKennung);
            values.SetText(kVSoftware, m_strSoftware);
            values.SetText(kVStunden, m_strStunden);
        }
        return true;
    case kSecService:
        for (size_t i = 0; i < std::size(kServiceOrder); ++i)
            values.Set(int(i) + 1, m_hard.Active()[size_t(kServiceOrder[i])]);
        return true;
    case kSecProfibus:
        values.Set(1, bus.m_nAdresse);
        values.Set(2, bus.m_nBaud);
        // The flag word is split into two Yes/No keys, at places 3 and 4 as kProfibusFields orders
        // them.
        values.Set(3, (bus.m_nFlags & kEndgeraet) ? 1 : 0);
        values.Set(4, (bus.m_nFlags & kDiagnose) ? 1 : 0);
        values.Set(5, bus.m_nBetriebsart);
        values.Set(6, bus.m_nFuehrungSperren ? 1 : 0);
        return true;
    case kSecCan:
    // sV-Download also reaches this case through its shared id.
    case kSecSvBus:
        values.Set(1, bus.m_nAdresse);
        values.Set(2, bus.m_nBaud);
        values.Set(3, (bus.m_nFlags & kEndgeraet) ? 1 : 0);
        return true;
    case kSecEtherCat:
        values.Set(1, bus.m_nAdresse);
        return true;
    default:
        return false;
    }
}

bool CPageHard::PutConfigValues(int putId, const CConfigValues& values, const SConfigSection& table,
                                int index) {
    (void)table;
    (void)index;
    const int level = GetLevel();
    // Loaded fieldbus values go into the edited settings, not the active ones.
    SFeldbus& bus = m_bus.Edited();
    switch (putId) {
    case kSecVersion:
        // If the version check refuses, the method returns false before any text is taken.
        if (m_pConfig &&
            !m_pConfig->CheckVersion(values.Text(kVKonfigurator), values.Text(kVVersion)))
            return false;
        m_strStunden = values.Text(kVDatum);
        m_strKennung = values.Text(kVKennung);
        // Offline, the link gets the drive version parsed from this text, so "2.37" gives
        // 0x02030700. A text that yields 0, such as " ", leaves the link as it is.
        m_strSoftware = values.Text(kVSoftware);
        // Offline the file names the drive it was written for.
        if (CSvxConnection* link = Link(); link && level == 0)
            if (uint32_t version = DriveVersionNumber(m_strSoftware))
                link->SetDriveVersion(version);
        return true;
    case kSecService:
        for (size_t i = 0; i < std::size(kServiceOrder); ++i) {
            // The offset belongs to the drive it was adjusted on: only taken offline.
            if (kServiceOrder[i] == kHardResolveroffset && level != 0) continue;
            // Uses the same i + 1 indexing as GetConfigValues. Online, the resolver offset keeps
            // its edited value.
            m_hard.Edited()[size_t(kServiceOrder[i])] = values.Get(int(i) + 1);
        }
        return true;
    case kSecProfibus:
        bus.m_nAdresse = values.Get(1);
        bus.m_nBaud = values.Get(2);
        // The whole flag word is rebuilt from the two Profibus-DP keys.
        bus.m_nFlags = (values.Get(3) ? kEndgeraet : 0) | (values.Get(4) ? kDiagnose : 0);
        bus.m_nBetriebsart = values.Get(5);
        bus.m_nFuehrungSperren = values.Get(6);
        return true;
    case kSecCan:
    case kSecSvBus:
        bus.m_nAdresse = values.Get(1);
        bus.m_nBaud = values.Get(2);
        // These sections have no Diagnose key, so that bit is kept and only Endgerät is taken from
        // the file.
        bus.m_nFlags = (bus.m_nFlags & kDiagnose) | (values.Get(3) ? kEndgeraet : 0);
        return true;
    case kSecEtherCat:
        bus.m_nAdresse = values.Get(1);
        bus.m_nFlags &= kDiagnose;
        return true;
    default:
        return false;
    }
}
