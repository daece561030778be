/*
 * Drives the hardware page's save and load through CConfig with a fixed program version, program
 * texts and clock, so whole file texts can be compared. Each test gets its own temporary
 * directory, named from the process ID and the test name and removed by the destructor. ReadDrive
 * feeds the page the identity, block and fieldbus records a drive would send, which makes the page
 * count as read. Files go to disk as CP1252 and are compared as UTF-8. The tests cover saving with
 * and without a read drive, the access levels for loading, which fieldbus section is used, and
 * refusing a file with no version.
 */
#include "support/PageFixture.h"

#include "config/Config.h"
#include "pages/PageHard.h"
#include "platform/Encoding.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

struct PageHardFile : ::testing::Test {
    PageHardFile() {
        // The process ID and test name keep parallel runs and separate tests from sharing one
        // file.
        dir = fs::temp_directory_path() /
              ("pagehard-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        path = (dir / "antrieb.mkd").string();
        page.SetMainDlg(&host);
        // Config holds only this page, so Save and Load write and read only the sections of this
        // page and the version section.
        config.SetHost(&host);
        config.SetPages({&page});
        config.SetProgramVersion(0x03000000);
        config.SetProgramTexts("3, 0, 0, 0", "pendravisor");
        // 5 March 2026, 07:08:09 local time
        config.SetClock([] {
            std::tm t{};
            t.tm_year = 126;
            t.tm_mon = 2;
            t.tm_mday = 5;
            t.tm_hour = 7;
            t.tm_min = 8;
            t.tm_sec = 9;
            // With -1, mktime decides about daylight saving itself, so the time comes back as the
            // same local clock time in any season.
            t.tm_isdst = -1;
            return std::mktime(&t);
        });
    }
    ~PageHardFile() override { fs::remove_all(dir); }

    std::string FileText() const {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        // The page writes CP1252; converting it back lets expectations with umlauts, such as
        // "Gerätekennung", compare as typed.
        return svx::Cp1252ToUtf8(ss.str());
    }
    void WriteFile(const std::string& utf8) const {
        std::ofstream out(path, std::ios::binary);
        out << svx::Utf8ToCp1252(utf8);
    }

    fs::path dir;
    std::string path;
    CTestHost host;
    CPageHard page;
    CConfig config;
};

// A page that has read a drive: identity, block and CAN settings.
void ReadDrive(CPageHard& page, CTestHost& host) {
    host.nHardware = 0x2; // CANOpen
    CIntelHex id;
    id.InitCode(1);
    auto data = IdentityData("SERVODRIVE", "A01", "1.14b", 28, 75);
    id.AddBytes(data.data(), int(data.size()));
    // ExchangeRecord returns the code of the record it took, here 1 for the identity.
    ASSERT_EQ(page.ExchangeRecord(id), 1u);
    host.nHardware = 0x2; // keep CANOpen over what the identity gave
    host.nFeatures = 0x1; // fieldbus settings, no brake data: code 2

    // Three fields differ from the defaults, so the saved text shows Resolveroffset=1234,
    // GetriebeAbtrieb=3 and GetriebeRichtungsumkehr=Ja.
    THardBlock b = DefaultHardBlock();
    b[kHardResolveroffset] = 1234;
    b[kHardGetriebeAbtrieb] = 3;
    b[kHardRichtungsumkehr] = 1;
    CIntelHex block;
    block.InitCode(2);
    EncodeHardBlock(block, 2, 0, b);
    ASSERT_EQ(page.ExchangeRecord(block), 2u);

    CIntelHex bus;
    bus.InitCode(9);
    // The third byte, 17, saves as Node-ID and the fourth, 8, as Baudrate=1M; with the fifth, 3,
    // the file has Endgerät=Ja.
    const uint8_t settings[] = {0, 0, 17, 8, 3};
    bus.AddBytes(settings, 5);
    ASSERT_EQ(page.ExchangeRecord(bus), 9u);
}

// The [EtherCAT] section written earlier is dropped because the kind in force is CANOpen, while
// the unknown [Fremd] section is kept ahead of the page's sections.
TEST_F(PageHardFile, SaveOnlineWritesDriveTextsAndOneFieldbusSection) {
    ReadDrive(page, host);
    host.nLevel = 4;
    WriteFile("[EtherCAT]\r\nEtherCATadresse=5\r\n[Fremd]\r\nA=1\r\n");
    ASSERT_TRUE(config.Save(path));
    // The identity's 75 becomes Betriebsstunden=1:15, that is 75 / 60 = 1 with 15 left over.
    EXPECT_EQ(FileText(), "[Fremd]\r\nA=1\r\n"
                          "[Version]\r\n"
                          "Speicherdatum= 5.03.2026  7:08:09\r\n"
                          "Konfigurator=pendravisor\r\n"
                          "Version=3. 0. 0. 0\r\n"
                          "Gerätekennung=SERVODRIVE-A01\r\n"
                          "SoftwareVersion=1.14b\r\n"
                          "Betriebsstunden=1:15\r\n"
                          "[Service]\r\n"
                          "Stromfaktor=1000\r\n"
                          "Maximalmoment=1100\r\n"
                          "Maximaldrehzahl=3500\r\n"
                          "Resolveroffset=1234\r\n"
                          "Stromreglerzeitkonstante=350\r\n"
                          "GetriebeRichtungsumkehr=Ja\r\n"
                          "GetriebeEingang=1\r\n"
                          "GetriebeAbtrieb=3\r\n"
                          "BremseVorhanden=Nein\r\n"
                          "Trennzeit=0\r\n"
                          "Verknüpfzeit=0\r\n"
                          "[CANOpen]\r\n"
                          "Node-ID=17\r\n"
                          "Baudrate=1M\r\n"
                          "Endgerät=Ja\r\n");
}

TEST_F(PageHardFile, SaveOfflineLeavesTheDriveTextsBlank) {
    host.nLevel = 0;
    host.nHardware = 0x8; // EtherCAT
    page.Feldbus().m_nAdresse = 1001;
    // There is no drive to read, so only the address set here gets saved, and the three identity
    // texts are written as a single blank each.
    page.AfterLoad(1, -1);
    ASSERT_TRUE(config.Save(path));
    const std::string text = FileText();
    EXPECT_NE(text.find("Gerätekennung= \r\nSoftwareVersion= \r\nBetriebsstunden= \r\n"),
              std::string::npos);
    EXPECT_NE(text.find("[EtherCAT]\r\nEtherCATadresse=1001\r\n"), std::string::npos);
    EXPECT_EQ(text.find("[CANOpen]"), std::string::npos);
}

// Holds two fieldbus sections, another drive's identity and no Stromfaktor key, so the defaults
// and the choice of section both show.
const char* kFileBothBuses = "[Version]\r\n"
                             "Speicherdatum=12.01.2026 10:00:00\r\n"
                             "Konfigurator=pendravisor\r\n"
                             "Version=3. 0. 0. 0\r\n"
                             "Gerätekennung=OTHERDRIVE-B02\r\n"
                             "SoftwareVersion=1.24\r\n"
                             "[Service]\r\n"
                             "Maximaldrehzahl=4200\r\n"
                             "Resolveroffset=999\r\n"
                             "GetriebeAbtrieb=5\r\n"
                             "[EtherCAT]\r\n"
                             "EtherCATadresse=7\r\n"
                             "[CANOpen]\r\n"
                             "Node-ID=12\r\n"
                             "Baudrate=250k\r\n"
                             "Endgerät=Ja\r\n";

TEST_F(PageHardFile, LoadOfflineTakesKindTextsAndOffset) {
    // The load keeps these bits and adds CANOpen's 0x2, so 0x104 becomes 0x106.
    host.nHardware = 0x104;
    host.nOptions = 0x2;         // Profibus option goes with the Profibus kind only
    page.Feldbus().m_nFlags = 1; // "Diagnose" survives a CAN section
    WriteFile(kFileBothBuses);
    ASSERT_TRUE(config.Load(path));
    EXPECT_EQ(host.nHardware, 0x106u); // CANOpen: the earlier one in the test order
    EXPECT_EQ(host.nOptions, 0u);
    EXPECT_EQ(page.GetKennung(), "OTHERDRIVE-B02");
    // Offline there are no hours to read, so the page shows the file's Speicherdatum text instead.
    EXPECT_EQ(page.GetBetriebsstunden(), "12.01.2026 10:00:00");
    EXPECT_EQ(page.GetHard(kHardMaxDrehzahl), 4200u);
    EXPECT_EQ(page.GetHard(kHardStromfaktor), 1000u); // missing key: the default
    EXPECT_EQ(page.GetHard(kHardResolveroffset), 999u);
    EXPECT_EQ(page.GetHard(kHardGetriebeAbtrieb), 5u);
    EXPECT_EQ(page.GetFeldbus().m_nAdresse, 12u);
    EXPECT_EQ(page.GetFeldbus().m_nBaud, 5u);
    // The file's Endgerät=Ja adds to the flag set before the load: 1 becomes 3.
    EXPECT_EQ(page.GetFeldbus().m_nFlags, 3u);
    EXPECT_EQ(page.GetHardAktuell(), page.GetHard());
    EXPECT_TRUE(host.m_bModified);
}

TEST_F(PageHardFile, LoadOnlineKeepsOffsetAndSendsWhatTheLevelAllows) {
    auto* drive = new CTestDrive;
    host.m_conn.SetPort(std::unique_ptr<CBusPort>(drive));
    host.m_conn.SetPage(ESvxPage::Service, &page);
    ReadDrive(page, host);
    WriteFile(kFileBothBuses);

    // At level 4 the fieldbus record, code 9, still goes to the drive with node 12 and 250k, which
    // is baud code 5.
    host.nLevel = 4; // "Service" needs level 5: the drive's data stays
    ASSERT_TRUE(config.Load(path));
    EXPECT_EQ(host.nHardware, 0x2u); // online the drive's kind stays
    EXPECT_EQ(page.GetHard(kHardMaxDrehzahl), 3500u);
    EXPECT_EQ(drive->m_aWritten.count(2), 0u);
    EXPECT_EQ(drive->m_aWritten[9], (std::vector<uint8_t>{0, 0, 12, 5, 3}));

    host.nLevel = 5;
    ASSERT_TRUE(config.Load(path));
    EXPECT_EQ(page.GetHard(kHardMaxDrehzahl), 4200u);
    // Online, the file's Resolveroffset 999 is ignored while its Maximaldrehzahl is taken and
    // written.
    EXPECT_EQ(page.GetHard(kHardResolveroffset), 1234u); // the drive's own offset
    EXPECT_TRUE(host.m_ui.m_asWarnings.empty());
    ASSERT_EQ(drive->m_aWritten.count(2), 1u);
    CIntelHex written;
    written.AddBytes(drive->m_aWritten[2].data(), int(drive->m_aWritten[2].size()));
    THardBlock back{};
    ASSERT_TRUE(DecodeHardBlock(written, 2, 0, back));
    EXPECT_EQ(back[kHardMaxDrehzahl], 4200u);
    EXPECT_EQ(back[kHardResolveroffset], 1234u);
}

// A hardware word naming several fieldbuses (Profibus, CAN and the drive bus): the file holds
// the section of the kind in force only, and a load sends nothing of a section it lacks.
TEST_F(PageHardFile, SeveralFieldbusBitsGiveOneSectionAndNoDefaultsReachTheDrive) {
    auto* drive = new CTestDrive;
    host.m_conn.SetPort(std::unique_ptr<CBusPort>(drive));
    host.m_conn.SetPage(ESvxPage::Service, &page);
    ReadDrive(page, host);
    // Several fieldbus bits are set at once; the saved file holds only the Profibus-DP section,
    // and it carries the node ID read earlier as Busadresse.
    host.nHardware = 0x43;
    host.nLevel = 4;
    ASSERT_TRUE(config.Save(path));
    const std::string saved = FileText();
    EXPECT_NE(saved.find("[Profibus-DP]\r\nBusadresse=17\r\n"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("[CANOpen]"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("[sV-Bus]"), std::string::npos) << saved;

    WriteFile(kFileBothBuses); // CANOpen and EtherCAT, no Profibus-DP
    ASSERT_TRUE(config.Load(path));
    // The file has no Profibus-DP section, so no code 9 record goes out and the address stays 17.
    EXPECT_EQ(drive->m_aWritten.count(9), 0u);
    EXPECT_EQ(page.GetFeldbus().m_nAdresse, 17u);

    WriteFile(saved); // a file of this drive: its section goes to the drive
    // Changing the address to 99 first means the reload has to send 17 from the file for the check
    // to pass.
    page.Feldbus().m_nAdresse = 99;
    page.AfterLoad(1, -1);
    ASSERT_TRUE(config.Load(path));
    ASSERT_EQ(drive->m_aWritten.count(9), 1u);
    EXPECT_EQ(drive->m_aWritten[9][2], 17);
}

TEST_F(PageHardFile, VersionQuestionAnsweredNoRejectsTheLoad) {
    WriteFile("[Service]\r\nMaximaldrehzahl=4200\r\n");
    // The file has no [Version] section, so the question shows "Unbekannt" for the configurator
    // and the version, and the No answer stops the load.
    host.m_ui.m_nAnswer = kIdNo;
    EXPECT_FALSE(config.Load(path));
    ASSERT_EQ(host.m_ui.m_asMessages.size(), 1u);
    EXPECT_NE(host.m_ui.m_asMessages[0].find("Konfigurator: Unbekannt\nVersion: Unbekannt"),
              std::string::npos);
    // The page was never read, so the default 3500 still stands.
    EXPECT_EQ(page.GetHard(kHardMaxDrehzahl), 3500u);
}

} // namespace
