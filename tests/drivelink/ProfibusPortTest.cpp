/*
 * Tests CProfibusPort against a fake adapter library that the port loads by path and that the test
 * opens too, so both share one loaded copy and its state. Before every test the fixture resets the
 * fake's station list, silence and reply source, then opens the port through a scripted bus
 * dialog. A scan line fills the port's station table. After the scan, a record's bus address N
 * goes to the Nth station found. A record addressed 0x85 with a 0xE0xx code reaches a station with
 * no scan at all. Time-outs are measured on a manual clock rather than in real time.
 */
#include "drivelink/ProfibusPort.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

#include "support/ManualClock.h"

#include <chrono>

#include "ScriptedLink.h"
#include "drivelink/Intelhex.h"

namespace {

using namespace std::chrono_literals;

// The test's own handle on the adapter library the port loads, for its controls.
struct CFakeControls {
    // RTLD_NOW resolves every symbol at once. The port loads the same path, and the dynamic loader
    // hands both the same instance, which is how these controls reach the port's adapter.
    void* h = dlopen(FAKE_PROFI32_PATH, RTLD_NOW);
    // Looks the control up by name on each call and casts it to Fn, so Fn must match the library's
    // export.
    template <class Fn> Fn Get(const char* name) { return reinterpret_cast<Fn>(dlsym(h, name)); }
    void Stations(std::vector<int> s) {
        Get<void (*)(const int*, int)>("FakeProfiSetStations")(s.data(), int(s.size()));
    }
    void Silent(bool on) { Get<void (*)(int)>("FakeProfiSetSilent")(on); }
    void ReplySource(int s) { Get<void (*)(int)>("FakeProfiSetReplySource")(s); }
    // Waits until the library has delivered every answer it was given.
    void Drain() { Get<void (*)()>("FakeProfiDrain")(); }
    // Copies the last telegram the library received into a 300-byte buffer and fills args with
    // four call values; only the first n bytes are returned.
    std::vector<unsigned char> Telegram(int* args) {
        unsigned char buf[300];
        int n = Get<int (*)(unsigned char*, int*)>("FakeProfiLastTelegram")(buf, args);
        return std::vector<unsigned char>(buf, buf + n);
    }
    // The fixture declares this member first, so it is destroyed last and the library is still
    // loaded while the port closes.
    ~CFakeControls() { dlclose(h); }
};

class CBusUi : public CScriptUi {
public:
    bool bOk = true;
    int nAsked = 0;
    // Checks the defaults the port offers (own address 0, baud index 4) and answers 5 and 2, which
    // the first test finds in the library's init call; bOk false plays a cancelled dialog.
    bool AskProfibusBus(int& own, int& baud) override {
        ++nAsked;
        EXPECT_EQ(own, 0);
        EXPECT_EQ(baud, 4);
        own = 5;
        baud = 2;
        return bOk;
    }
};

class ProfibusPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(fake.h, nullptr) << dlerror();
        // The library's state outlives a test while it stays loaded, so stations, silence and
        // reply source are set again each time.
        fake.Stations({3, 7, 90});
        fake.Silent(false);
        fake.ReplySource(-1);
        port.SetLibraryFile(FAKE_PROFI32_PATH);
        ASSERT_TRUE(port.Open("SV955")) << port.ErrorText();
    }
    std::string Scan() {
        std::string text = "!:00100100EF";
        // The scan transfer reports false even though it rewrote the text with the station list.
        EXPECT_FALSE(port.Transfer(text, 200)); // the scan's answer is in the text only
        return text;
    }

    CFakeControls fake;
    CBusUi ui;
    // Declared after fake and ui, so it is built after them and destroyed before them.
    CProfibusPort port{&ui};
};

TEST_F(ProfibusPortTest, OpenAsksTheBusDialogAndInitialisesWithItsValues) {
    EXPECT_EQ(ui.nAsked, 1);
    int own = 0, baud = 0;
    fake.Get<void (*)(int*, int*)>("FakeProfiInitArgs")(&own, &baud);
    EXPECT_EQ(own, 5);
    EXPECT_EQ(baud, 2);
    // A second Open on an open port succeeds without asking the dialog again.
    EXPECT_TRUE(port.Open("SV955")); // already open: nothing asked again
    EXPECT_EQ(ui.nAsked, 1);
}

TEST_F(ProfibusPortTest, ScanListsTheStationsInTheShapeOfTheSerialScanReply) {
    // The reply's address field, 03, counts the stations {3, 7, 90}; this line ends with "\n@".
    EXPECT_EQ(Scan(), ":00100103EC\n@");
    ASSERT_EQ(port.GetStationCount(), 3);
    EXPECT_EQ(port.GetStation(2), 90);
}

TEST_F(ProfibusPortTest, BusAddressNIsTheNthStationFound) {
    Scan();
    CIntelHex rec;
    // Code 5 at bus address 2. With stations {3, 7, 90}, address 2 is the second station found, 7,
    // as args[0] shows below.
    rec.InitCode(0x00020005);
    rec.AddWord(0xBEEF);
    std::string text = rec.Format();
    ASSERT_TRUE(port.Transfer(text, 200));
    int args[4];
    EXPECT_EQ(fake.Telegram(args), (std::vector<unsigned char>{0x04, 0x00, 0x05, 0xBE, 0xEF}));
    EXPECT_EQ(args[0], 7);
    EXPECT_EQ(args[1], 0);
    EXPECT_EQ(args[2], 128);
    EXPECT_EQ(args[3], 128);
    CIntelHex reply;
    ASSERT_TRUE(reply.Parse(text)) << text;
    // The reply keeps the request's address 2 and code 5 and carries the data word back.
    EXPECT_EQ(reply.GetCodeAddress(), 0x00020005u);
    uint16_t w = 0;
    EXPECT_TRUE(reply.TakeWord(w));
    EXPECT_EQ(w, 0xBEEF);
}

