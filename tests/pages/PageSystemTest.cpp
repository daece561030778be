/*
 * Tests the System page's block codec, its checked controls, its enabling rules, the save prompt
 * on leaving and the [System] section of a configuration file, against a CTestDrive on the host's
 * connection. The page keeps an active copy of the settings, as the drive last took them, next to
 * an edited copy the user changes. Reading the block fills both copies. TakeOver, the save command
 * and a file load send the edited copy to the drive depending on level, prompt answer and
 * autosave. The 28-byte block has bytes that no setting covers, and every write must return them
 * as they were read.
 */
#include "support/PageFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "config/Config.h"
#include "pages/PageSystem.h"

namespace {

// A block as a drive sends it: offset 100, limits -2000 / 50000, direction 1, axis flags 1,
// 10 mm per motor revolution in seconds, display mm; the bytes no setting covers carry
// values of their own that must go back unchanged.
const std::vector<uint8_t> kDriveBlock = {
    0x00, 0x00, 0x00, 0x64,       // reference offset 100
    0xFF, 0xFF, 0xF8, 0x30,       // left limit -2000
    0x00, 0x00, 0xC3, 0x50,       // right limit 50000
    0x01,                         // positive direction
    0x01,                         // axis flags
    0x00, 0x0A,                   // user quantity 10
    0x00, 0x01,                   // drive quantity 1
    'm',  'M',  's',  0x5A, 0xA5, // unit block 1: mm, Motorumdrehung, sec, kept
    'm',  0x11, 0x22, 0x33, 0x44, // unit block 2: display mm, kept
};

// Keeps a raw pointer to the CTestDrive after the connection takes ownership of it, so tests can
// queue replies and inspect what was written.
struct PageSystemTest : ::testing::Test {
    CTestHost host;
    CTestDrive* drive = nullptr;
    CPageSystem page;

