// Factory defaults against a scripted drive and against the virtual drive.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/Defaults.h"
#include "drivelink/Intelhex.h"
#include "drivelink/ScriptedLink.h"
#include "drivelink/SvxConnection.h"
#include "pages/SimLinePort.h"
#include "sim/SimBus.h"

namespace {

// The same code serves both the question and the reset request.
constexpr uint16_t kCode = 0x24;

// Each word goes out high byte first; for example 0x0107 becomes the bytes 0x01, 0x07.
std::vector<uint8_t> Words(std::initializer_list<uint16_t> words) {
    std::vector<uint8_t> data;
    for (uint16_t w : words) {
        data.push_back(uint8_t(w >> 8));
        data.push_back(uint8_t(w));
    }
    return data;
}

// Code and 16-bit data words of a request line as it went out.
struct SSent {
    uint16_t nCode = 0;
    std::vector<uint16_t> anWords;
};

// A parse failure is reported but the function still returns. Words are taken only while at least
// two bytes remain, so a trailing odd byte is dropped.
SSent Decode(const std::string& line) {
    CIntelHex rec;
    EXPECT_TRUE(rec.Parse(line)) << line;
    SSent s{rec.GetCode(), {}};
    uint16_t w = 0;
    while (rec.GetCount() >= 2 && rec.TakeWord(w))
        s.anWords.push_back(w);
    return s;
}

class Defaults : public ::testing::Test {
protected:
    // The link owns the port while the raw pointer stays for scripting. The host is passed to the
    // defaults so they can read the access level from it.
    Defaults() : m_link(&m_host) {
        auto port = std::make_unique<CScriptPort>();
        m_pPort = port.get();
        m_link.SetPort(std::move(port));
        m_defaults.SetMainDlg(&m_host);
    }

    // Opens the dialog at `level` with the drive answering `groups`.
    void Open(int level, std::initializer_list<uint16_t> groups) {
        // The level has to be set before Ask, because which groups are offered depends on it.
        m_host.nLevel = level;
        m_pPort->replies.push_back(ReplyLine(kCode, 0, Words(groups)));
        EXPECT_TRUE(m_defaults.Ask(m_link));
    }

