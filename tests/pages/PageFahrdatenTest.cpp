// The motion records page against a drive that keeps what it is sent: the three forms of a
// record, the record change with its question, reading and writing with the limit records,
// start, stop and single step with their conditions, and the file section "Fahrdaten".
#include "support/PageFixture.h"

#include "config/Config.h"
#include "drivelink/Protocol.h"
#include "pages/PageFahrdaten.h"
#include "pages/PageSystem.h"
#include "platform/Encoding.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using svx::opt::kAnalogInput;
using svx::opt::kIoBusModules;
using svx::opt::kLimitTables;
using svx::opt::kRecords;

using Bytes = std::vector<uint8_t>;

// Every value different, so a field in the wrong place shows.
SFahrdatensatz Sample() {
    SFahrdatensatz r;
    r[kFdSollwert] = 0x01020304;
    r[kFdWartezeit] = 0x0A0B0C0D;
    r[kFdMoment] = 0x1112;
    r[kFdDrehzahl] = 0x2122;
    r[kFdFolgesatz] = -3;
    r[kFdReglerart] = kArtRelativePosition;
    r[kFdRichtung] = 1;
    r[kFdBremse] = 1;
    r[kFdVerzoegerung] = 0x31323334;
    r[kFdBeschleunigung] = 0x41424344;
    r[kFdBRampe] = 2;
    r[kFdVRampe] = 1;
    r[kFdDrehzahlQuelle] = 2;
    r[kFdMomentQuelle] = 3;
    return r;
}

const Bytes kSampleWire = {0x21, 0x22, 0x11, 0x12, 0x01, 0x02, 0x03, 0x04, 0x41,
                           0x42, 0x43, 0x44, 0x31, 0x32, 0x33, 0x34, 0x02, 0x01,
                           0x01, 0x04, 0xFD, 0x0A, 0x0B, 0x0C, 0x0D, 0x01};

Bytes Data(const CIntelHex& rec) {
    return {rec.Data(), rec.Data() + rec.GetCount()};
}

