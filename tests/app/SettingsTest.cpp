/*
 * Tests that CSettings reads and writes its INI profile, fills in defaults, applies range rules to
 * stored numbers and finds the file through the environment, and that CPageMain::PreselectPort
 * picks the interface used at start. Each test works in its own temporary folder. The profile lies
 * in a subfolder that does not exist at first, so the first test shows that reading a missing file
 * still writes the defaults back. A CProfileDoc reads raw values back to check what actually
 * reached the file.
 */
#include "app/Settings.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "drivelink/PageMain.h"
#include "platform/ProfileFile.h"

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep parallel runs and separate tests from sharing a
        // folder; remove_all clears anything an earlier aborted run left behind.
        m_dir = std::filesystem::temp_directory_path() /
                ("svx_settings_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir);
        m_path = (m_dir / "sub" / "Pendravisor.ini").string();
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    void Write(const std::string& text) {
        // m_path lies in "sub", which SetUp never creates, so writing the file needs its folders
        // made first.
        std::filesystem::create_directories(std::filesystem::path(m_path).parent_path());
        std::ofstream(m_path, std::ios::binary) << text;
    }
    std::string Value(const char* section, const char* key) {
        CProfileDoc doc;
        doc.Load(m_path);
        return doc.GetValue(section, key, "<none>");
    }
    std::filesystem::path m_dir;
    std::string m_path;
};

TEST_F(SettingsTest, MissingFileGivesDefaultsAndWritesThemBack) {
    CSettings s;
    EXPECT_TRUE(s.Read(m_path));
    EXPECT_EQ(s.m_nOptions, 0u);
    EXPECT_EQ(s.m_nHardware, 0u);
    EXPECT_EQ(s.m_strPort, "COM2");
    EXPECT_EQ(s.m_strHelpFile, "Pendravisor.html");
    EXPECT_EQ(s.m_nPeriod, 600u);
    EXPECT_EQ(s.m_strConfigFile, "");
    // The two defaults are written at once, as given.
    EXPECT_EQ(Value("COM", "COMNR"), "2");
    EXPECT_EQ(Value("SYSTEM", "HELPFILE"), "Pendravisor.html");
    // Read leaves the period default of 600 in memory only; no PERIOD key is written.
    EXPECT_EQ(Value("SYSTEM", "PERIOD"), "<none>");
}

TEST_F(SettingsTest, StoredValuesAndTheirRules) {
    struct Case {
        const char* comnr;
        const char* period;
        const char* port;
        uint32_t period_ms;
    } cases[] = {
        {"3", "250", "COM3", 250},
        {"SV955", "-1", "SV955", 600},
        {"/dev/ttyUSB0", "4294967295", "/dev/ttyUSB0", 600},
        {"COM1", "0", "COM1", 0},
        {"COM4", "", "COM4", 600}, // an empty number is a missing one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comnr);
        // Each case rewrites the whole file, so no value carries over from the previous case. A
        // bare "3" becomes "COM3", while other names such as "SV955" are kept as written.
        Write(std::string("[Antrieb]\r\nOptions=512\r\nHardware=64\r\nIO-Bus=2\r\n3IOs=1\r\n"
                          "[COM]\r\nCOMNR=") +
              c.comnr + "\r\n[SYSTEM]\r\nPERIOD=" + c.period + "\r\nLC=/tmp/x.mkd\r\n");
        CSettings s;
        EXPECT_TRUE(s.Read(m_path));
        EXPECT_EQ(s.m_strPort, c.port);
        EXPECT_EQ(s.m_nPeriod, c.period_ms);
        EXPECT_EQ(s.m_nOptions, 512u);
        EXPECT_EQ(s.m_nHardware, 64u);
        EXPECT_EQ(s.m_nIoBus, 2);
        EXPECT_EQ(s.m_n3IOs, 1);
        EXPECT_EQ(s.m_strConfigFile, "/tmp/x.mkd");
    }
}