    void SetUp() override {
        auto port = std::make_unique<CTestDrive>();
        drive = port.get();
        host.m_conn.SetPort(std::move(port));
        page.SetMainDlg(&host);
    }
    // Returns the bytes the drive recorded for the page's code.
    std::vector<uint8_t> Written() { return drive->m_aWritten[CPageSystem::kCode]; }
};

TEST_F(PageSystemTest, BlockReadFillsBothCopiesAndWritesBackKeptBytes) {
    drive->m_aReplies[5] = kDriveBlock;
    ASSERT_TRUE(host.m_conn.ReadBlock(&page, CPageSystem::kCode));
    const SSystemSettings& s = page.Active();
    EXPECT_EQ(s[kReferenzOffset], 100);
    EXPECT_EQ(s[kEndschalterLinks], -2000);
    EXPECT_EQ(s[kEndschalterRechts], 50000);
    EXPECT_EQ(s[kRichtung], 1);
    EXPECT_EQ(s[kAchse], 1);
    EXPECT_EQ(s[kAnwenderMenge], 10);
    EXPECT_EQ(s[kAntriebMenge], 1);
    EXPECT_EQ(s[kAnwenderEinheit], 4); // mm
    EXPECT_EQ(s[kAntriebEinheit], kMotorumdrehung);
    EXPECT_EQ(s[kZeitbasis], 1);
    EXPECT_EQ(s[kEinheit], kMillimeter);
    EXPECT_EQ(page.Edited(), page.Active());
    EXPECT_EQ(page.Umrechnung().PositionText(4096), "10.000");

    // Writing the unchanged settings must reproduce the drive's 28 bytes exactly, including the
    // kept bytes 21, 22 and 24 to 27.
    ASSERT_TRUE(host.m_conn.WriteBlock(&page, CPageSystem::kCode));
    EXPECT_EQ(Written(), kDriveBlock);
}

TEST_F(PageSystemTest, UnknownLettersGiveTheFirstUnitAndIncrement) {
    std::vector<uint8_t> block = kDriveBlock;
    // Bytes 18, 19, 20 and 23 hold the letters for user unit, drive unit, time base and display
    // unit; each letter not found in its table falls back to that table's first entry.
    block[18] = 'x', block[19] = '?', block[20] = 'h', block[23] = 'Q';
    drive->m_aReplies[5] = block;
    ASSERT_TRUE(host.m_conn.ReadBlock(&page, CPageSystem::kCode));
    EXPECT_EQ(page.Active()[kAnwenderEinheit], 0);
    EXPECT_EQ(page.Active()[kAntriebEinheit], kResolverincrement);
    EXPECT_EQ(page.Active()[kZeitbasis], 0);
    EXPECT_EQ(page.Active()[kEinheit], kIncrement);
}

TEST_F(PageSystemTest, EveryUnitLetterRoundTrips) {
    // The letter strings list the units in index order; \xB5 is the single Windows-1252 byte for
    // µ, which the file tests also use.
    const char* userLetters = "nMdcm\xB5";
    const char* displayLetters = "ngwsiMdcm\xB5";
    // For each display unit index i, the other fields cycle through i modulo their counts; for
    // example, the time base letter is "ms"[i % 2]. Encoding and then decoding must give back
    // exactly the same settings.
    for (int i = 0; i < kEinheitCount; ++i) {
        SSystemSettings s;
        s[kEinheit] = i;
        s[kAnwenderEinheit] = i % kAnwenderEinheitCount;
        s[kAntriebEinheit] = i % kAntriebEinheitCount;
        s[kZeitbasis] = i % 2;
        TSystemBlock block{};
        EncodeSystemBlock(s, block);
        EXPECT_EQ(block[23], uint8_t(displayLetters[i]));
        EXPECT_EQ(block[18], uint8_t(userLetters[i % kAnwenderEinheitCount]));
        EXPECT_EQ(block[19], uint8_t("RMG"[i % kAntriebEinheitCount]));
        EXPECT_EQ(block[20], uint8_t("ms"[i % 2]));
        SSystemSettings back;
        DecodeSystemBlock(block, back);
        EXPECT_EQ(back, s);
    }
}

TEST_F(PageSystemTest, ReplyOfAnotherLengthIsNotTaken) {
    // A reply one byte short is refused: Active keeps its defaults, and the drive sees three read
    // attempts.
    drive->m_aReplies[5] = std::vector<uint8_t>(kDriveBlock.begin(), kDriveBlock.end() - 1);
    EXPECT_FALSE(page.Notify(4 + 0x100));
    EXPECT_EQ(page.Active(), SSystemSettings{});
    EXPECT_EQ(drive->Count(5), 3); // three attempts
}

// Notify with 0x200 added to the level does not read. Only 0x100 starts the block read, and
// Notify(0) at level 0 reads nothing either.
TEST_F(PageSystemTest, RefreshReadsInTheSecondPhaseOnly) {
    drive->m_aReplies[5] = kDriveBlock;
    host.nLevel = 4;
    EXPECT_TRUE(page.Notify(4 + 0x200));
    EXPECT_EQ(drive->Count(5), 0);
    EXPECT_TRUE(page.Notify(4 + 0x100));
    EXPECT_EQ(drive->Count(5), 1);
    host.nLevel = 0;
    EXPECT_TRUE(page.Notify(0));
    EXPECT_EQ(drive->Count(5), 1);
}

// Builds controls that show exactly the given settings: bit 0 of kAchse is bOhne, bit 1 is
// bModulo, direction 1 is Rechts, and the quantities become decimal text. Each test then changes
// only the fields it probes.
SSystemControls ControlsOf(const SSystemSettings& s) {
    SSystemControls c;
    c.bOhne = s[kAchse] & 1;
    c.bModulo = s[kAchse] & 2;
    c.bRechts = s[kRichtung] == 1;
    c.nEinheit = s[kEinheit];
    c.nZeitbasis = s[kZeitbasis];
    c.strAntriebMenge = std::to_string(s[kAntriebMenge]);
    c.nAntriebEinheit = s[kAntriebEinheit];
    c.strAnwenderMenge = std::to_string(s[kAnwenderMenge]);
    c.nAnwenderEinheit = s[kAnwenderEinheit];
    return c;
}

TEST_F(PageSystemTest, ControlsAreCheckedAndConvertedWithTheShownUnits) {
    drive->m_aReplies[5] = kDriveBlock; // 10 mm per motor revolution, shown in mm
    ASSERT_TRUE(host.m_conn.ReadBlock(&page, CPageSystem::kCode));
    SSystemControls c = ControlsOf(page.Edited());
    SSystemRefusal refusal;

    // At 10 mm per 4096 increments, -20 mm gives -20 * 4096 / 10 = -8192 and 2.5 mm gives 1024;
    // the spaces around " 2.5 " are accepted.
    c.strLinks = "-20";
    c.strOffset = " 2.5 ";
    ASSERT_TRUE(page.TakeControls(c, refusal));
    EXPECT_EQ(page.Edited()[kEndschalterLinks], -8192);
    EXPECT_EQ(page.Edited()[kReferenzOffset], 1024);
    EXPECT_EQ(page.Edited()[kEndschalterRechts], 50000); // not changed by the user

    const struct {
        const char* antrieb;
        const char* anwender;
        const char* rechts;
        ESystemControl control;
        const char* text;
    } refused[] = {
        {"0", "10", nullptr, ESystemControl::AntriebMenge,
         "Geben Sie bitte eine ganze Zahl zwischen 1 und 65000 ein."},
        {"1", "65001", nullptr, ESystemControl::AnwenderMenge,
         "Geben Sie bitte eine ganze Zahl zwischen 1 und 65000 ein."},
        {"1", "1.5", nullptr, ESystemControl::AnwenderMenge,
         "Geben Sie bitte eine ganze Zahl ein."},
        // The bounds in full: 2^31 - 1 increments at 10 mm per 4096 increments.
        {"1", "10", "1e7", ESystemControl::Rechts,
         "Geben Sie bitte eine Zahl zwischen -5242880 und 5242880 ein."},
        {"1", "10", "12mm", ESystemControl::Rechts, "Geben Sie bitte eine Zahl ein."},
    };
    // Each row starts from the edited settings and breaks one field. TakeControls must then fail,
    // name that control and give its message, and leave Edited exactly as before.
    for (const auto& r : refused) {
        SCOPED_TRACE(r.text);
        SSystemControls bad = ControlsOf(page.Edited());
        bad.strAntriebMenge = r.antrieb;
        bad.strAnwenderMenge = r.anwender;
        if (r.rechts) bad.strRechts = r.rechts;
        bad.nEinheit = kIncrement;
        const SSystemSettings before = page.Edited();
        EXPECT_FALSE(page.TakeControls(bad, refusal));
        EXPECT_EQ(refusal.eControl, r.control);
        EXPECT_EQ(refusal.strText, r.text);
        EXPECT_EQ(page.Edited(), before);
    }
}

TEST_F(PageSystemTest, UserUnitUmdrehungForcesIncrementForAMetricDisplayUnit) {
    drive->m_aReplies[5] = kDriveBlock;
    ASSERT_TRUE(host.m_conn.ReadBlock(&page, CPageSystem::kCode));
    SSystemControls c = ControlsOf(page.Edited());
    // With user unit 0, TakeControls replaces the metric display unit with kIncrement, so the
    // conversion reports "Inc".
    c.nAnwenderEinheit = 0; // mm -> Umdrehung
    SSystemRefusal refusal;
    ASSERT_TRUE(page.TakeControls(c, refusal));
    EXPECT_EQ(page.Edited()[kEinheit], kIncrement);
    EXPECT_EQ(page.Umrechnung().PositionUnit(), "Inc");
}

TEST_F(PageSystemTest, EnablingFollowsLevelAndModulo) {
    const struct {
        uint32_t level;
        int achse;
        bool edit, units;
    } cases[] = {{0, 0, true, true}, {3, 0, false, false}, {4, 2, true, false}, {5, 1, true, true}};
    // Level 0 (offline) and level 5 allow both kinds of edit and level 3 allows neither. Level 4
    // with a modulo axis allows edits but not unit changes. In these rows IsModulo is true only
    // for kAchse 2.
    for (const auto& c : cases) {
        host.nLevel = int(c.level);
        SSystemSettings s;
        s[kAchse] = c.achse;
        page.SetEdited(s);
        EXPECT_EQ(page.CanEdit(), c.edit) << c.level;
        EXPECT_EQ(page.CanEditUnits(), c.units) << c.level;
        EXPECT_EQ(page.IsModulo(), c.achse == 2);
    }
}

// Leaving the page with a change: the save prompt decides, autosave applies at once.
TEST(PageSystemTakeOver, AsksAndWritesAboveLevel3) {
    // Overrides AutosaveActive so a row can switch autosave on; in that row no prompt is shown.
    struct CAutosaveHost : CTestHost {
        bool bAutosave = false;
        bool AutosaveActive() const override { return bAutosave; }
    };
    const struct {
        const char* name;
        int level;
        bool autosave;
        int answer;
        bool result;
        int prompts;
        bool written;
        bool kept; // the change stays in the edited copy
    } cases[] = {
        {"save at level 4", 4, false, CUiHost::kSaveYes, true, 1, true, true},
        {"save offline", 0, false, CUiHost::kSaveYes, true, 1, false, true},
        {"discard", 4, false, CUiHost::kSaveNo, true, 1, false, false},
        {"cancel", 4, false, CUiHost::kSaveCancel, false, 1, false, true},
        {"autosave", 5, true, CUiHost::kSaveCancel, true, 0, true, true},
    };
    // Each row builds a fresh host, drive and page, so the prompt and write counts start at zero.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CAutosaveHost host;
        auto port = std::make_unique<CTestDrive>();
        CTestDrive* drive = port.get();
        host.m_conn.SetPort(std::move(port));
        host.nLevel = c.level;
        host.bAutosave = c.autosave;
        host.m_ui.m_nSaveAnswer = c.answer;
        CPageSystem page;
        page.SetMainDlg(&host);
        SSystemSettings s = page.Edited();
        // A kept change must show up in Active as 2, not 3.
        s[kAchse] = 3; // limited to 2 on taking over
        s[kReferenzOffset] = 77;
        page.SetEdited(s);

        EXPECT_EQ(page.TakeOver(true), c.result);
        EXPECT_EQ(host.m_ui.m_nPrompts, c.prompts);
        EXPECT_EQ(drive->Count(5), c.written ? 1 : 0);
        // The offset 77 survives unless the answer discards it, which resets the edited copy to
        // the active value 0.
        EXPECT_EQ(page.Edited()[kReferenzOffset], c.kept ? 77 : 0);
        if (c.result && c.kept) {
            EXPECT_EQ(page.Active()[kAchse], 2);
            EXPECT_TRUE(host.m_bModified);
        }
        if (c.written) {
            // Byte 3 is the low byte of the big-endian reference offset, just as 0x64 = 100 in
            // kDriveBlock.
            EXPECT_EQ(drive->m_aWritten[5][3], 77);
        }
        // Nothing differs any more: leaving again asks nothing.
        if (c.result) {
            // After a successful take-over Edited equals Active, so a second TakeOver must not
            // prompt again.
            EXPECT_TRUE(page.TakeOver(true));
            EXPECT_EQ(host.m_ui.m_nPrompts, c.prompts);
        }
    }
}

