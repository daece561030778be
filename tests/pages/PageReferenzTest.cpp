// The homing page: its 9-byte block, the clamps against the motion limits and the resolver
// limit, the four buttons and their conditions, and the file section "Referenz".
#include "support/PageFixture.h"

#include "config/Config.h"
#include "pages/PageFahrdaten.h"
#include "pages/PageHard.h"
#include "pages/PageReferenz.h"
#include "pages/PageSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

struct PageReferenzTest : ::testing::Test {
    PageReferenzTest() {
        drive = new CTestDrive;
        host.m_conn.SetPort(std::unique_ptr<CBusPort>(drive));
        for (CPageSvx* p : std::initializer_list<CPageSvx*>{&page, &records, &hard, &system})
            host.Attach(*p);
        host.m_context.SetPage(ESvxPage::Fahrdaten, &records);
        host.m_context.SetPage(ESvxPage::Service, &hard);
        host.m_context.SetPage(ESvxPage::System, &system);
        host.nLevel = 4;
    }
    CTestHost host;
    CTestDrive* drive;
    CPageReferenz page;
    CPageFahrdaten records;
    CPageHard hard;
    CPageSystem system;
};

// Drehzahl -700, Moment 300, Resolverlage 123, Start "Manuell", Art "Marke", "Referenzoffset".
const Bytes kWire = {0xFD, 0x44, 0x01, 0x2C, 0x00, 0x7B, 0x02, 0x01, 0x03};

TEST_F(PageReferenzTest, BlockReadAndWrittenOnlyAboveLevel3) {
    drive->m_aReplies[6] = kWire;
    ASSERT_TRUE(page.Notify(4 + 0x100));
    const SReferenzdaten& s = page.Active();
    EXPECT_EQ(s[kRefMaximalDrehzahl], -700);
    EXPECT_EQ(s[kRefMaximalMoment], 300);
    EXPECT_EQ(s[kRefAbsoluteResolverlage], 123);
    EXPECT_EQ(s[kRefStart], 2);
    EXPECT_EQ(s[kRefArt], 1);
    EXPECT_EQ(s[kRefStartPosition], 3);
    // A block of another length is not taken.
    drive->m_aReplies[6] = Bytes(8, 0);
    EXPECT_FALSE(page.Notify(4 + 0x100));
    EXPECT_EQ(page.Active()[kRefMaximalDrehzahl], -700);

    page.Edited()[kRefMaximalMoment] = 400;
    host.nLevel = 3;
    page.OnSaveCommand(1, -1);
    EXPECT_TRUE(host.m_bModified);
    EXPECT_EQ(drive->m_aWritten.count(6), 0u);
    EXPECT_EQ(page.Active()[kRefMaximalMoment], 400); // stored all the same
    page.Edited()[kRefMaximalMoment] = 300;
    host.nLevel = 4;
    page.OnSaveCommand(1, -1);
    EXPECT_EQ(drive->m_aWritten[6], kWire);
}

TEST_F(PageReferenzTest, SetIsClampedWhenSelectedAndSpeedKeepsItsSign) {
    Bytes wire = kWire;
    wire[4] = 0x13; // resolver position 5000, beyond the limit of 4095
    wire[5] = 0x88;
    wire[0] = 0x27; // speed 10000, beyond 6000
    wire[1] = 0x10;
    drive->m_aReplies[6] = wire;
    ASSERT_TRUE(page.Notify(4 + 0x100));
    page.OnInitPage(-1);
    EXPECT_EQ(page.Edited()[kRefAbsoluteResolverlage], -1);
    EXPECT_EQ(page.Edited()[kRefMaximalDrehzahl], 6000);

    // Speeds are shown as revolutions × 4096 here: far beyond the maximum both ways.
    for (const auto& [typed, stored] : {std::pair{"-99999999", -6000}, {"99999999", 6000}}) {
        SReferenzControls c = page.Controls();
        c.strDrehzahl = typed;
        SReferenzRefusal refusal;
        ASSERT_TRUE(page.TakeControls(c, refusal));
        EXPECT_EQ(page.Edited()[kRefMaximalDrehzahl], stored);
    }
    SReferenzControls c = page.Controls();
    c.strResolverlage = "4096";
    SReferenzRefusal refusal;
    EXPECT_FALSE(page.TakeControls(c, refusal));
    EXPECT_EQ(refusal.eControl, EReferenzControl::Resolverlage);
}

