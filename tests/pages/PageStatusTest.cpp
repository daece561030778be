// The Status page and the status monitor: the decoder with the quick-stop window and the level,
// the indicator rules of both windows, the "Schnellstopp" button and the update time.
#include "StatusReply.h"
#include "support/PageFixture.h"

#include <gtest/gtest.h>

#include "drivelink/Protocol.h"
#include "pages/PageStatus.h"
#include "pages/Schnellstopp.h"
#include "pages/Umrechnung.h"

namespace {

constexpr int kNone = -1;

class PageStatusTest : public ::testing::Test {
protected:
    PageStatusTest() {
        m_host.Attach(m_page);
        m_host.m_context.SetPage(ESvxPage::Status, &m_page);
        m_host.nLevel = 1;
    }
    uint32_t Take(CIntelHex rec) { return m_page.ExchangeRecord(rec); }

    CTestHost m_host;
    CPageStatus m_page;
};

// One page, block after block: (code, data length, byte 33) -> accepted or not, the window,
// the level. `level` is the window's level before the block (kNone: as it is).
TEST_F(PageStatusTest, DecoderQuickStopWindowAndLevel) {
    const uint32_t no = svx::status::kNoBlock;
    struct {
        uint16_t code;
        int length, byte33, level;
        uint32_t result;
        bool open;
        int levelAfter;
    } steps[] = {
        {0x1000, 34, 0x00, 1, 0x1000, false, 1},
        {0x1000, 34, 0x40, kNone, 0x1000, true, 4}, // the PC's quick stop: level 4
        {0x1000, 34, 0x40, 1, 0x1000, true, 1},     // the same block again changes nothing
        {0x0000, 24, 0, kNone, 0x0000, false, 1},   // no byte 33: the window closes
        {0x1000, 34, 0x80, kNone, 0x1000, true, 1}, // quick stop from outside: no level
        {0x1000, 24, 0, kNone, 0x1000, false, 1},   // the short form has no byte 33 either
        {0x1000, 34, 0x40, kNone, 0x1000, true, 4}, // differs from the 0x80 remembered
        {0x0000, 34, 0x00, kNone, no, true, 4},     // code 0 takes exactly 24 bytes
        {0x1000, 23, 0, kNone, no, true, 4},        // too short for a block
        {0x0005, 24, 0, kNone, no, true, 4},        // another code
        {0x1008, 0, 0, kNone, 0x1008, true, 4},     // the single-step echo is taken
        {0x1000, 34, 0xC0, 5, 0x1000, true, 5},     // already above 4: stays
        {0x1000, 33, 0, kNone, 0x1000, false, 5},   // 33 bytes end before byte 33
    };
    CSchnellstopp* window = nullptr;
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << s.code << " " << std::dec << s.length << " " << s.byte33);
        if (s.level != kNone) m_host.nLevel = s.level;
        EXPECT_EQ(Take(StatusReply(s.code, s.length, s.byte33)), s.result);
        EXPECT_EQ(m_page.QuickStopWindow() != nullptr, s.open);
        EXPECT_EQ(m_host.nLevel, s.levelAfter);
        // A window that stays open is the same window.
        if (window && s.open) {
            EXPECT_EQ(m_page.QuickStopWindow(), window);
        }
        window = m_page.QuickStopWindow();
    }
    EXPECT_EQ(m_host.m_asPopups,
              (std::vector<std::string>{"open", "close", "open", "close", "open", "close"}));
    // The block's values and the status word the main window's menu reads.
    EXPECT_EQ(m_host.nDriveState, 0x8100u);
    EXPECT_EQ(m_page.Values()[kZwischenkreis], 565);
    EXPECT_EQ(m_page.Values()[kPositionIst], -4096);
    EXPECT_EQ(m_page.Values()[kMoment], -40);
    EXPECT_EQ(m_page.Values()[kFahrdatensatz], 3);
    // Without a System page the factory conversion.
    EXPECT_EQ(m_page.ValueText(kPositionIst), CUmrechnung().PositionText(-4096));
    EXPECT_EQ(m_page.ValueText(kFahrdatensatz), "3");
    EXPECT_EQ(m_page.Labels().speed, "Drehzahl:");
    // The link closes: the window goes.
    EXPECT_EQ(Take(StatusReply(0x1000, 34, 0x80)), 0x1000u);
    m_host.m_conn.Close();
    EXPECT_EQ(m_page.QuickStopWindow(), nullptr);
}