    CRecordingHost m_host;
    CSvxConnection m_link;
    CScriptPort* m_pPort = nullptr;
    CDefaults m_defaults;
};

TEST_F(Defaults, TheQuestionGoesOutWithoutData) {
    Open(4, {5});
    ASSERT_EQ(m_pPort->sent.size(), 1u);
    SSent q = Decode(m_pPort->sent[0]);
    EXPECT_EQ(q.nCode, kCode);
    EXPECT_TRUE(q.anWords.empty());
    EXPECT_EQ(m_defaults.GetChosen(), 0); // the awaiting bit is gone with the answer
}

TEST_F(Defaults, EveryGroupGoesToItsSlot) {
    // The motion record is set before the question, so the drive's 0x100 lands in slot 4 as 0x100
    // + 7 = 0x107.
    ASSERT_TRUE(m_defaults.SetMotionRecord(7));
    // Codes the dialog has no slot for are passed over.
    Open(5, {0x16, 5, 6, 9, 0x1E, 0x100, 0x77, 0x23, 0x164});
    // Traced through the answer: 0x23 goes to slot 0, 9 to 1, 5 to 2, 0x1E to 3, 0x100 to 4 as
    // 0x107, 0x164 to 5, 0x16 to 6 and 6 to 7. With 0x77 skipped, all eight bits are offered,
    // giving 0xFF.
    const uint16_t expected[CDefaults::kSlots] = {0x23, 9, 5, 0x1E, 0x107, 0x164, 0x16, 6};
    for (int slot = 0; slot < CDefaults::kSlots; ++slot)
        EXPECT_EQ(m_defaults.GetGroupCode(slot), expected[slot]) << CDefaults::SlotCaption(slot);
    EXPECT_EQ(m_defaults.GetOffered(), 0xFF);
    EXPECT_EQ(m_defaults.GetChosen(), 0);
}

TEST_F(Defaults, ServiceGroupOnlyAboveLevel4) {
    struct {
        int level;
        uint16_t offered;
    } cases[] = {{1, 0x06}, {4, 0x06}, {5, 0x07}};
    for (auto c : cases) {
        Open(c.level, {0x23, 9, 5});
        EXPECT_EQ(m_defaults.GetOffered(), c.offered) << "level " << c.level;
        EXPECT_EQ(m_defaults.GetGroupCode(0), c.level > 4 ? 0x23 : 0) << "level " << c.level;
    }
}

// The controller slot keeps whichever of 0x0D or 0x1E the drive sent, instead of a fixed code.
TEST_F(Defaults, ControllerKeepsTheCodeTheDriveNamed) {
    Open(4, {0x0D});
    EXPECT_EQ(m_defaults.GetGroupCode(3), 0x0D);
    Open(4, {0x1E});
    EXPECT_EQ(m_defaults.GetGroupCode(3), 0x1E);
}

// 0x84 is bits 2 and 7, giving codes 5 and 6. 0x10 is bit 4, giving 0x100 + record: 7 gives 0x107
// and 99 gives 0x163. For "all", record 3 gives 0x103 and the controller keeps the 0x0D it was
// answered with.
TEST_F(Defaults, ResetRequestCarriesTheChosenCodesInSlotOrder) {
    struct {
        const char* name;
        int record;
        uint16_t chosen;
        std::vector<uint16_t> sent;
    } cases[] = {
        {"System and Referenz", 0, 0x84, {5, 6}},
        {"current motion record 7", 7, 0x10, {0x107}},
        {"current motion record 99", 99, 0x10, {0x163}},
        {"all", 3, 0xFF, {0x23, 9, 5, 0x0D, 0x103, 0x164, 0x16, 6}},
    };
    for (const auto& c : cases) {
        // Sent lines are cleared for each case, so index 0 is this case's question and index 1 its
        // reset.
        m_pPort->sent.clear();
        ASSERT_TRUE(m_defaults.SetMotionRecord(c.record));
        Open(5, {6, 0x16, 0x164, 0x100, 0x0D, 5, 9, 0x23});
        m_defaults.SetChosen(c.chosen);
        m_pPort->replies.push_back(ReplyLine(kCode, 0));
        EXPECT_EQ(m_defaults.Accept(m_link), CDefaults::EResult::Ok) << c.name;
        ASSERT_EQ(m_pPort->sent.size(), 2u) << c.name;
        SSent reset = Decode(m_pPort->sent[1]);
        EXPECT_EQ(reset.nCode, kCode);
        EXPECT_EQ(reset.anWords, c.sent) << c.name;
        EXPECT_EQ(m_defaults.GetChosen(), 0) << c.name;
    }
}

TEST_F(Defaults, NothingChosenEndsAsCancelledWithoutSending) {
    Open(4, {5, 6});
    // With no group chosen, Accept returns Cancelled and only the question line is on the port.
    m_defaults.SetChosen(0);
    EXPECT_EQ(m_defaults.Accept(m_link), CDefaults::EResult::Cancelled);
    EXPECT_EQ(m_pPort->sent.size(), 1u);
}

TEST_F(Defaults, WithoutAnAnswerNothingIsOfferedAndOkCancels) {
    // Both attempts at the question stay unanswered.
    EXPECT_FALSE(m_defaults.Ask(m_link));
    EXPECT_EQ(m_pPort->sent.size(), 2u);
    EXPECT_EQ(m_defaults.GetOffered(), 0);
    m_defaults.SetChosen(0xFF); // boxes that could not be ticked count for nothing
    EXPECT_EQ(m_defaults.Accept(m_link), CDefaults::EResult::Cancelled);
    EXPECT_EQ(m_pPort->sent.size(), 2u);
}

TEST_F(Defaults, AnswerFromTheSecondAttempt) {
    m_host.nLevel = 4;
    // An empty reply makes the first attempt silent. The second attempt's answer, 9, fills slot 1
    // and gives 0x02.
    m_pPort->replies.push_back(std::string());
    m_pPort->replies.push_back(ReplyLine(kCode, 0, Words({9})));
    EXPECT_TRUE(m_defaults.Ask(m_link));
    EXPECT_EQ(m_defaults.GetOffered(), 0x02);
}

TEST_F(Defaults, OkOnlyOnTheReplyToTheReset) {
    Open(4, {5, 6});
    // 0x04 chooses slot 2, System, whose code is 5.
    m_defaults.SetChosen(0x04);
    struct {
        const char* name;
        std::optional<std::string> reply;
    } failures[] = {
        {"silence", std::string()},
        {"device error", std::nullopt},
        {"error reply", ReplyLine(0xFFFF, 0, {0x00, 0x05})},
    };
    for (const auto& f : failures) {
        // Each failure gets exactly one queued reply, so each Accept makes exactly one reset
        // attempt.
        m_pPort->replies.push_back(f.reply);
        EXPECT_EQ(m_defaults.Accept(m_link), CDefaults::EResult::Open) << f.name;
        // The choice survives, so OK can be pressed again.
        EXPECT_EQ(m_defaults.GetChosen(), 0x04) << f.name;
    }
    // A reply that carries data still counts as the drive accepting the reset.
    m_pPort->replies.push_back(ReplyLine(kCode, 0, Words({5})));
    EXPECT_EQ(m_defaults.Accept(m_link), CDefaults::EResult::Ok);
    EXPECT_EQ(m_pPort->sent.size(), 5u); // question, three failed resets, the good one
    // Every attempt, both the failed ones and the good one, carried the same single word 5.
    for (size_t i = 1; i < m_pPort->sent.size(); ++i)
        EXPECT_EQ(Decode(m_pPort->sent[i]).anWords, std::vector<uint16_t>{5});
}

TEST_F(Defaults, SelectAllChoosesExactlyTheOfferedGroups) {
    // At level 4, 0x23 is not offered. That leaves 9 in slot 1 and 0x164 in slot 5: 0x02 + 0x20 =
    // 0x22.
    Open(4, {0x23, 9, 0x164});
    m_defaults.SelectAll();
    EXPECT_EQ(m_defaults.GetChosen(), 0x22);
}

TEST_F(Defaults, MotionRecordOutsideTheRangeIsRefused) {
    // The refused values 100 and -1 leave the earlier 12 in place. Together with 0 and 99 accepted
    // elsewhere, the range shown is 0 to 99.
    ASSERT_TRUE(m_defaults.SetMotionRecord(12));
    EXPECT_FALSE(m_defaults.SetMotionRecord(100));
    EXPECT_FALSE(m_defaults.SetMotionRecord(-1));
    EXPECT_EQ(m_defaults.GetMotionRecord(), 12);
}

TEST_F(Defaults, OtherCodesAreNotServed) {
    CIntelHex rec;
    rec.InitCode(0x25);
    // A record with any other code than 0x24 is answered with 0, meaning it is not handled.
    EXPECT_EQ(m_defaults.ExchangeRecord(rec), 0u);
}

// The virtual drive offers its groups and resets the one chosen: motion record 7, changed
// beforehand, gets its factory values back.
std::string SimBlock(CSimBus& bus, uint16_t code, const std::string& data = {}) {
    // Talks to the bus directly at address 1, without the link. The reply is cut at the first CR
    // or '@' before parsing, and the payload is returned. With data the block is written, without
    // data it is read.
    CIntelHex rec;
    rec.SetCode(code);
    rec.SetAddress(1);
    rec.AddBytes(data.data(), int(data.size()));
    CIntelHex reply;
    std::string line = bus.Exchange(rec.Format());
    EXPECT_TRUE(reply.Parse(line.substr(0, line.find_first_of("\r@"))));
    EXPECT_EQ(reply.GetCode(), code);
    std::string out;
    reply.TakeAll(out);
    return out;
}

TEST(DefaultsOnTheVirtualDrive, QuestionAndReset) {
    CSimBus bus;
    CRecordingHost host;
    CSvxConnection link(&host);
    link.SetPort(std::make_unique<CSimLinePort>(bus));
    link.SetBusAddress(1);
    ASSERT_TRUE(link.Open(4, ""));

    // The factory values of record 7 are read before anything is changed. Record 0 must differ
    // from them, so that overwriting record 7 with record 0 can be told apart from the reset
    // undoing it.
    const std::string factory7 = SimBlock(bus, 0x107);
    const std::string record0 = SimBlock(bus, 0x100);
    ASSERT_NE(factory7, record0);
    ASSERT_EQ(SimBlock(bus, 0x107, record0), record0);

    CDefaults defaults;
    host.nLevel = 5;
    defaults.SetMainDlg(&host);
    defaults.SetMotionRecord(7);
    ASSERT_TRUE(defaults.Ask(link));
    EXPECT_TRUE(defaults.IsOffered(0)); // service
    EXPECT_TRUE(defaults.IsOffered(2)); // system
    // Slot 4 holds 0x107 because the motion record was set to 7 before asking.
    EXPECT_EQ(defaults.GetGroupCode(4), 0x107);
    // 0x10 is bit 4 alone, the current motion record.
    defaults.SetChosen(0x10);
    EXPECT_EQ(defaults.Accept(link), CDefaults::EResult::Ok);
    EXPECT_EQ(SimBlock(bus, 0x107), factory7);
    // Record 0 keeps its values, which shows the reset touched only the chosen group.
    EXPECT_EQ(SimBlock(bus, 0x100), record0);
}

} // namespace