TEST_F(ProfibusPortTest, AddressesWithoutAStationFailAtOnce) {
    Scan();
    // Address 0 with three stations, address 4 past the third, and an unreadable line must each
    // fail well under 500 ms, without waiting for an answer.
    for (const char* line : {":00000100FF", ":00000104FB", "garbage"}) {
        std::string text = line;
        auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(port.Transfer(text, 200)) << line;
        EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
    }
    // After an empty rescan even address 1 has no station.
    fake.Stations({});
    Scan();
    std::string text = ":00000101FE";
    EXPECT_FALSE(port.Transfer(text, 200));
}

TEST_F(ProfibusPortTest, AddressZeroReachesTheOnlyStation) {
    fake.Stations({42});
    Scan();
    std::string text = ":00000100FF";
    // With exactly one station found, address 0 is accepted and goes to that station.
    ASSERT_TRUE(port.Transfer(text, 200));
    int args[4];
    EXPECT_EQ(fake.Telegram(args), (std::vector<unsigned char>{0x04, 0x00, 0x01}));
    EXPECT_EQ(args[0], 42);
    CIntelHex reply;
    ASSERT_TRUE(reply.Parse(text)) << text;
    EXPECT_EQ(reply.GetCodeAddress(), 0x00000001u); // the record keeps its address 0
}

TEST_F(ProfibusPortTest, DirectStationAccess) {
    // A module command without an answer returns at once, the text unchanged.
    CIntelHex rec;
    // Address 0x85 with code 0xE011, sent without a scan. The telegram holds the code's low byte
    // and the data, and args[0] shows it went to station 5.
    rec.InitCode(0x85E011);
    rec.AddByte(0x01);
    std::string text = rec.Format(), sent = text;
    ASSERT_TRUE(port.Transfer(text, 200));
    EXPECT_EQ(text, sent);
    int args[4];
    EXPECT_EQ(fake.Telegram(args), (std::vector<unsigned char>{0x11, 0x01}));
    EXPECT_EQ(args[0], 5);

    // The module's read: its first byte 3 is taken as 2, behind 0x05 0xE0.
    rec.InitCode(0x85E002);
    text = rec.Format();
    ASSERT_TRUE(port.Transfer(text, 200));
    CIntelHex reply;
    ASSERT_TRUE(reply.Parse(text));
    EXPECT_EQ(reply.GetCodeAddress(), 0x85E002u);
    uint8_t b = 0;
    EXPECT_TRUE(reply.TakeByte(b));
    // 0x42 is what the fake library answers; the reply keeps the request's address and code.
    EXPECT_EQ(b, 0x42);

    rec.InitCode(0x851002); // only codes 0xE0xx reach a module directly
    text = rec.Format();
    EXPECT_FALSE(port.Transfer(text, 200));
}

TEST_F(ProfibusPortTest, NoAnswerOrAnAnswerFromAnotherStationTimesOut) {
    Scan();
    svxtest::CManualClock clock;
    port.SetClock(clock);
    fake.ReplySource(3); // station 7 is asked, station 3 answers
    std::string text = ":00000102FD";
    const auto start = clock.Now();
    EXPECT_FALSE(port.Transfer(text, 200));
    // The failed wait lasts exactly kReplyTimeout_ms on the manual clock, which shows the port
    // waits on the clock it was given.
    EXPECT_EQ(clock.Now() - start, std::chrono::milliseconds(CProfibusPort::kReplyTimeout_ms));
    fake.Drain(); // the other station's answer arrives after the time-out and is ignored
    fake.ReplySource(-1);
    fake.Silent(true);
    text = ":00000101FE";
    // A silent library, with no answer at all, fails the same way.
    EXPECT_FALSE(port.Transfer(text, 200));
}

TEST(ProfibusPort, MissingLibraryEntryPointOrCancelledDialogLeavesThePortClosed) {
    CProfibusPort incomplete;
    incomplete.SetLibraryFile(FAKE_PROFI32_INCOMPLETE_PATH);
    // Open fails, and the error text names the entry point the incomplete library lacks.
    EXPECT_FALSE(incomplete.Open(""));
    EXPECT_NE(incomplete.ErrorText().find("StatusCallback"), std::string::npos)
        << incomplete.ErrorText();

    CProfibusPort missing;
    missing.SetLibraryFile("/nonexistent/libprofi32sv955.so");
    EXPECT_FALSE(missing.Open(""));

    CBusUi ui;
    ui.bOk = false;
    CProfibusPort cancelled(&ui);
    cancelled.SetLibraryFile(FAKE_PROFI32_PATH);
    // The dialog's refusal keeps the library unloaded, so a later Transfer leaves the text as it
    // was.
    EXPECT_FALSE(cancelled.Open(""));
    std::string text = "!:00100100EF";
    cancelled.Transfer(text, 200);
    EXPECT_EQ(text, "!:00100100EF"); // nothing loaded, nothing scanned
}

} // namespace