// The page: a set bit shows its indicator enabled and unchecked, a clear one checked and
// disabled. The monitor compares with the word it showed last and changes only the bits that
// changed: enabled and checked when set, disabled and unchecked when clear. Bits without an
// indicator show nothing.
TEST_F(PageStatusTest, IndicatorsOnThePageAndOnTheMonitor) {
    CPageShowStatus monitor;
    monitor.SetMainDlg(&m_host);
    monitor.OnInitPage(-1);
    const uint16_t noLamp[] = {0xC000, 0x5F60}; // error bits 14, 15; warning 5, 6, 8..12, 14
    auto take = [&](uint16_t status, uint16_t error, uint16_t warning) {
        CIntelHex rec = StatusReply(0x1000, 34, 0, status, error, warning);
        CIntelHex copy = rec;
        EXPECT_EQ(Take(rec), 0x1000u);
        EXPECT_EQ(monitor.ExchangeRecord(copy), 0x1000u);
        monitor.Refresh();
    };
    auto count = [](const TLampStates& lamps, EStatusGroup g, SLampState state) {
        int n = 0;
        for (size_t i = 0; i < lamps.size(); ++i)
            if (kStatusLamps[i].group == g && lamps[i] == state) ++n;
        return n;
    };
    const SLampState off{false, false}, on{true, true}, pageSet{true, false},
        pageClear{false, true};

    for (const SLampState& s : monitor.Lamps())
        EXPECT_EQ(s, off);
    take(0xFFFF, noLamp[0], noLamp[1]);
    EXPECT_EQ(count(m_page.Lamps(), EStatusGroup::Status, pageSet), 16);
    EXPECT_EQ(count(m_page.Lamps(), EStatusGroup::Stoerung, pageClear), 14);
    EXPECT_EQ(count(m_page.Lamps(), EStatusGroup::Warnung, pageClear), 8);
    EXPECT_EQ(count(monitor.Lamps(), EStatusGroup::Status, on), 16);
    EXPECT_EQ(count(monitor.Lamps(), EStatusGroup::Stoerung, off), 14);
    EXPECT_EQ(count(monitor.Lamps(), EStatusGroup::Warnung, off), 8);

    take(0x0000, 0x3FFF, 0xA09F);
    EXPECT_EQ(count(m_page.Lamps(), EStatusGroup::Status, pageClear), 16);
    EXPECT_EQ(count(m_page.Lamps(), EStatusGroup::Stoerung, pageSet), 14);
    EXPECT_EQ(count(m_page.Lamps(), EStatusGroup::Warnung, pageSet), 8);
    EXPECT_EQ(count(monitor.Lamps(), EStatusGroup::Status, off), 16);
    EXPECT_EQ(count(monitor.Lamps(), EStatusGroup::Stoerung, on), 14);
    EXPECT_EQ(count(monitor.Lamps(), EStatusGroup::Warnung, on), 8);

    // The monitor takes nothing but code 0x1000 with a block.
    CIntelHex plain = StatusReply(0x0000, 24);
    EXPECT_EQ(monitor.ExchangeRecord(plain), svx::status::kNoBlock);
    // Opening again starts from nothing shown.
    monitor.OnInitPage(-1);
    EXPECT_EQ(count(monitor.Lamps(), EStatusGroup::Stoerung, off), 14);
}

TEST_F(PageStatusTest, SchnellstoppButtonSendsTheServicePasswordInUpperCase) {
    auto port = std::make_unique<CTestDrive>();
    CTestDrive* drive = port.get();
    m_host.m_conn.SetPort(std::move(port));
    EXPECT_FALSE(m_page.SchnellstoppEnabled()) << "the drive lacks option bit 0x4000";
    m_host.nOptions = svx::opt::kQuickStop;
    EXPECT_TRUE(m_page.SchnellstoppEnabled());
    m_host.nLevel = 0;
    EXPECT_FALSE(m_page.SchnellstoppEnabled());
    m_host.nLevel = 1;

    m_host.m_ui.m_passwords = {"geheim"};
    EXPECT_TRUE(m_page.OnSchnellstopp());
    ASSERT_EQ(drive->Count(svx::cmd::kServicePassword), 1);
    const std::vector<uint8_t> sent = drive->m_aWritten[svx::cmd::kServicePassword];
    EXPECT_EQ(std::string(sent.begin(), sent.end()), "GEHEIM");

    // Cancelled: nothing goes out. A drive that does not answer: the error box.
    EXPECT_FALSE(m_page.OnSchnellstopp());
    EXPECT_EQ(drive->Count(svx::cmd::kServicePassword), 1);
    drive->m_anSilent[svx::cmd::kServicePassword] = true;
    m_host.m_ui.m_passwords = {"x"};
    EXPECT_FALSE(m_page.OnSchnellstopp());
    ASSERT_EQ(m_host.m_ui.m_asMessages.size(), 1u);
    EXPECT_EQ(m_host.m_ui.m_asMessages[0], "Fehler aufgetreten.");
    EXPECT_EQ(m_host.m_ui.m_icons[0], EMsgIcon::Stop);

    // With the quick-stop window open the button brings it to the front and asks nothing.
    Take(StatusReply(0x1000, 34, 0x80));
    const int asked = m_host.m_ui.m_nPasswordAsks;
    EXPECT_TRUE(m_page.OnSchnellstopp());
    EXPECT_EQ(m_host.m_ui.m_nPasswordAsks, asked);
    EXPECT_EQ(m_host.m_asPopups.back(), "raise");
}

TEST_F(PageStatusTest, UpdateTimeAndMonitor) {
    EXPECT_EQ(m_page.CanOptions(0), 1);
    m_page.SetPeriod(600);
    m_host.m_ui.m_nUpdateTime = 0; // cancelled
    m_page.CanOptions(1);
    EXPECT_EQ(m_page.GetPeriod(), 600u);
    m_host.m_ui.m_nUpdateTime = 250;
    m_page.CanOptions(1);
    EXPECT_EQ(m_host.m_ui.m_anUpdateTimes, (std::vector<uint32_t>{600, 600}));
    EXPECT_EQ(m_page.GetPeriod(), 250u);
    m_page.SetPeriod(CPolledPageSvx::kSuspended);

    EXPECT_TRUE(m_page.OnAnzeigen());
    EXPECT_EQ(m_host.m_anMonitors, std::vector<int>{CSvxHost::kMonitorStatus});
}

} // namespace