TEST_F(PageReferenzTest, ButtonsAndTheirConditions) {
    page.SetReferenzposition(-2);
    // Without option bit 0x8 the reference position does not travel: nothing is sent.
    for (bool (CPageReferenz::*button)() :
         {&CPageReferenz::OnPosition, &CPageReferenz::OnBerechnen}) {
        host.m_ui.m_asMessages.clear();
        EXPECT_FALSE((page.*button)());
        EXPECT_EQ(host.m_ui.m_asMessages, std::vector<std::string>{"Fehler aufgetreten."});
    }
    EXPECT_TRUE(drive->m_asRequests.empty());

    host.nOptions = 0x8;
    drive->m_aReplies[6] = kWire;
    TSystemBlock block{};
    EncodeSystemBlock(SSystemSettings{}, block);
    drive->m_aReplies[5] = Bytes(block.begin(), block.end());
    EXPECT_TRUE(page.OnPosition());
    EXPECT_EQ(drive->m_aWritten[0x1003], (Bytes{0xFF, 0xFF, 0xFF, 0xFE}));
    EXPECT_TRUE(page.OnBerechnen());
    EXPECT_EQ(drive->m_aWritten[0x1006], (Bytes{0xFF, 0xFF, 0xFF, 0xFE}));
    // Then the axis settings and the homing set are read anew.
    EXPECT_EQ(drive->Count(5), 1);
    EXPECT_EQ(drive->Count(6), 1);
    EXPECT_TRUE(page.OnStart());
    EXPECT_TRUE(page.OnMarke());
    EXPECT_EQ(drive->Count(0x1003), 2);
    EXPECT_EQ(drive->Count(0x1005), 1);
    EXPECT_EQ(host.m_ui.m_asMessages.size(), 1u); // only the refusal of "Berechnen" above
}

TEST_F(PageReferenzTest, FileSectionLoadedFromLevel4) {
    const fs::path dir = fs::temp_directory_path() / ("referenz-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    struct SRemove {
        fs::path dir;
        ~SRemove() { fs::remove_all(dir); }
    } remove{dir}; // also when an assertion ends the test early
    const std::string path = (dir / "antrieb.mkd").string();
    CConfig config;
    config.SetHost(&host);
    config.SetPages({&page});
    ASSERT_TRUE(config.Save(path));
    std::stringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    EXPECT_NE(text.str().find("[Referenz]\r\nArt=Keine\r\nStart=Powerup\r\nStartPosition=keine\r\n"
                              "MaximalMoment=200\r\nMaximalDrehzahl=500\r\n"
                              "AbsoluteResolverlage=-1\r\n"),
              std::string::npos)
        << text.str();

    std::ofstream(path, std::ios::binary)
        << "[Referenz]\r\nArt=EndschalterLinks\r\nStart=Input\r\nMaximalDrehzahl=-800\r\n";
    host.nLevel = 3;
    ASSERT_TRUE(config.Load(path));
    EXPECT_EQ(page.Active()[kRefArt], 0); // not loaded below level 4
    host.nLevel = 4;
    ASSERT_TRUE(config.Load(path));
    EXPECT_EQ(page.Active()[kRefArt], 3);
    EXPECT_EQ(page.Active()[kRefStart], 3);
    EXPECT_EQ(page.Active()[kRefStartPosition], 0); // missing: the default
    EXPECT_EQ(page.Active()[kRefMaximalDrehzahl], -800);
    EXPECT_EQ(drive->m_aWritten[6].size(), 9u);
}

} // namespace
