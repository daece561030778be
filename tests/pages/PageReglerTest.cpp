// The Regler page's logic: conversions, the three block layouts, the signal selection, the
// limits, the options and the file sections, against a drive that keeps its blocks.
#include "support/PageFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "config/Config.h"
#include "pages/PageRegler.h"
#include "pages/Umrechnung.h"
#include "platform/Encoding.h"

namespace {

namespace fs = std::filesystem;
using namespace svx;
using C = EReglerControl;

// A set with every field its own value; quick-stop option 6 is "SchnellstopRampe" holding.
SReglerSet Sample(int32_t flags = kReglerLage | kReglerErweitert) {
    SReglerSet s;
    const int32_t values[] = {4096, 2048, 9000,  4000,  800,    3000, 2000, 50,
                              4096, 1000, 50000, 60000, 100000, 6,    1,    flags};
    std::copy(std::begin(values), std::end(values), s.m_anValue.begin());
    return s;
}

std::vector<uint8_t> Hex(const std::string& hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::string HexOf(const CIntelHex& rec) {
    std::string out;
    char buf[3];
    for (int i = 0; i < rec.GetCount(); ++i) {
        std::snprintf(buf, sizeof buf, "%02X", rec.Data()[i]);
        out += buf;
    }
    return out;
}

struct PageReglerTest : ::testing::Test {
    CTestHost host;
    CTestDrive* drive = nullptr;
    CPageRegler page;
    CUmrechnung units;

    void SetUp() override {
        auto port = std::make_unique<CTestDrive>();
        drive = port.get();
        host.m_conn.SetPort(std::move(port));
        host.Attach(page);
        // Display in increments: positions, speeds and torques as the drive counts them.
        SSystemSettings s;
        s[kEinheit] = kIncrement;
        units.Recompute(s);
        host.m_context.SetUmrechnung(&units);
        host.nOptions = opt::kLageRegler | opt::kReglerExtended;
        host.nLevel = 4;
    }
    // The set as if the drive had sent it.
    void Receive(const SReglerSet& s) {
        page.SetEdited(s);
        page.TakeOver(false);
    }
    // Edits typed into, every other control as shown.
    bool Take(std::map<EReglerControl, std::string> edits, SReglerRefusal* refusal = nullptr) {
        SReglerControls c;
        c.edits = std::move(edits);
        SReglerRefusal r;
        const bool ok = page.TakeControls(c, r);
        if (refusal) *refusal = r;
        return ok;
    }
};

TEST(ReglerConversions, GainsAndQuickStopOption) {
    EXPECT_EQ(KpText(1920), "15.00");
    EXPECT_EQ(KlText(3277), "0.200");

    // The first form carries the speed gain in whole steps: 1000 goes as 7, comes back 896.
    SReglerSet s;
    s[kReglerKP] = 1000;
    CIntelHex rec;
    ASSERT_TRUE(EncodeReglerBlock(rec, cmd::kRegler3, 0, s));
    EXPECT_EQ(HexOf(rec).substr(0, 8), "00000007");
    ASSERT_TRUE(DecodeReglerBlock(rec, cmd::kRegler3, s));
    EXPECT_EQ(s[kReglerKP], 896);

    const struct {
        int32_t option;
        uint32_t index, halten; // in the file
        int combo;
        bool stromlos; // "Stromlos im Stillstand"
    } cases[] = {
        {5, 1, 1, 1, false}, // "BremsRampe" holding
        {1, 1, 0, 1, true},  {0, 0, 0, 0, true}, {8, 4, 1, 4, false}, {4, 4, 0, 4, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        uint32_t index = 99, halten = 99;
        StoppOptionToFile(c.option, index, halten);
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(halten, c.halten);
        EXPECT_EQ(StoppOptionFromFile(c.index, c.halten), c.option);
        const SStoppOption shown = ShowStoppOption(c.option);
        EXPECT_EQ(shown.nIndex, c.combo);
        EXPECT_EQ(shown.bStromlos, c.stromlos);
        EXPECT_EQ(TakeStoppOption(c.combo, c.stromlos, -1), c.option);
    }
    // "Stromlos" never holds, whatever the file or the box say.
    EXPECT_EQ(StoppOptionFromFile(0, 1), 0);
    EXPECT_EQ(TakeStoppOption(0, false, -1), 0);
    // An option past the list shows as "MaxMoment"; a combo without a choice keeps the value.
    EXPECT_EQ(ShowStoppOption(12).nIndex, 3);
    EXPECT_EQ(TakeStoppOption(-1, true, 7), 7);
}

TEST_F(PageReglerTest, TypedGainsAreRoundedIntoTheirFixedPointForms) {
    Receive(Sample());
    ASSERT_TRUE(Take({{C::KP, "15.00"}, {C::KL, "0.200"}}));
    EXPECT_EQ(page.Edited()[kReglerKP], 1920);
    EXPECT_EQ(page.Edited()[kReglerKL], 3277); // 3276.8
    // A position gain at or below the minimum becomes the minimum.
    ASSERT_TRUE(Take({{C::KL, "0"}}));
    EXPECT_EQ(page.Edited()[kReglerKL], 1);
}

TEST_F(PageReglerTest, BlocksOfTheThreeCodesBothWays) {
    const std::string tail = "2328"
                             "0FA0"
                             "00000320"
                             "0BB8"
                             "07D0"
                             "0032"
                             "1000"
                             "03E8";
    const std::string ext = "0000C350"
                            "0000EA60"
                            "000186A0"
                            "0006"
                            "0001";
    const struct {
        uint16_t code;
        uint32_t options;
        std::string hex;
    } cases[] = {
        {cmd::kReglerE, 0, "10000800" + tail},
        {cmd::kReglerE, opt::kReglerExtended, "10000800" + tail + ext},
        {cmd::kReglerD, 0, "00000800" + tail},
        {cmd::kReglerD, opt::kReglerExtended, "00000800" + tail + ext},
        {cmd::kRegler3, 0, "00000010" + tail}, // 2048 / 128
        {cmd::kRegler3, opt::kReglerExtended, "00000010" + tail + ext},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " " << c.options);
        CIntelHex rec;
        ASSERT_TRUE(EncodeReglerBlock(rec, c.code, c.options, Sample()));
        EXPECT_EQ(HexOf(rec), c.hex);
        SReglerSet back;
        ASSERT_TRUE(DecodeReglerBlock(rec, c.code, back));
        SReglerSet expected = Sample(0);
        if (c.code != cmd::kReglerE) expected[kReglerKL] = 0;
        if (!(c.options & opt::kReglerExtended)) {
            // The short block: no ramps, "SchnellstopRampe" for both reactions.
            expected[kReglerRampePositiv] = expected[kReglerRampeNegativ] = 0;
            expected[kReglerRampeStopp] = 0;
            expected[kReglerStoppOption] = expected[kReglerStoerung] = 2;
        }
        EXPECT_EQ(back, expected);
    }
}

TEST_F(PageReglerTest, ReplyFillsBothCopiesAndOneOfAnotherLengthIsIgnored) {
    CIntelHex rec;
    EncodeReglerBlock(rec, cmd::kReglerE, opt::kReglerExtended, Sample());
    drive->m_aReplies[cmd::kReglerE].assign(rec.Data(), rec.Data() + rec.GetCount());
    ASSERT_TRUE(host.m_conn.ReadBlock(&page, cmd::kReglerE));
    EXPECT_EQ(page.Active(), Sample(kReglerEmpfangen | kReglerLage | kReglerErweitert));
    EXPECT_EQ(page.Edited(), page.Active());

    // 22 bytes where the drive announced 38, 23 bytes, nothing at all: the set stays.
    for (size_t n : {size_t(22), size_t(23), size_t(0)}) {
        drive->m_aReplies[cmd::kReglerE].resize(n);
        EXPECT_FALSE(host.m_conn.ReadBlock(&page, cmd::kReglerE)) << n;
        EXPECT_EQ(page.Active(), Sample(kReglerEmpfangen | kReglerLage | kReglerErweitert));
    }
}

TEST_F(PageReglerTest, SignalSelectionReplies) {
    host.nOptions |= opt::kSignalSelection;
    const auto reply = [&](std::vector<uint8_t> data) {
        CIntelHex rec;
        rec.InitCode(cmd::kController);
        rec.AddBytes(data.data(), int(data.size()));
        return page.ExchangeRecord(rec);
    };
    ASSERT_EQ(reply(Hex("0102"
                        "0101"
                        "0102"
                        "0103")),
              cmd::kController);
    EXPECT_EQ(page.SignalActive(), 0x0102);
    EXPECT_EQ(page.SignalSelected(), 0x0102);
    EXPECT_EQ(page.SignalCodes(), (std::vector<uint16_t>{0x0101, 0x0102, 0x0103}));
    // Without data: accepted, nothing changes; an odd number of bytes is no reply.
    EXPECT_EQ(reply({}), cmd::kController);
    EXPECT_EQ(reply(Hex("010101")), 0u);
    EXPECT_EQ(page.SignalCodes().size(), 3u);
    // One word: the drive's own signal and an empty list.
    ASSERT_EQ(reply(Hex("0042")), cmd::kController);
    EXPECT_EQ(page.SignalActive(), 0x0042);
    EXPECT_TRUE(page.SignalCodes().empty());

    // Read back from the combo: an entry, or a code typed in hexadecimal.
    ASSERT_EQ(reply(Hex("0101"
                        "0101"
                        "0102"
                        "0103")),
              cmd::kController);
    const struct {
        int index;
        const char* text;
        uint16_t selected;
    } cases[] = {
        {2, "uq", 0x0103},      {-1, "0201", 0x0201}, // not an entry: the code itself
        {-1, " 8002", 0x0103},                        // 0x8002 & 0x7FFF is entry 2
        {-1, "0001", 0x0102},   // a code below the number of entries names that entry
        {-1, "kaputt", 0x0101}, // neither: the selection stays
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SReglerControls controls;
        controls.nSignal = c.index;
        controls.strSignal = c.text;
        SReglerRefusal refusal;
        EXPECT_TRUE(page.TakeControls(controls, refusal));
        EXPECT_EQ(page.SignalSelected(), c.selected);
        ASSERT_EQ(reply(Hex("0101"
                            "0101"
                            "0102"
                            "0103")),
                  cmd::kController);
    }
}

TEST_F(PageReglerTest, RefusedNumbersLeaveTheSetAsItWas) {
    Receive(Sample());
    const struct {
        std::map<EReglerControl, std::string> edits;
        EReglerControl refused;
        const char* message;
    } cases[] = {
        {{{C::KP, "150"}}, C::KP, "Geben Sie bitte eine Zahl zwischen 0.25 und 100 ein."},
        {{{C::TA, "200"}}, C::TA, "Geben Sie bitte eine ganze Zahl zwischen 300 und 10000 ein."},
        {{{C::TN, "8,5"}}, C::TN, "Geben Sie bitte eine ganze Zahl ein."},
        {{{C::MaxDrehzahl, "7000"}},
         C::MaxDrehzahl,
         "Geben Sie bitte eine Zahl zwischen 0 und 6000 ein."},
        // The first good value is not taken when a later one is refused.
        {{{C::KP, "20"}, {C::RampeStopp, "300000"}},
         C::RampeStopp,
         "Geben Sie bitte eine Zahl zwischen 0 und 250000 ein."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        SReglerRefusal refusal;
        EXPECT_FALSE(Take(c.edits, &refusal));
        EXPECT_EQ(refusal.eControl, c.refused);
        EXPECT_EQ(refusal.strText, c.message);
        EXPECT_EQ(page.Edited(), Sample());
    }
}

TEST_F(PageReglerTest, LimitTablesOfTheKindInUseAndTheirResetOnLogout) {
    host.nOptions |= opt::kLimitTables;
    Receive(Sample());
    // Minimum: KP 1.00; maximum: KP 50.00, speed 4000; a table without ramps.
    SReglerSet lo, hi;
    lo[kReglerKL] = 10, lo[kReglerKP] = 128, lo[kReglerTa] = 400;
    hi = Sample(0);
    hi[kReglerKP] = 6400, hi[kReglerMaxDrehzahl] = 4000;
    for (auto [code, table] : {std::pair{cmd::kLimitMin, lo}, std::pair{cmd::kLimitMax, hi}}) {
        CIntelHex rec;
        rec.AddWord(cmd::kReglerE);
        EncodeReglerBlock(rec, cmd::kReglerE, 0, table);
        drive->m_aReplies[code].assign(rec.Data(), rec.Data() + rec.GetCount());
    }
    page.Notify(4);
    ASSERT_TRUE(page.Notify(4 + CPageSvx::kReadFirst));
    EXPECT_EQ(drive->Count(cmd::kLimitMin), 1);
    EXPECT_EQ(page.Maximum()[kReglerKP], 6400);
    EXPECT_EQ(page.Minimum()[kReglerKL], 10);
    // Ramp limits the table does not carry stay the built-in ones.
    EXPECT_EQ(page.Maximum()[kReglerRampeStopp], 250000);
    SReglerRefusal refusal;
    EXPECT_FALSE(Take({{C::KP, "60"}}, &refusal));
    EXPECT_EQ(refusal.strText, "Geben Sie bitte eine Zahl zwischen 1 und 50 ein.");

    page.Notify(0);
    EXPECT_EQ(page.Maximum()[kReglerKP], 12800);
    EXPECT_EQ(page.Minimum()[kReglerKL], 1);
}

TEST_F(PageReglerTest, OptionsAreOfferedByLevelAndCopyFromTheActiveSet) {
    const struct {
        int level;
        uint32_t options;
        bool offered;
    } offers[] = {{0, 0, true},
                  {3, opt::kReglerTables, false},
                  {4, 0, false},
                  {4, opt::kReglerTables, true},
                  {5, opt::kReglerTables, true}};
    for (const auto& o : offers) {
        host.nLevel = o.level;
        host.nOptions = o.options;
        EXPECT_EQ(page.CanOptions(0), o.offered ? 1 : 0) << o.level;
    }

    host.nLevel = 0;
    Receive(Sample());
    SReglerSet edited = Sample();
    edited[kReglerKL] = 5000, edited[kReglerRampePositiv] = 1, edited[kReglerStoerung] = 3;
    page.SetEdited(edited);
    // Without the position controller its gain goes into the limits of that kind: 0.
    host.m_ui.m_reglerAnswers.push_back({false, true});
    ASSERT_EQ(page.CanOptions(1), 1);
    EXPECT_EQ(page.Edited()[kReglerKL], 0);
    EXPECT_EQ(page.Edited()[kReglerFlags], kReglerErweitert);
    EXPECT_EQ(page.Edited()[kReglerRampePositiv], 1); // untouched: its flag did not change
    // Back on: the gain of the active set. Without extended data the ramps are 0, option and
    // reaction come from the active set.
    host.m_ui.m_reglerAnswers.push_back({true, false});
    ASSERT_EQ(page.CanOptions(1), 1);
    EXPECT_EQ(page.Edited()[kReglerKL], 4096);
    EXPECT_EQ(page.Edited()[kReglerRampePositiv], 0);
    EXPECT_EQ(page.Edited()[kReglerStoerung], 1);
    EXPECT_EQ(host.m_ui.m_reglerOffered.back(), (std::array<bool, 3>{false, true, true}));

    // Online "Max. Rampenwerte" follows the drive, whatever the box says.
    host.nLevel = 4;
    host.nOptions = opt::kReglerTables | opt::kLageRegler;
    host.m_ui.m_reglerAnswers.push_back({true, true});
    ASSERT_EQ(page.CanOptions(1), 1);
    EXPECT_FALSE(page.Edited().Has(kReglerErweitert));
    EXPECT_FALSE(host.m_ui.m_reglerOffered.back()[2]);
}

// ---- File sections ------------------------------------------------------------------------

struct PageReglerFile : PageReglerTest {
    void SetUp() override {
        PageReglerTest::SetUp();
        dir = fs::temp_directory_path() /
              ("regler-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        path = (dir / "antrieb.mkd").string();
        config.SetHost(&host);
        config.SetPages({&page});
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string FileText() const {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return Cp1252ToUtf8(ss.str());
    }
    void WriteFile(const std::string& utf8) const {
        std::ofstream out(path, std::ios::binary);
        out << Utf8ToCp1252(utf8);
    }

    fs::path dir;
    std::string path;
    CConfig config;
};

TEST_F(PageReglerFile, ThreeVariantsRoundTrip) {
    const struct {
        const char* what;
        uint32_t options;
        int32_t flags;
        std::vector<std::string> lines;  // in the file
        std::vector<std::string> absent; // not in the file
    } cases[] = {
        {"speed controller only",
         0,
         0,
         {"[Regler]\r\nKp=16.000\r\nTn=9000\r\nTv=4000\r\nTa=800\r\nMaximaldrehzahl=3000\r\n"
          "Maximalmoment=2000\r\nPositionierfenster=50\r\nSchleppfehlerfenster=4096\r\n"
          "Lageregelungsendezeit=1000\r\n"},
         {"LageRegler", "DrehzahlRegler"}},
        {"position controller",
         opt::kLageRegler,
         kReglerLage,
         {"[LageRegler]\r\nKp=0.250\r\nPositionierfenster=50\r\nLageregelungsendezeit=1000\r\n",
          "[DrehzahlRegler]\r\nKp=16.00\r\nTn=9000\r\nTv=4000\r\nTa=800\r\n"
          "Maximaldrehzahl=3000\r\nMaximalmoment=2000\r\nSchleppfehlerfenster=4096\r\n["},
         {"[Regler]", "MaximalRampen", "Schnellstop"}},
        {"position controller and extended data",
         opt::kLageRegler | opt::kReglerExtended,
         kReglerLage | kReglerErweitert,
         {"Schleppfehlerfenster=4096\r\nMaximalRampen=50000,60000\r\n"
          "Schnellstop=100000,SchnellstopRampe,Halten\r\nStoerung=BremsRampe\r\n"},
         {"[Regler]"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(path);
        host.nLevel = 0;
        host.nOptions = c.options;
        SReglerSet s = Sample(c.flags);
        if (!(c.flags & kReglerLage)) s[kReglerKL] = 0;
        if (!(c.flags & kReglerErweitert)) {
            s[kReglerRampePositiv] = s[kReglerRampeNegativ] = s[kReglerRampeStopp] = 0;
            s[kReglerStoppOption] = 3, s[kReglerStoerung] = 2;
        }
        Receive(s);
        ASSERT_TRUE(config.Save(path));
        const std::string text = FileText() + "[";
        for (const std::string& line : c.lines)
            EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
        for (const std::string& key : c.absent)
            EXPECT_EQ(text.find(key), std::string::npos) << key;

        // Into a page offline: the file decides the variant and the drive's option bits.
        CTestHost other;
        CPageRegler loaded;
        other.Attach(loaded);
        other.nOptions = ~c.options & (opt::kLageRegler | opt::kReglerExtended);
        CConfig load;
        load.SetHost(&other);
        load.SetPages({&loaded});
        ASSERT_TRUE(load.Load(path));
        EXPECT_EQ(loaded.Active(), s);
        EXPECT_EQ(other.nOptions, c.options);
    }
}

TEST_F(PageReglerFile, LoadedValuesAreClampedAndSentAboveLevel3) {
    host.nOptions = opt::kLageRegler | opt::kReglerExtended;
    WriteFile("[LageRegler]\r\nKp=9.000\r\n"
              "[DrehzahlRegler]\r\nKp=200.00\r\nTa=100\r\nMaximalRampen=300000,5\r\n"
              "Schnellstop=7,Stromlos,Halten\r\n");
    ASSERT_TRUE(config.Load(path));
    const SReglerSet& s = page.Active();
    EXPECT_EQ(s[kReglerKL], 32767); // 9.0 is past the built-in 1.99994
    EXPECT_EQ(s[kReglerKP], 12800);
    EXPECT_EQ(s[kReglerTa], 300);
    EXPECT_EQ(s[kReglerRampePositiv], 250000);
    EXPECT_EQ(s[kReglerRampeNegativ], 5);
    EXPECT_EQ(s[kReglerStoppOption], 0); // "Stromlos" holds nothing
    EXPECT_EQ(s[kReglerFlags], kReglerLage | kReglerErweitert);
    // Level 4: the loaded set went to the drive in the record of the position controller.
    ASSERT_EQ(drive->m_aWritten[cmd::kReglerE].size(), size_t(kReglerBlockSizeErweitert));
    CIntelHex rec;
    rec.AddBytes(drive->m_aWritten[cmd::kReglerE].data(), kReglerBlockSizeErweitert);
    SReglerSet sent;
    ASSERT_TRUE(DecodeReglerBlock(rec, cmd::kReglerE, sent));
    sent[kReglerFlags] = s[kReglerFlags];
    EXPECT_EQ(sent, s);
    EXPECT_TRUE(host.m_bModified);

    // Level 3: the sections are not taken, nothing is sent.
    drive->m_aWritten.clear();
    host.nLevel = 3;
    WriteFile("[LageRegler]\r\nKp=0.500\r\n");
    ASSERT_TRUE(config.Load(path));
    EXPECT_EQ(page.Active()[kReglerKL], 32767);
    EXPECT_TRUE(drive->m_aWritten.empty());
}

} // namespace