// Online at level 4 with the reference offset edited to 77.
struct PageSystemEdited : PageSystemTest {
    // Online at level 4 with a pending change, so any take-over has something to write.
    void SetUp() override {
        PageSystemTest::SetUp();
        host.nLevel = 4;
        SSystemSettings s = page.Edited();
        s[kReferenzOffset] = 77;
        page.SetEdited(s);
    }
};

TEST_F(PageSystemEdited, SettingsTheDriveDoesNotTakeStayPending) {
    // A silent drive makes the write fail: TakeOver returns false, Active keeps 0 and the 77 stays
    // pending in Edited.
    drive->m_anSilent[CPageSystem::kCode] = true;
    EXPECT_FALSE(page.TakeOver(true));
    EXPECT_EQ(page.Active()[kReferenzOffset], 0);
    EXPECT_EQ(page.Edited()[kReferenzOffset], 77);

    // The drive answers again: leaving asks once more and the value goes out.
    drive->m_anSilent.clear();
    EXPECT_TRUE(page.TakeOver(true));
    // Two prompts in all, one per TakeOver, because the failed write left the difference in place.
    ASSERT_EQ(host.m_ui.m_nPrompts, 2);
    ASSERT_EQ(Written().size(), 28u);
    EXPECT_EQ(Written()[3], 77);
    EXPECT_EQ(page.Active()[kReferenzOffset], 77);
}