// Values nobody stored through the program: numbers beyond 32 bits take their defaults instead
// of wrapping, and the period stays within what its dialog accepts.
TEST_F(SettingsTest, OutOfRangeValuesTakeTheirDefaults) {
    struct Case {
        const char* antrieb; // lines of [Antrieb]
        const char* period;
        uint32_t options, hardware;
        int ioBus;
        uint32_t period_ms;
    } cases[] = {
        {"Options=99999999999\r\nHardware=-1\r\n", "99999999999999999999", 0, 0xFFFFFFFF, 0, 600},
        {"IO-Bus=4294967296\r\nHardware=-2147483649\r\n", "4294967296", 0, 0, 0, 600},
        {"Options=4294967295\r\nIO-Bus=3\r\n", "10", 0xFFFFFFFF, 0, 3, 50},
        {"", "4294967294", 0, 0, 0, 1000},
        {"", "1001", 0, 0, 0, 1000},
        {"", "50", 0, 0, 0, 50},
    };
    // Read as 32-bit values, "-1" gives 0xFFFFFFFF, but -2147483649 and 4294967296 lie outside and
    // fall back to 0. PERIOD is clamped to 50..1000 ("10" gives 50, "1001" gives 1000), while a
    // value too large for 32 bits gets the default 600.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        Write(std::string("[Antrieb]\r\n") + c.antrieb + "[SYSTEM]\r\nPERIOD=" + c.period + "\r\n");
        CSettings s;
        EXPECT_TRUE(s.Read(m_path));
        EXPECT_EQ(s.m_nOptions, c.options);
        EXPECT_EQ(s.m_nHardware, c.hardware);
        EXPECT_EQ(s.m_nIoBus, c.ioBus);
        EXPECT_EQ(s.m_nPeriod, c.period_ms);
    }
}

TEST_F(SettingsTest, WriteKeepsHelpFileAndStoresTheRest) {
    Write("[SYSTEM]\r\nHELPFILE=/opt/eigene.html\r\n[Fremd]\r\nA=1\r\n");
    CSettings s;
    s.Read(m_path);
    s.m_strPort = "COM3";
    s.m_nOptions = 0x80000001u;
    s.m_nPeriod = 300;
    s.m_strConfigFile = "/tmp/Stör.mkd";
    // Write stores the port as the full name "COM3", keeps the existing HELPFILE and leaves the
    // unknown [Fremd] section in place.
    ASSERT_TRUE(s.Write(m_path));
    EXPECT_EQ(Value("COM", "COMNR"), "COM3");
    EXPECT_EQ(Value("SYSTEM", "HELPFILE"), "/opt/eigene.html");
    EXPECT_EQ(Value("Fremd", "A"), "1");
    CSettings back;
    back.Read(m_path);
    EXPECT_EQ(back.m_nOptions, 0x80000001u);
    EXPECT_EQ(back.m_nPeriod, 300u);
    EXPECT_EQ(back.m_strConfigFile, "/tmp/Stör.mkd");
}

TEST_F(SettingsTest, EnvironmentNamesTheFile) {
    ::setenv("PENDRAVISOR_INI", m_path.c_str(), 1);
    // PENDRAVISOR_INI names the profile path directly.
    EXPECT_EQ(CSettings::DefaultPath(), m_path);
    ::unsetenv("PENDRAVISOR_INI");
    ::setenv("XDG_CONFIG_HOME", "/tmp/xdg", 1);
    // With PENDRAVISOR_INI unset, the path is built from XDG_CONFIG_HOME plus
    // "pendravisor/Pendravisor.ini".
    EXPECT_EQ(CSettings::DefaultPath(), "/tmp/xdg/pendravisor/Pendravisor.ini");
}

// The interface preselected at start: the stored one where it is here, else the first found.
TEST_F(SettingsTest, InterfaceNotHereGivesWayToTheFirstFound) {
    std::filesystem::create_directories(m_dir);
    const std::string typed = (m_dir / "svx0").string(); // a path typed in, still there
    // The empty file makes the typed path exist, so PreselectPort keeps it as present.
    std::ofstream(typed) << "";
    const std::vector<svx::SSerialPortInfo> found = {
        {"/dev/serial/by-id/usb-FTDI_A1-if00-port0", ""}, {"/dev/ttyS0", ""}, {"SV955", ""}};
    struct Case {
        std::string stored;
        std::vector<svx::SSerialPortInfo> found;
        std::string chosen;
    } const cases[] = {
        {"COM2", found, found[0].strName}, // the default on a machine without ttyS1's UART
        {"COM1", found, "COM1"},           // COM1 is /dev/ttyS0, which is here
        {"SV955", found, "SV955"},
        {"SV955", {found[0]}, found[0].strName}, // the adapter library is gone
        {"/dev/ttyUSB7", found, found[0].strName},
        {typed, found, typed},
        {"", found, found[0].strName},
        {"COM2", {}, "COM2"}, // nothing found: the stored name stays
    };
    // A stored name that is not present gives way to found[0]; with an empty found list, the
    // stored name is returned unchanged.
    for (const Case& c : cases)
        EXPECT_EQ(CPageMain::PreselectPort(c.stored, c.found), c.chosen) << c.stored;
}

} // namespace