Bytes Plus(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(Fahrdatensatz, WireFormByLengthAndOptions) {
    const struct {
        int length;
        uint32_t options;
        Bytes tail; // after the 26 bytes every record has
    } cases[] = {
        {26, 0, {}},
        {26, kIoBusModules, {}}, // no room for the sources
        {28, kIoBusModules, {2, 3}},
        {28, kAnalogInput, {2, 3}},
        {28, 0, {0, 0}},
        {30, kAnalogInput, {2, 3, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + "/" + std::to_string(c.options));
        CIntelHex rec;
        ASSERT_TRUE(EncodeFahrdatensatz(rec, Sample(), c.length, c.options));
        EXPECT_EQ(Data(rec), Plus(kSampleWire, c.tail));
    }
    // Read back: the sources only when the block has room for them.
    for (const Bytes& wire : {kSampleWire, Plus(kSampleWire, {2, 3})}) {
        CIntelHex rec;
        rec.AddBytes(wire.data(), int(wire.size()));
        SFahrdatensatz r;
        ASSERT_TRUE(DecodeFahrdatensatz(rec, r));
        SFahrdatensatz expected = Sample();
        if (wire.size() == 26) expected[kFdDrehzahlQuelle] = expected[kFdMomentQuelle] = 0;
        EXPECT_EQ(r, expected);
        EXPECT_EQ(rec.GetCount(), 0);
    }
    CIntelHex shortBlock;
    shortBlock.AddBytes(kSampleWire.data(), 25);
    SFahrdatensatz untouched = Sample();
    EXPECT_FALSE(DecodeFahrdatensatz(shortBlock, untouched));
    EXPECT_EQ(untouched, Sample());
}

// --- The page against a drive ------------------------------------------------------------

struct PageFahrdaten : ::testing::Test {
    PageFahrdaten() {
        drive = new CTestDrive;
        host.m_conn.SetPort(std::unique_ptr<CBusPort>(drive));
        host.m_conn.SetPage(ESvxPage::Fahrdaten, &page);
        host.Attach(page);
        host.nLevel = 3;
        host.nOptions = kRecords;
    }
    // The reply of a motion record read: record n's bytes, 26 or 28 of them.
    void DriveHolds(int n, const SFahrdatensatz& r, int length) {
        CIntelHex rec;
        EncodeFahrdatensatz(rec, r, length, length >= 28 ? kIoBusModules : 0);
        drive->m_aReplies[uint16_t(0x100 + n)] = Data(rec);
    }
    CTestHost host;
    CTestDrive* drive;
    CPageFahrdaten page;
};

TEST_F(PageFahrdaten, RecordChangeAsksAboutAnEditedRecord) {
    const struct {
        int answer;
        int current;  // where the page is afterwards
        bool kept;    // record 5 holds the edit
        bool written; // and the drive got it
    } cases[] = {
        {CUiHost::kSaveYes, 6, true, true},
        {CUiHost::kSaveNo, 6, false, false},
        {CUiHost::kSaveCancel, 5, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        page.OnInitPage(5);
        drive->m_aWritten.clear();
        page.Buffer()[kFdDrehzahl] = 1234;
        host.m_ui.m_nSaveAnswer = c.answer;
        const int prompts = host.m_ui.m_nPrompts;
        EXPECT_EQ(page.SelectRecord(6), c.answer != CUiHost::kSaveCancel);
        EXPECT_EQ(host.m_ui.m_nPrompts, prompts + 1);
        EXPECT_EQ(page.Current(), c.current);
        EXPECT_EQ(page.Record(5)[kFdDrehzahl] == 1234, c.kept);
        EXPECT_EQ(drive->m_aWritten.count(0x105) == 1, c.written);
        EXPECT_EQ(host.nStartRecord, c.current); // "Star&t #%d" names the record shown
        page.SetRecord(5, {});
    }
    // Nothing edited: nothing asked.
    page.OnInitPage(5);
    const int prompts = host.m_ui.m_nPrompts;
    EXPECT_TRUE(page.SelectRecord(6));
    EXPECT_EQ(host.m_ui.m_nPrompts, prompts);
}

TEST_F(PageFahrdaten, RecordNumberTypedAndStepped) {
    EXPECT_TRUE(page.OnNummerText("150"));
    EXPECT_EQ(page.Current(), 99);
    EXPECT_FALSE(page.Step(+1)); // no record after 99
    EXPECT_FALSE(page.OnNummerText("abc"));
    EXPECT_FALSE(page.OnNummerText(""));
    EXPECT_EQ(page.Current(), 99);
    EXPECT_TRUE(page.Step(-1));
    EXPECT_EQ(page.Current(), 98);
    EXPECT_TRUE(page.OnNummerText("-4"));
    EXPECT_EQ(page.Current(), 0);
}

TEST_F(PageFahrdaten, SelectedRecordIsBroughtIntoShape) {
    SFahrdatensatz zero;
    zero[kFdReglerart] = kArtAbsolutePosition;
    zero[kFdRichtung] = 1;
    SFahrdatensatz modulo;
    modulo[kFdReglerart] = kArtModuloPosition;
    modulo[kFdSollwert] = 100;
    modulo[kFdDrehzahl] = 9000; // beyond the maximum of 6000
    page.SetRecord(3, zero);
    page.SetRecord(4, modulo);

    page.OnInitPage(3);
    EXPECT_EQ(page.Buffer()[kFdRichtung], 0); // position 0 has no direction
    page.OnInitPage(4);
    EXPECT_EQ(page.Buffer()[kFdReglerart], kArtAbsolutePosition); // no modulo axis
    EXPECT_EQ(page.Buffer()[kFdDrehzahl], 6000);

    // On a modulo axis the mode stays.
    CPageSystem system;
    host.Attach(system);
    host.m_context.SetPage(ESvxPage::System, &system);
    SSystemSettings s;
    s[kAchse] = 2;
    system.SetEdited(s);
    page.OnInitPage(4);
    EXPECT_EQ(page.Buffer()[kFdReglerart], kArtModuloPosition);

    // Taken over, a position record of 0 with "Negativ" is stored as "Positiv".
    page.OnInitPage(3);
    page.Buffer()[kFdRichtung] = 1;
    host.nLevel = 0;
    EXPECT_TRUE(page.UpdateDrive(1, -1));
    EXPECT_EQ(page.Record(3)[kFdRichtung], 0);
}

TEST_F(PageFahrdaten, RefreshReadsLimitsAndRecordsAndWritesInTheLengthRead) {
    host.nOptions = kRecords | kLimitTables | kIoBusModules;
    SFahrdatensatz max;
    max[kFdDrehzahl] = 4000;
    max[kFdMoment] = 2000;
    for (uint16_t code : {uint16_t(0x19), uint16_t(0x1B)}) {
        CIntelHex rec;
        rec.AddWord(0x0100);
        EncodeFahrdatensatz(rec, code == 0x1B ? max : SFahrdatensatz{}, 26, 0);
        drive->m_aReplies[code] = Data(rec);
    }
    for (int n = 0; n < 100; ++n) {
        SFahrdatensatz r = Sample();
        r[kFdSollwert] = n;
        DriveHolds(n, r, 28);
    }
    ASSERT_TRUE(page.Notify(3 + 0x200));
    ASSERT_TRUE(page.Notify(3 + 0x100));
    EXPECT_EQ(page.Maximum()[kFdDrehzahl], 4000);
    EXPECT_EQ(page.Maximum()[kFdMoment], 2000);
    EXPECT_EQ(drive->Count(0x163), 1);
    EXPECT_EQ(page.Record(42)[kFdSollwert], 42);
    EXPECT_EQ(page.Record(42)[kFdMomentQuelle], 3);
    EXPECT_EQ(page.RecordLength(), 28);
    // Both limit requests named the motion record block.
    EXPECT_NE(drive->m_asRequests[0].find(":02001900"), std::string::npos);

    // Written back: 28 bytes, the sources with the option, zeros without it.
    ASSERT_TRUE(page.WriteRecords(7));
    ASSERT_EQ(drive->m_aWritten[0x107].size(), 28u);
    EXPECT_EQ(drive->m_aWritten[0x107][7], 7); // the target, low byte
    EXPECT_EQ(drive->m_aWritten[0x107][26], 2);
    EXPECT_EQ(drive->m_aWritten[0x107][27], 3);
    host.nOptions = kRecords;
    ASSERT_TRUE(page.WriteRecords(7));
    EXPECT_EQ(drive->m_aWritten[0x107].size(), 28u);
    EXPECT_EQ(drive->m_aWritten[0x107][26], 0);
    EXPECT_EQ(drive->m_aWritten[0x107][27], 0);

    // Logging out resets the limits; a link without the position controller: 16-bit ramps.
    page.Notify(0);
    EXPECT_EQ(page.Maximum()[kFdDrehzahl], 6000);
    EXPECT_EQ(page.Maximum()[kFdBeschleunigung], 65535);
}

TEST_F(PageFahrdaten, LostDriveEndsTheReadAtOnce) {
    for (int n = 0; n < 100; ++n)
        DriveHolds(n, Sample(), 26);
    drive->m_anSilent[0x105] = true;
    EXPECT_FALSE(page.Notify(3 + 0x100));
    EXPECT_EQ(drive->Count(0x105), 3); // three attempts
    EXPECT_EQ(drive->Count(0x106), 0);
    EXPECT_EQ(page.Record(4)[kFdWartezeit], Sample()[kFdWartezeit]); // what was read stays
    EXPECT_EQ(page.Record(5), SFahrdatensatz{});
}

TEST_F(PageFahrdaten, StartStopAndSingleStepByTheirConditions) {
    const struct {
        const char* what;
        uint32_t options, hardware;
        int level;
        bool start; // else stop
        Bytes sent; // request data; empty with `none`
        bool none;  // nothing goes out, the error box says so
    } cases[] = {
        {"start with the record codes", kRecords, 0, 2, true, {9}, false},
        {"start with sV-Download", 0, 0x80, 2, true, {9}, false},
        {"start without either", 0, 0, 3, true, {}, true},
        {"start below level 2", kRecords, 0, 1, true, {}, true},
        {"stop at level 1", kRecords, 0, 1, false, {}, false},
        {"stop without either", 0, 0, 3, false, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host.nOptions = c.options;
        host.nHardware = c.hardware;
        host.nLevel = c.level;
        page.OnInitPage(9);
        drive->m_asRequests.clear();
        host.m_ui.m_asMessages.clear();
        const int polls = host.nPollsNow;
        const bool ok = c.start ? page.OnStart() : page.OnStop();
        const uint16_t code = c.start ? 0x1002 : 0x1004;
        EXPECT_EQ(ok, !c.none);
        EXPECT_EQ(drive->Count(code), c.none ? 0 : 1);
        if (!c.none) {
            EXPECT_EQ(drive->m_aWritten[code], c.sent);
            EXPECT_EQ(host.nPollsNow, polls + 1); // the status follows at once
            EXPECT_TRUE(host.m_ui.m_asMessages.empty());
        } else {
            EXPECT_EQ(host.m_ui.m_asMessages, std::vector<std::string>{"Fehler aufgetreten."});
            EXPECT_EQ(host.m_ui.m_icons.back(), EMsgIcon::Stop);
        }
        drive->m_aWritten.clear();
    }

    host.nOptions = kRecords;
    host.nLevel = 2;
    EXPECT_TRUE(page.OnEinzelschritt(true));
    EXPECT_EQ(drive->m_aWritten[0x1008], Bytes{1});
    EXPECT_TRUE(page.SingleStep());

    // Opened, the check box shows the drive's single-step bit as the status poll brought it.
    for (const auto& [state, level, on] :
         {std::tuple{0x2000u, 2, true}, {0x0004u, 2, false}, {0x2000u, 0, false}}) {
        host.nDriveState = state;
        host.nLevel = level;
        page.OnShowPage();
        EXPECT_EQ(page.SingleStep(), on) << state << " " << level;
    }
}

TEST_F(PageFahrdaten, ActualPositionBecomesTheTarget) {
    host.nFeatures = 0x13B; // status block 0x1000
    Bytes status(34, 0);
    const int32_t position = -5000;
    for (int i = 0; i < 4; ++i)
        status[size_t(11 + i)] = uint8_t(uint32_t(position) >> (24 - 8 * i));
    drive->m_aReplies[0x1000] = status;
    page.OnInitPage(2);
    page.Buffer()[kFdReglerart] = kArtAbsolutePosition;
    EXPECT_TRUE(page.CanTakeIstposition());
    ASSERT_TRUE(page.OnIstposition());
    EXPECT_EQ(page.Buffer()[kFdSollwert], 5000);
    EXPECT_EQ(page.Buffer()[kFdRichtung], 1);
    host.nLevel = 2;
    EXPECT_FALSE(page.CanTakeIstposition());
}

TEST_F(PageFahrdaten, OneRecordClipboard) {
    page.OnInitPage(1);
    page.Buffer() = Sample();
    EXPECT_EQ(page.CanPaste(0), 0); // nothing copied yet
    EXPECT_EQ(page.CanCopy(1), 1);
    page.OnInitPage(2);
    host.nLevel = 2;
    EXPECT_EQ(page.CanPaste(1), 0); // refused at levels 1 and 2
    host.nLevel = 3;
    EXPECT_EQ(page.CanPaste(0), 1);
    EXPECT_EQ(page.CanPaste(1), 1);
    EXPECT_EQ(page.Buffer(), Sample());
}

TEST_F(PageFahrdaten, ControlsTakeRangesAndShownForms) {
    host.nLevel = 0;
    SFahrdatensatz r;
    r[kFdReglerart] = kArtGeschwindigkeit;
    r[kFdSollwert] = 2500;
    r[kFdDrehzahl] = 1000;
    r[kFdBRampe] = 1; // "Sin" from a file: shown as "linear"
    page.SetRecord(0, r);
    page.OnInitPage(0);
    SFahrdatenControls c = page.Controls();
    EXPECT_EQ(c.strPosition, "2500");
    EXPECT_EQ(page.PositionLabel(), "Zeit/ms");
    EXPECT_EQ(c.nBRampe, 0);

    SFahrdatenRefusal refusal;
    c.strFolgesatz = "100";
    EXPECT_FALSE(page.TakeControls(c, refusal));
    EXPECT_EQ(refusal.eControl, EFahrdatenControl::Folgesatz);
    EXPECT_EQ(refusal.strText, "Geben Sie bitte eine ganze Zahl zwischen -99 und 99 ein.");
    c.strFolgesatz = "-99";
    c.nVRampe = 1;
    ASSERT_TRUE(page.TakeControls(c, refusal));
    EXPECT_EQ(page.Buffer()[kFdBRampe], 0);      // taken: "linear"
    EXPECT_EQ(page.Buffer()[kFdVRampe], 2);      // "sin quadrat"
    EXPECT_EQ(page.Buffer()[kFdDrehzahl], 1000); // its text unchanged: not converted

    // A position mode: the target as a position in the user's units (here increments).
    c.nReglerart = kArtAbsolutePosition;
    ASSERT_TRUE(page.TakeControls(c, refusal));
    EXPECT_EQ(page.PositionLabel(), "Position");
    c = page.Controls();
    c.strPosition = "4096.4";
    ASSERT_TRUE(page.TakeControls(c, refusal));
    EXPECT_EQ(page.Buffer()[kFdSollwert], 4096);
}

// --- The file section ----------------------------------------------------------------------

struct PageFahrdatenFile : PageFahrdaten {
    PageFahrdatenFile() {
        dir = fs::temp_directory_path() /
              ("fahrdaten-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        path = (dir / "antrieb.mkd").string();
        config.SetHost(&host);
        config.SetPages({&page});
    }
    ~PageFahrdatenFile() override { fs::remove_all(dir); }
    std::string FileText() const {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    void WriteFile(const std::string& text) const {
        std::ofstream out(path, std::ios::binary);
        out << svx::Utf8ToCp1252(text);
    }
    fs::path dir;
    std::string path;
    CConfig config;
};

constexpr const char* kDefaultLine =
    "Schleppfehler,Positiv,0,1000,500,1000,Linear,1000,Linear,0,0,Nein,0,0";

TEST_F(PageFahrdatenFile, SavesOneLinePerRecord) {
    SFahrdatensatz r = Sample();
    r[kFdVRampe] = 2;
    page.SetRecord(1, r);
    ASSERT_TRUE(config.Save(path));
    const std::string text = FileText();
    EXPECT_NE(text.find("[Fahrdaten]\r\n0=Schleppfehler,Positiv,0,0,0,0,Linear,0,Linear,0,0,Nein,"
                        "0,0\r\n1=RelativePosition,Negativ,16909060,8482,4370,1094861636,"
                        "SinQuadrat,825373492,SinQuadrat,168496141,-3,Ja,2,3\r\n2="),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\r\n99=Schleppfehler,"), std::string::npos);
    EXPECT_EQ(text.find("\r\n100="), std::string::npos);
}

TEST_F(PageFahrdatenFile, LoadsWithDefaultsAndWritesWhatTheLevelAllows) {
    WriteFile("[Fahrdaten]\r\n"
              "0=RelativePosition,Negativ,4096,1500,300,2000,Sin,3000,SinQuadrat,10,5,Ja,1,2\r\n"
              "1=Quatsch,Rückwärts,7\r\n" // names not in the lists, values left out
              "2=Drehzahl\r\n"
              "9=Tippen,Positiv,1,2,3,4,Linear,5,Linear,6,7,Nein,0,0\r\n");
    host.nLevel = 4;
    ASSERT_TRUE(config.Load(path));
    EXPECT_EQ(page.Record(0)[kFdReglerart], kArtRelativePosition);
    EXPECT_EQ(page.Record(0)[kFdBRampe], 1); // "Sin" is kept as it is
    EXPECT_EQ(page.Record(0)[kFdVRampe], 2);
    EXPECT_EQ(page.Record(0)[kFdFolgesatz], 5);
    EXPECT_EQ(page.Record(0)[kFdMomentQuelle], 2);
    EXPECT_EQ(page.Record(1)[kFdReglerart], kArtSchleppfehler);
    EXPECT_EQ(page.Record(1)[kFdRichtung], 0);
    EXPECT_EQ(page.Record(1)[kFdSollwert], 7);
    EXPECT_EQ(page.Record(1)[kFdDrehzahl], 1000);
    EXPECT_EQ(page.Record(9)[kFdReglerart], kArtTippen);
    // Records without a key take the defaults and are written like the others.
    EXPECT_EQ(drive->Count(0x163), 1);
    ASSERT_TRUE(config.Save(path));
    EXPECT_NE(FileText().find(std::string("\r\n10=") + kDefaultLine + "\r\n"), std::string::npos);
    EXPECT_NE(FileText().find(std::string("\r\n99=") + kDefaultLine + "\r\n"), std::string::npos);

    // At level 2 the section is not loaded; a value the wire cannot carry fails the load.
    host.nLevel = 2;
    WriteFile("[Fahrdaten]\r\n0=Tippen\r\n");
    ASSERT_TRUE(config.Load(path));
    EXPECT_EQ(page.Record(0)[kFdReglerart], kArtRelativePosition);
    host.nLevel = 0;
    WriteFile("[Fahrdaten]\r\n0=Tippen,Positiv,1,2,3,4,Linear,5,Linear,6,500\r\n");
    EXPECT_FALSE(config.Load(path));
}

TEST_F(PageFahrdatenFile, RecordTheDriveRefusesFailsTheLoadAndStopsTheWrites) {
    WriteFile("[Fahrdaten]\r\n0=Tippen\r\n");
    drive->m_anSilent[0x102] = true;
    host.nLevel = 3;
    EXPECT_FALSE(config.Load(path));
    EXPECT_EQ(drive->Count(0x102), 3);
    EXPECT_EQ(drive->Count(0x103), 0); // a silent drive is not kept waiting for the rest
    EXPECT_EQ(page.Record(99)[kFdDrehzahl], 1000); // the file is still taken in full
}

} // namespace
