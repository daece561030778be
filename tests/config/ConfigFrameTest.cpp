// The file as a whole: page order, shared sections, version check, load filters, failures.
#include "ConfigTestSupport.h"

#include "drivelink/StringTable.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace svxtest;

namespace {

// The two Text fields fall back to "Unbekannt", the value that fills the version question when the
// file has no Version section.
constexpr SConfigField kVersionFields[] = {
    {"Konfigurator", EConfigCodec::Text, "Unbekannt"},
    {"Version", EConfigCodec::Text, "Unbekannt"},
};
// The third number is the lowest load level for the section; 0 means it loads at any level, as the
// filter test's cases show.
constexpr SConfigSection kVersion{"Version", kVersionFields, 1, 1, 0, 0, 0};

constexpr SConfigField kServiceFields[] = {{"Stromfaktor", EConfigCodec::Unsigned, "1000"}};
// The filter cases show that Service loads only from level 5.
constexpr SConfigSection kService{"Service", kServiceFields, 2, 2, 5, 0, 0};

constexpr SConfigField kBusFields[] = {{"Busadresse", EConfigCodec::Unsigned, "126"}};
// The buses share one field list but each has its own interface bit. In the filter cases, hardware
// 0x01 selects 0x10000 and 0x02 selects 0x20000.
constexpr SConfigSection kProfibus{"Profibus-DP", kBusFields, 3, 3, 4, 0x10000, 0};
constexpr SConfigSection kCan{"CANOpen", kBusFields, 3, 3, 4, 0x20000, 0};
constexpr SConfigSection kSvBus{"sV-Bus", kBusFields, 3, 3, 4, 0x400000, 0};

constexpr SConfigField kSystemFields[] = {{"Achse", EConfigCodec::Unsigned, "0"}};
constexpr SConfigSection kSystem{"System", kSystemFields, 4, 4, 4, 0, 0};

constexpr SConfigField kModulFields[] = {{"Modul", EConfigCodec::Unsigned, "0"}};
// It has the same name and bit as kSvBus, so the keys of both pages land in one "[sV-Bus]"
// section, with Busadresse before Modul.
constexpr SConfigSection kSvBusModules{"sV-Bus", kModulFields, 5, 5, 4, 0x400000, 0};

constexpr SConfigField kFahrFields[] = {{"FD", EConfigCodec::Unsigned, "0"}};
constexpr SConfigSection kFahrdaten{"Fahrdaten", kFahrFields, 6, 6, 3, 0, 0};
// It reuses the Fahrdaten fields but loads at level 0, and only when option bit 0x100 is set.
constexpr SConfigSection kOption{"Option", kFahrFields, 7, 7, 0, 0, 0x100};

// Builds a record with only slot 1 set.
CConfigValues One(uint32_t n) {
    CConfigValues v;
    v.Set(1, n);
    return v;
}

class ConfigFrame : public ::testing::Test {
protected:
    void SetUp() override {
        m_config.SetHost(&m_host);
        m_config.SetProgramVersion(0x03000000);
        // Per the first test, these texts are saved as Konfigurator=pendravisor and Version=3. 0.
        // 0. 0.
        m_config.SetProgramTexts("3, 0, 0, 0", "pendravisor");
        m_host.m_nHardware = 0x40; // sV-Bus

        CConfigValues version;
        // The version record carries the dialog's own texts, so a file it saved passes its own
        // version check.
        version.SetText(1, m_config.ConfiguratorText());
        version.SetText(2, m_config.VersionText());
        m_service.m_tables = {&kVersion, &kService, &kProfibus, &kCan, &kSvBus};
        m_service.m_records = {{&kVersion, {version}},
                               {&kService, {One(1000)}},
                               {&kProfibus, {One(5)}},
                               {&kCan, {One(6)}},
                               {&kSvBus, {One(7)}}};
        // Every section except Version is accepted. The Version record is accepted only when
        // CheckVersion agrees, so the version question comes up during the service page's load.
        m_service.m_accept = [this](const CConfigValues& v, const SConfigSection& t) {
            return &t != &kVersion || m_config.CheckVersion(v.Text(1), v.Text(2));
        };
        m_system.m_tables = {&kSystem};
        m_system.m_records = {{&kSystem, {One(2)}}};
        m_busIo.m_tables = {&kSvBusModules};
        m_busIo.m_owned = {&kFahrdaten}; // adds to "sV-Bus" without deleting it
        m_busIo.m_records = {{&kSvBusModules, {One(3)}}};
        // The pages load and save in this order.
        m_config.SetPages({&m_service, &m_system, &m_busIo});
    }