TEST_F(PageSystemEdited, SaveCommandWritesWithoutAsking) {
    // OnSaveCommand writes at once without a prompt, updates Active and marks the host modified.
    page.OnSaveCommand(1, -1);
    EXPECT_EQ(host.m_ui.m_nPrompts, 0);
    EXPECT_EQ(drive->Count(CPageSystem::kCode), 1);
    EXPECT_EQ(page.Active()[kReferenzOffset], 77);
    EXPECT_TRUE(host.m_bModified);
}

// ---- File section "System" ----------------------------------------------------------------

struct PageSystemFile : PageSystemTest {
    std::string path;
    CConfig config;

    void SetUp() override {
        PageSystemTest::SetUp();
        // The file name includes the process id so separate runs use separate files; the file is
        // removed before and after each test.
        path = (std::filesystem::temp_directory_path() /
                ("system_" + std::to_string(::getpid()) + ".mkd"))
                   .string();
        std::filesystem::remove(path);
        config.SetHost(&host);
        config.SetPages({&page});
    }
    void TearDown() override { std::filesystem::remove(path); }
    std::string FileText() {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Writes the text as raw bytes with no line-ending translation, so the \r\n and \xB5 bytes
    // reach the file unchanged.
    void WriteFile(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
};

// With nothing read, the default settings are saved as names rather than numbers, one key per line
// with CRLF endings.
TEST_F(PageSystemFile, DefaultsAreWrittenAsTheirNames) {
    ASSERT_TRUE(config.Save(path));
    EXPECT_EQ(FileText(), "[System]\r\n"
                          "Achse=Rund\r\n"
                          "RichtungPositiv=Rechts\r\n"
                          "Einheit=Umdrehung,min\r\n"
                          "EndschalterLinks=0\r\n"
                          "EndschalterRechts=0\r\n"
                          "ReferenzOffset=0\r\n"
                          "Umrechnung=1,Resolverincrement,1,Umdrehung\r\n");
}

TEST_F(PageSystemFile, LoadedSettingsGoToTheDriveAtLevel4) {
    drive->m_aReplies[5] = kDriveBlock;
    // The drive's block is read first so its kept bytes are in the page; loading at level 4 must
    // then write a block that still has 0x5A at byte 21 and 0x44 at byte 27.
    ASSERT_TRUE(host.m_conn.ReadBlock(&page, CPageSystem::kCode));
    ASSERT_TRUE(config.Save(path));
    // µm travels as one Windows-1252 byte.
    WriteFile("[System]\r\nAchse=Modulo\r\nEinheit=\xB5m,sec\r\nEndschalterLinks=-5\r\n"
              "Umrechnung=3,Getriebeumdrehung,7,\xB5m\r\n");
    host.nLevel = 4;
    ASSERT_TRUE(config.Load(path));
    const SSystemSettings& s = page.Active();
    EXPECT_EQ(s[kAchse], 2);
    EXPECT_EQ(s[kRichtung], 0);
    EXPECT_EQ(s[kEinheit], kMikrometer);
    EXPECT_EQ(s[kZeitbasis], 1);
    EXPECT_EQ(s[kEndschalterLinks], -5);
    EXPECT_EQ(s[kAntriebMenge], 3);
    EXPECT_EQ(s[kAntriebEinheit], kGetriebeumdrehung);
    EXPECT_EQ(s[kAnwenderMenge], 7);
    EXPECT_EQ(s[kAnwenderEinheit], 5);
    EXPECT_TRUE(host.m_bModified);
    ASSERT_EQ(Written().size(), 28u);
    EXPECT_EQ(Written()[18], 0xB5);
    EXPECT_EQ(Written()[23], 0xB5);
    EXPECT_EQ(Written()[21], 0x5A); // kept bytes of the drive's block
    EXPECT_EQ(Written()[27], 0x44);

    ASSERT_TRUE(config.Save(path));
    EXPECT_NE(FileText().find("Einheit=\xB5m,sec\r\n"), std::string::npos);
    EXPECT_NE(FileText().find("Umrechnung=3,Getriebeumdrehung,7,\xB5m\r\n"), std::string::npos);
}

TEST_F(PageSystemFile, SectionIsSkippedBelowLevel4AndOfflineNothingIsSent) {
    WriteFile("[System]\r\nReferenzOffset=9\r\n");
    // At level 3 the section is skipped and the offset stays 0; offline at level 0 the section is
    // applied, but nothing goes to the drive.
    host.nLevel = 3;
    ASSERT_TRUE(config.Load(path));
    EXPECT_EQ(page.Active()[kReferenzOffset], 0);
    host.nLevel = 0;
    ASSERT_TRUE(config.Load(path));
    EXPECT_EQ(page.Active()[kReferenzOffset], 9);
    EXPECT_EQ(drive->Count(5), 0);
}

TEST_F(PageSystemFile, QuantityOutsideItsRangeRejectsTheLoad) {
    SSystemSettings s;
    s[kReferenzOffset] = 5;
    page.SetEdited(s);
    page.TakeOver(false);
    // 70000 is above the quantity limit of 65000, so Load fails as a whole and even the valid
    // ReferenzOffset=9 is not applied: both copies keep 5.
    WriteFile("[System]\r\nReferenzOffset=9\r\nUmrechnung=70000,Motorumdrehung,1,mm\r\n");
    EXPECT_FALSE(config.Load(path));
    EXPECT_EQ(page.Edited()[kReferenzOffset], 5);
    EXPECT_EQ(page.Active()[kReferenzOffset], 5);
}

} // namespace
