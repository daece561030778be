// The DSP trace page against a scripted drive: the address typed in hexadecimal, the order of
// its requests, the range a read gives, and a request that fails.
#include "support/PageFixture.h"

#include <gtest/gtest.h>

#include "drivelink/Protocol.h"
#include "trace/PageDSPTrace.h"

namespace {

using namespace svx;

// A drive answering row requests from a table: row n gives sample n of value 100 + n (channel
// 1), a constant 5 (channel 2), a negative ramp (3) and 0xFFFF (4); row 200 the addresses.
class CDspDrive : public CBusPort {
public:
    bool Open(const std::string&) override { return true; }
    bool Transfer(std::string& text, int) override {
        CIntelHex rec;
        if (!rec.Parse(text)) return false;
        CIntelHex reply;
        reply.SetCode(rec.GetCode());
        const std::vector<uint8_t> data(rec.Data(), rec.Data() + rec.GetCount());
        m_requests.push_back(data);
        const uint16_t v = data.size() == 2 ? uint16_t((data[0] << 8) | data[1]) : 0xFFFF;
        if (data.size() == 2 && int(v) == m_nFailAt) {
            text.clear();
            return true;
        }
        if (data.empty()) {
            for (uint16_t w : {1, 2, 3, 4})
                reply.AddWord(w);
        } else if (v <= 200) {
            reply.AddWord(1);
            reply.AddWord(v);
            const uint16_t values[] = {uint16_t(100 + v), 5, uint16_t(-int(v)), 0xFFFF};
            for (int c = 0; c < 4; ++c)
                reply.AddWord(v == 200 ? uint16_t(0x0A00 + c) : values[c]);
        }
        text = reply.Format() + "\r\n@";
        return true;
    }
    std::vector<std::vector<uint8_t>> m_requests;
    int m_nFailAt = -1; // the row that gets no answer
};

struct PageDSPTraceTest : ::testing::Test {
    CTestHost host;
    CDspDrive* drive = nullptr;
    CPageDSPTrace page;

    void SetUp() override {
        auto port = std::make_unique<CDspDrive>();
        drive = port.get();
        host.m_conn.SetPort(std::move(port));
        host.nLevel = 4;
        host.nOptions = opt::kDsp;
        host.Attach(page);
        host.m_context.SetPage(ESvxPage::DspTrace, &page);
    }
    static std::vector<uint8_t> Word(uint16_t w) { return {uint8_t(w >> 8), uint8_t(w)}; }
};

TEST_F(PageDSPTraceTest, AddressTypedInHexShownInUpperCase) {
    bool changed = false;
    std::string refusal;
    int refused = 0;
    SDspChannelInput in{"1a2f", "0", "0", true, true};
    ASSERT_TRUE(page.TakeChannel(1, in, changed, refusal, refused));
    EXPECT_TRUE(changed);
    EXPECT_EQ(page.Channel(1).nAddress, 0x1A2F);
    EXPECT_EQ(CPageDSPTrace::AddressText(page.Channel(1).nAddress), "1A2F");
    in.strAddress = "zz"; // no digit: the address stays
    ASSERT_TRUE(page.TakeChannel(1, in, changed, refusal, refused));
    EXPECT_FALSE(changed);
    in.strMax = "70000";
    EXPECT_FALSE(page.TakeChannel(1, in, changed, refusal, refused));
    EXPECT_EQ(refused, kDspChannelIds[1].max);
    EXPECT_NE(refusal.find("65535"), std::string::npos);
}

TEST_F(PageDSPTraceTest, TriggerThenReadStartsAtRowOne) {
    ASSERT_TRUE(page.Notify(4 + CPageSvx::kReadSecond));
    EXPECT_EQ(page.Active().anValue, (std::array<uint16_t, 4>{1, 2, 3, 4}));
    drive->m_requests.clear();
    ASSERT_TRUE(page.Trigger());
    // Four addresses (none reported yet), the arm, row 0.
    ASSERT_EQ(drive->m_requests.size(), 6u);
    EXPECT_EQ(drive->m_requests[1], Word(0x5000));
    EXPECT_EQ(drive->m_requests[4], Word(0xA55A));
    EXPECT_EQ(drive->m_requests[5], Word(0));
    EXPECT_EQ(page.Selector(), 0);

    drive->m_requests.clear();
    ASSERT_TRUE(page.Read());
    ASSERT_EQ(drive->m_requests.size(), 200u);
    EXPECT_EQ(drive->m_requests.front(), Word(1));
    EXPECT_EQ(drive->m_requests.back(), Word(200));
    // Row 0 of the trigger counts for the range.
    EXPECT_EQ(page.Channel(0).nShowMin, 100);
    EXPECT_EQ(page.Channel(0).nShowMax, 299);
    EXPECT_EQ(page.Channel(2).nShowMin, -199);
    EXPECT_EQ(page.Channel(3).nShowMax, -1); // signed
    EXPECT_EQ(page.Channel(3).nReported, 0x0A03);
    // Equal samples draw nothing; so does a channel whose range is one value.
    const SPlotScene scene = page.BuildScene();
    EXPECT_EQ(scene.curves.size(), 2u);
    EXPECT_EQ(scene.background, colour::kWhite);
    EXPECT_EQ(page.ReadOut(3)[0], "300");

    // Without a trigger before it the read starts at row 0.
    drive->m_requests.clear();
    ASSERT_TRUE(page.Read());
    EXPECT_EQ(drive->m_requests.front(), Word(0));
}

TEST_F(PageDSPTraceTest, AFailedRequestSaysFehlerAndForgetsTheSelector) {
    ASSERT_TRUE(page.Trigger());
    drive->m_nFailAt = 50;
    EXPECT_FALSE(page.Read());
    EXPECT_EQ(page.Selector(), -1);
    ASSERT_EQ(host.m_ui.m_asMessages.size(), 1u);
    EXPECT_EQ(host.m_ui.m_asMessages[0], "Fehler");
}

TEST_F(PageDSPTraceTest, ControllerValuesAreWrittenAboveLevelThree) {
    SDspReglerInput in;
    in.astrValue[kDspUd] = "300";
    EDspValue refused{};
    std::string refusal;
    ASSERT_TRUE(page.TakeRegler(in, refused, refusal));
    page.OnSaveCommand(1, -1);
    EXPECT_TRUE(host.m_bModified);
    ASSERT_FALSE(drive->m_requests.empty());
    EXPECT_EQ(drive->m_requests.back(),
              (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0x01, 0x2C})); // KP TN Ue Ud
    in.astrValue[kDspKP] = "-1";
    EXPECT_FALSE(page.TakeRegler(in, refused, refusal));
    EXPECT_EQ(refused, kDspKP);

    // Level 3: changed and marked, not sent.
    host.nLevel = 3;
    drive->m_requests.clear();
    in = {};
    in.astrValue[kDspTN] = "9";
    ASSERT_TRUE(page.TakeRegler(in, refused, refusal));
    page.OnSaveCommand(1, -1);
    EXPECT_TRUE(drive->m_requests.empty());
}

} // namespace