    CTempDir m_dir;
    std::string m_path = m_dir.File("anlage.mkd");
    CFakeHost m_host;
    CConfig m_config;
    CScriptPage m_service, m_system, m_busIo;
};

// The foreign section [Fremd] is kept at the front. [Service] and [System] are rewritten, so their
// old keys are dropped. Fahrdaten has no records and writes nothing. Saving a second time gives
// the same bytes.
TEST_F(ConfigFrame, TwoSavesGiveTheSameSectionsInPageOrder) {
    WriteBytes(m_path, "[System]\r\nAchse=9\r\n[Fremd]\r\nBleibt=1\r\n[Service]\r\nAlt=1\r\n");
    ASSERT_TRUE(m_config.Save(m_path));
    const std::string first = ReadBytes(m_path);
    EXPECT_EQ(first, "[Fremd]\r\nBleibt=1\r\n"
                     "[Version]\r\nKonfigurator=pendravisor\r\nVersion=3. 0. 0. 0\r\n"
                     "[Service]\r\nStromfaktor=1000\r\n"
                     "[sV-Bus]\r\nBusadresse=7\r\nModul=3\r\n"
                     "[System]\r\nAchse=2\r\n");
    ASSERT_TRUE(m_config.Save(m_path));
    EXPECT_EQ(ReadBytes(m_path), first);
    EXPECT_EQ(m_config.GetPath(), m_path);
}

TEST_F(ConfigFrame, OurOwnFileLoadsWithoutAQuestion) {
    ASSERT_TRUE(m_config.Save(m_path));
    // Level 5 lets the Service section and the bus sections load; since the versions match, no
    // question is asked.
    m_service.m_nLoadLevel = 5;
    ASSERT_TRUE(m_config.Load(m_path));
    EXPECT_TRUE(m_host.m_ui.m_asMessages.empty());
    EXPECT_EQ(m_service.m_read[&kSvBus].at(0).Get(1), 7u);
    EXPECT_EQ(m_busIo.m_read[&kSvBusModules].at(0).Get(1), 3u);
}

TEST_F(ConfigFrame, VersionCheck) {
    const std::string question0 =
        "Unbekanntes Dateiformat.\nKonfigurator: Unbekannt\nVersion: Unbekannt\nEs kann nicht "
        "sichergestellt werden, dass diese Konfiguration korrekt geladen wird.\nTrotzdem laden ?";
    // String 241 is the template of question0, with %1 and %2 standing for the two version texts.
    EXPECT_EQ(svx::LoadString(241), question0.substr(0, 24) + "\nKonfigurator: %1\nVersion: %2" +
                                        question0.substr(question0.find("\nEs kann")));
    struct Case {
        const char* version; // nullptr: no "Version" section at all
        bool asked;
    } cases[] = {
        {nullptr, true},    {"2.1.9.9", true}, {"2.2.0.0", false},  {"2. 5. 1. 0", false},
        {"3.0.0.0", false}, {"3.0.0.1", true}, {"Unbekannt", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version ? c.version : "(none)");
        std::string file = "[System]\r\nAchse=1\r\n";
        if (c.version)
            file = std::string("[Version]\r\nKonfigurator=Fremd\r\nVersion=") + c.version + "\r\n" +
                   file;
        // Each case loads twice, first answering No and then Yes.
        for (int answer : {kIdNo, kIdYes}) {
            WriteBytes(m_path, file);
            m_host.m_ui.m_asMessages.clear();
            m_host.m_ui.m_answers = {answer};
            m_system.m_read.clear();
            bool loaded = m_config.Load(m_path);
            ASSERT_EQ(m_host.m_ui.m_asMessages.size(), c.asked ? 1u : 0u);
            // No stops the load before the later pages; Yes goes on with the defaults.
            EXPECT_EQ(loaded, !c.asked || answer == kIdYes);
            // The system page comes after the version check, so it reads only when the load goes
            // on.
            EXPECT_EQ(m_system.m_read.size(), loaded ? 1u : 0u);
        }
        if (!c.asked) continue;
        EXPECT_EQ(m_host.m_ui.m_buttons.back(), kMsgYesNo);
        if (!c.version)
            EXPECT_EQ(m_host.m_ui.m_asMessages.back(), question0);
        else
            EXPECT_NE(m_host.m_ui.m_asMessages.back().find(
                          std::string("Konfigurator: Fremd\nVersion: ") + c.version + "\n"),
                      std::string::npos);
    }
}

// The page lists all seven tables, but the file has only Version, so every section that passes the
// filters is read with its defaults.
TEST_F(ConfigFrame, LoadFiltersByLevelInterfaceAndOption) {
    CScriptPage page;
    page.m_tables = {&kVersion, &kService, &kProfibus, &kCan, &kSystem, &kFahrdaten, &kOption};
    struct Case {
        int level;
        uint32_t hardware;
        uint32_t options;
        std::vector<const SConfigSection*> loaded;
    } cases[] = {
        {0, 0x01, 0, {&kVersion, &kService, &kProfibus, &kSystem, &kFahrdaten}},
        {5, 0x02, 0x100, {&kVersion, &kService, &kCan, &kSystem, &kFahrdaten, &kOption}},
        {4, 0x01, 0, {&kVersion, &kProfibus, &kSystem, &kFahrdaten}},
        {3, 0x03, 0x100, {&kVersion, &kFahrdaten, &kOption}},
        {1, 0x00, 0, {&kVersion}},
    };
    WriteBytes(m_path, "[Version]\r\nVersion=3.0.0.0\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        m_host.m_nHardware = c.hardware;
        m_host.m_nOptions = c.options;
        page.m_nLoadLevel = c.level;
        page.m_read.clear();
        // LoadAll takes an explicit page list instead of the pages set in SetUp.
        ASSERT_TRUE(m_config.LoadAll(m_path, {&page}));
        std::vector<const SConfigSection*> loaded;
        for (const SConfigSection* t : page.m_tables)
            if (page.m_read.count(t)) loaded.push_back(t);
        EXPECT_EQ(loaded, c.loaded);
    }
}

TEST_F(ConfigFrame, PresentInterfacesAndOptionsFromTheFirstKey) {
    CScriptPage page;
    uint32_t interfaces = 0, options = 0;
    const SConfigSection* buses[] = {&kProfibus, &kCan, &kSvBus, &kOption};
    page.m_tables = {};
    // CANOpen counts. sV-Bus counts not, its first key being empty. Profibus-DP counts not, since
    // its key is not the field's. Option yields option 0x100.
    WriteBytes(m_path, "[CANOpen]\r\nBusadresse=3\r\n[sV-Bus]\r\nBusadresse=\r\n"
                       "[Option]\r\nFD=1\r\n[Profibus-DP]\r\nAnders=1\r\n");
    struct CProbe : CScriptPage {
        std::function<void(CConfig&)> probe;
        // The queries run inside the page's LoadConfig; the comma operator then returns true.
        bool LoadConfig(CConfig& config) override { return probe(config), true; }
    } probe;
    probe.probe = [&](CConfig& config) {
        interfaces = config.PresentInterfaces(buses);
        options = config.PresentOptions(buses);
    };
    m_host.m_nHardware = 0x02;
    ASSERT_TRUE(m_config.LoadAll(m_path, {&probe}));
    EXPECT_EQ(interfaces, 0x20000u); // an empty value and another key do not count
    EXPECT_EQ(options, 0x100u);
}

TEST_F(ConfigFrame, FailedSaveLeavesTheOldFile) {
    const std::string old = "[Version]\r\nVersion=2.2.0.0\r\n";
    WriteBytes(m_path, old);
    // A page refusing to save fails the save with failure id 216 and keeps the old bytes.
    m_system.m_bSaveResult = false; // a page stops the save
    EXPECT_FALSE(m_config.Save(m_path));
    EXPECT_EQ(ReadBytes(m_path), old);
    EXPECT_EQ(m_config.GetFailureId(), 216u);

    m_system.m_bSaveResult = true;
    // errno is cleared first so that GetErrno reports what this save set.
    errno = 0;
    // The path puts a file under a regular file, which fails with ENOTDIR.
    EXPECT_FALSE(m_config.Save(m_path + "/x.mkd")); // the folder is a file
    EXPECT_EQ(m_config.GetErrno(), ENOTDIR);
    EXPECT_EQ(ReadBytes(m_path), old);

    EXPECT_FALSE(m_config.Load(m_dir.File("fehlt.mkd")));
    EXPECT_EQ(m_config.GetErrno(), ENOENT);
    EXPECT_EQ(m_config.GetFailureId(), 215u);
    EXPECT_STREQ(svx::LoadString(m_config.GetFailureId()),
                 "Fehler beim Laden der Konfiguration aufgetreten!");
    m_system.m_bSaveResult = true;
    // A successful save resets the failure id to 0.
    EXPECT_TRUE(m_config.Save(m_path));
    EXPECT_EQ(m_config.GetFailureId(), 0u);
}

// The system page rejects every record, so the load stops there. The service page loaded before
// it, and busIo, which comes after, never reads.
TEST_F(ConfigFrame, RejectedRecordStopsTheLoadAtThatPage) {
    ASSERT_TRUE(m_config.Save(m_path));
    m_system.m_accept = [](const CConfigValues&, const SConfigSection&) { return false; };
    EXPECT_FALSE(m_config.Load(m_path));
    EXPECT_FALSE(m_service.m_read.empty()); // pages before keep what they loaded
    EXPECT_TRUE(m_busIo.m_read.empty());
}

} // namespace
