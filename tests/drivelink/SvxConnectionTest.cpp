/*
 * Tests CSvxConnection, which turns a page's request into a record, sends it over a CBusPort and
 * hands a matching reply back to the page. The tests run it against CScriptPort and
 * CRecordingHost. Each one scripts the port's replies and then checks the lines sent, their
 * budgets and the events the host received. Covered are: the resend after ":?", the results given
 * to bad replies, the three attempts of block transfers, login and logout records per level, the
 * bus scan before the login, refusal of exchanges started while one waits, and records built by
 * pages or drive options.
 */
#include "drivelink/SvxConnection.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "ScriptedLink.h"

namespace {

using Events = std::vector<std::string>;

class SvxConnectionTest : public ::testing::Test {
protected:
    // The connection owns the port; the raw pointer stays valid while conn lives, so tests can
    // script replies and read what was sent.
    SvxConnectionTest() : conn(&host) {
        auto p = std::make_unique<CScriptPort>();
        port = p.get();
        conn.SetPort(std::move(p));
        page.nCode = 0x0005;
    }
    // Declared before conn, which is built with its address.
    CRecordingHost host;
    CSvxConnection conn;
    CScriptPort* port = nullptr;
    CScriptPage page;
};

TEST_F(SvxConnectionTest, ResendsOnceAfterNotUnderstood) {
    // ":?" means not understood. The same line goes out once more, and only the second reply
    // reaches the page.
    port->replies = {":?\r@", ReplyLine(5, 0, {0x12})};
    EXPECT_TRUE(conn.SendCommand(&page, 5));
    ASSERT_EQ(port->sent.size(), 2u);
    EXPECT_EQ(port->sent[0], ":00000500FB");
    EXPECT_EQ(port->sent[1], port->sent[0]);
    ASSERT_EQ(page.got.size(), 1u);
    EXPECT_EQ(page.got[0], std::vector<uint8_t>{0x12});
    // The resend adds no second error event.
    EXPECT_EQ(host.events, (Events{"error 0"}));
}

// One reply for a single Transact: nullopt makes the port fail, and result and events are what the
// connection must produce.
struct TransactCase {
    const char* name;
    std::optional<std::string> reply;
    uint32_t result;
    Events events;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TransactCase& c, std::ostream* os) {
    *os << c.name;
}

class TransactReplies : public ::testing::TestWithParam<TransactCase> {};

TEST_P(TransactReplies, GiveTheDefinedResultAndMessage) {
    CRecordingHost host;
    CSvxConnection conn(&host);
    auto p = std::make_unique<CScriptPort>();
    p->replies = {GetParam().reply};
    conn.SetPort(std::move(p));
    CScriptPage page;
    page.nCode = 5;
    // Transact sends the connection's current record, so the test sets code 5 here.
    conn.Record().InitCode(5);
    EXPECT_EQ(conn.Transact(&page, false), GetParam().result);
    EXPECT_EQ(host.events, GetParam().events);
    // The page receives data only when the result is its own code.
    EXPECT_TRUE(page.got.empty() || GetParam().result == 5);
}

// An error reply whose data after two bytes is text in CP1252: its byte 0xF6 must reach the host
// as "ö".
const std::string kErrorWithText =
    ReplyLine(0xFFFF, 0, {0x01, 0x02, 'S', 't', 0xF6, 'r', 'u', 'n', 'g', '\r', '\n'});

// No reply, or only line ends, gives 0 and message 230. A bad checksum, "@" with no CR before it,
// a count above the data, binary bytes or 600 hex digits give kResultInvalid and message 229. Code
// 0xFFFF gives error 258 with the drive's text if there is one, and a failing port passes its own
// number and text.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransactReplies,
    ::testing::Values(
        TransactCase{"Good", ReplyLine(5, 0), 5, {"error 0"}},
        TransactCase{"GoodInLowerCaseAfterBlanks", "\r\n:00000500fb\r@", 5, {"error 0"}},
        TransactCase{"NoReply", "", 0, {"message 230"}},
        TransactCase{"OnlyLineEnds", "\r\n", 0, {"message 230"}},
        TransactCase{
            "WrongChecksum", ":00000500FA\r@", CSvxConnection::kResultInvalid, {"message 229"}},
        TransactCase{
            "AtRightAfterRecord", ":00000500FB@", CSvxConnection::kResultInvalid, {"message 229"}},
        TransactCase{
            "Truncated", ":0400050012\r@", CSvxConnection::kResultInvalid, {"message 229"}},
        TransactCase{"Binary",
                     std::string("\x01\xFF:\x00\x80", 5),
                     CSvxConnection::kResultInvalid,
                     {"message 229"}},
        TransactCase{"OverLong",
                     ":" + std::string(600, 'F') + "\r@",
                     CSvxConnection::kResultInvalid,
                     {"message 229"}},
        TransactCase{"ErrorWithoutText",
                     ReplyLine(0xFFFF, 0, {0x01, 0x02}),
                     0xFFFF,
                     {"error 0", "error 258"}},
        TransactCase{
            "ErrorWithCp1252Text", kErrorWithText, 0xFFFF, {"error 0", "error 258 Störung\r\n"}},
        TransactCase{"PortFailed", std::nullopt, 0, {"error 5 Input/output error (5)"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SvxConnectionTest, NoReplyIsNeverSuccessEvenForCodeZero) {
    // Code 0 is the plain status poll: a cleared record must not pass for its echo.
    port->replies = {""};
    // Code 0 is sent cleared, ":0000000000"; an empty reply still fails the poll and sets the host
    // offline.
    EXPECT_FALSE(conn.PollStatus());
    EXPECT_EQ(port->sent[0], ":0000000000");
    EXPECT_EQ(host.events.back(), "offline");

    // Feature bit 0x100 switches the poll to code 0x1000, as the second line sent shows.
    host.nFeatures = 0x100;
    port->replies = {ReplyLine(0x1000, 0, {1, 2})};
    EXPECT_TRUE(conn.PollStatus());
    EXPECT_EQ(port->sent[1], ":00100000F0");
    EXPECT_EQ(host.events.back(), "online");
}

TEST_F(SvxConnectionTest, AnAdapterWithoutAnswerSaysThereIsNoCommunication) {
    port->bTimeOut = true;
    // A failure with error number 0 means the adapter heard nothing, so the host gets message 230
    // instead of an error.
    port->replies = {std::nullopt};
    conn.Record().InitCode(5);
    EXPECT_EQ(conn.Transact(&page, false), 0u);
    EXPECT_EQ(host.events, Events{"message 230"});
}

TEST_F(SvxConnectionTest, BlockTransfersTryThreeTimesAndRebuildTheRequest) {
    page.bFills = true;
    page.request = {0xAB, 0xCD};
    // Attempt one gets nothing. Attempt two is not understood, and its resend also gets nothing.
    // Attempt three gets nothing. That gives four lines but three fills, since the resend reuses
    // the request.
    port->replies = {"", ":?\r@", "", ""}; // the second attempt is resent once
    EXPECT_FALSE(conn.WriteReadBlock(&page, 5));
    EXPECT_EQ(page.nFills, 3);
    ASSERT_EQ(port->sent.size(), 4u);
    for (const auto& line : port->sent)
        EXPECT_EQ(line, ":02000500ABCD81"); // no byte of a failed attempt stays behind

    port->sent.clear();
    // The third attempt succeeds, and its data reaches the page.
    port->replies = {"", "", ReplyLine(5, 0, {0x77})};
    EXPECT_TRUE(conn.WriteReadBlock(&page, 5));
    EXPECT_EQ(port->sent.size(), 3u);
    EXPECT_EQ(page.got.back(), std::vector<uint8_t>{0x77});

    port->sent.clear();
    port->replies = {"", "", ""};
    // ReadBlock sends the empty record three times without filling it.
    EXPECT_FALSE(conn.ReadBlock(&page, 5));
    EXPECT_EQ(port->sent.size(), 3u);
    EXPECT_EQ(port->sent[0], ":00000500FB");
}

TEST_F(SvxConnectionTest, WriteBlockComparesTheCodeOnly) {
    page.bFills = true;
    page.request = {1};
    port->replies = {ReplyLine(5, 0, {0x99})};
    // A matching code is enough: the reply's data is ignored.
    EXPECT_TRUE(conn.WriteBlock(&page, 5));
    EXPECT_TRUE(page.got.empty());

    port->replies = {ReplyLine(6, 0)}; // another code: a failed attempt
    port->replies.push_back(ReplyLine(6, 0));
    port->replies.push_back(ReplyLine(6, 0));
    // Three wrong-code replies use up all three attempts.
    EXPECT_FALSE(conn.WriteBlock(&page, 5));
}

TEST_F(SvxConnectionTest, FilledRequestThatThePageRefusesIsNotSent) {
    page.bFills = true;
    page.nFillResult = 7;
    // The fill returns 7 instead of the code 5, so neither call sends anything.
    EXPECT_FALSE(conn.SendFilled(&page, 5));
    EXPECT_FALSE(conn.WriteBlock(&page, 5));
    EXPECT_TRUE(port->sent.empty());
}

TEST_F(SvxConnectionTest, RequestsCarryTheBusAddress) {
    // The bus address becomes the record's address field: code 1, address 2 gives ":00000102FD".
    conn.SetBusAddress(2);
    port->replies = {ReplyLine(1, 2)};
    EXPECT_TRUE(conn.SendCommand(nullptr, 1));
    EXPECT_EQ(port->sent[0], ":00000102FD");
}

TEST_F(SvxConnectionTest, StatusLineFollowsMotionRecordsAndPolls) {
    // No replies are scripted, so every exchange gets an empty one; only status events are kept.
    for (uint16_t code : {0x105, 0x105, 0x106, 0x1000, 0x0000, 0x0005, 0x0000, 0x0164})
        conn.SendCommand(nullptr, code);
    Events status;
    for (const auto& e : host.events)
        if (e.rfind("status", 0) == 0) status.push_back(e);
    // Two 0x105 commands give "Fahrdatensatz 5" once, then 0x106 gives 6; the later codes clear
    // the field twice.
    EXPECT_EQ(status,
              (Events{"status Fahrdatensatz 5", "status Fahrdatensatz 6", "status ", "status "}));
}

struct LoginCase {
    int level;
    const char* line; // empty: Open fails without sending
};

class LoginTable : public ::testing::TestWithParam<LoginCase> {};

TEST_P(LoginTable, SendsTheLevelsCodeAndPassword) {
    CRecordingHost host;
    CSvxConnection conn(&host);
    auto p = std::make_unique<CScriptPort>();
    CScriptPort* port = p.get();
    conn.SetPort(std::move(p));
    CIntelHex reply;
    // An empty expected line marks a level whose Open must fail.
    bool expectOk = *GetParam().line != '\0';
    if (expectOk) {
        // The reply echoes the code of the expected line.
        reply.Parse(GetParam().line);
        port->replies = {ReplyLine(reply.GetCode(), 0)};
    }
    EXPECT_EQ(conn.Open(GetParam().level, "AB"), expectOk);
    if (expectOk) {
        ASSERT_EQ(port->sent.size(), 1u);
        EXPECT_EQ(port->sent[0], GetParam().line);
        // The login uses a budget of 200.
        EXPECT_EQ(port->budgets[0], 200);
    } else {
        EXPECT_TRUE(port->sent.empty());
    }
}

// Levels 0 and 1 send codes 0xFE00 and 0xFF00 without data. Levels 2 to 4 send 0xFF01 to 0xFF03
// with "AB" as 0x41 0x42. Level 5 sends what level 4 does. Level 6 fails before sending.
INSTANTIATE_TEST_SUITE_P(Levels, LoginTable,
                         ::testing::Values(LoginCase{0, ":00FE000002"}, LoginCase{1, ":00FF000001"},
                                           LoginCase{2, ":02FF010041427B"},
                                           LoginCase{3, ":02FF020041427A"},
                                           LoginCase{4, ":02FF0300414279"},
                                           LoginCase{5, ":02FF0300414279"}, LoginCase{6, ""}),
                         [](const auto& info) {
                             // Names each instance after its level.
                             return "Level" + std::to_string(info.param.level);
                         });

TEST_F(SvxConnectionTest, OpenWithNegativeLevelOpensThePortOnly) {
    EXPECT_TRUE(conn.Open(-1, ""));
    EXPECT_EQ(port->nOpens, 1);
    EXPECT_TRUE(port->sent.empty());
}

TEST_F(SvxConnectionTest, FailedPortOpenShowsTheSystemTextAndCloses) {
    port->bOpenOk = false;
    EXPECT_FALSE(conn.Open(1, ""));
    // A failed port open sets error 224, closes the connection and shows the port's own number and
    // text.
    EXPECT_EQ(conn.GetError(), 224);
    EXPECT_FALSE(conn.IsOpen());
    EXPECT_EQ(host.events, (Events{"error 13 Permission denied (13). dialout"}));
}

// Setup page stand-in: asks for the scan once and accepts the reply it is told to.
class CScanPage : public CScriptPage, public CBusIdentification {
public:
    bool bScan = true;
    bool bAccept = true;
    std::vector<std::string> replies;
    bool GetScanLine(std::string& line) override {
        // Without bScan the page offers no line, and the connection skips the scan.
        if (bScan) line = CSvxConnection::kScanLine;
        return bScan;
    }
    bool EvaluateScan(const std::string& reply) override {
        replies.push_back(reply);
        return bAccept;
    }
};

TEST_F(SvxConnectionTest, OpenIdentifiesTheBusBeforeTheLogin) {
    CScanPage setup;
    setup.nCode = 0xFF00;
    conn.SetPage(ESvxPage::Setup, &setup);
    // The first reply answers the scan, and the second answers the login of level 1.
    port->replies = {":00100102ED\r@", ReplyLine(0xFF00, 0)};
    EXPECT_TRUE(conn.Open(1, ""));
    ASSERT_EQ(port->sent.size(), 2u);
    // The scan goes out first, with a budget of 200, and its raw reply goes to EvaluateScan.
    EXPECT_EQ(port->sent[0], "!:00100100EF");
    EXPECT_EQ(port->budgets[0], 200);
    EXPECT_EQ(setup.replies, (Events{":00100102ED\r@"}));
    EXPECT_EQ(setup.got.size(), 1u); // the login reply went to the Setup page

    setup.bAccept = false;
    port->sent.clear();
    port->replies = {"garbage"};
    // A refused scan stops the Open before any login is sent.
    EXPECT_FALSE(conn.Open(1, ""));
    EXPECT_EQ(port->sent.size(), 1u); // no login after a failed identification
    EXPECT_TRUE(conn.IsOpen());       // the Setup page decides when to give the port back

    setup.bScan = false;
    port->sent.clear();
    port->replies = {ReplyLine(0xFF00, 0)};
    // With no scan line, only the login is sent.
    EXPECT_TRUE(conn.Open(1, ""));
    EXPECT_EQ(port->sent, (Events{":00FF000001"}));
}

TEST_F(SvxConnectionTest, LogoutAndCloseForgetTheDrive) {
    CScriptPage status;
    conn.SetPage(ESvxPage::Status, &status);
    conn.SetBusAddress(3);
    // The logout record, code 0xFE00, goes to the current bus address 3.
    port->replies = {ReplyLine(0xFE00, 3)};
    EXPECT_TRUE(conn.Logout());
    EXPECT_EQ(port->sent[0], ":00FE0003FF");
    // After the logout the bus address is cleared, and the host goes offline first.
    EXPECT_EQ(conn.GetBusAddress(), CSvxConnection::kNoBusAddress);
    EXPECT_EQ(host.events.front(), "offline");
    conn.Close();
    EXPECT_FALSE(conn.IsOpen());
    // Close has the status page discard its popup once.
    EXPECT_EQ(status.nDiscards, 1);
}

TEST_F(SvxConnectionTest, StoreInDriveSendsAClearedRecordWithTheLongBudget) {
    // An interval of an hour leaves time for just the one keep-alive the store itself grants.
    conn.SetPaintInterval(std::chrono::hours(1));
    conn.Record().InitCode(5);
    conn.Record().AddByte(0x55); // left over from an earlier exchange
    port->replies = {ReplyLine(0x1007, 0)};
    EXPECT_TRUE(conn.StoreInDrive());
    // The leftover byte is dropped: a cleared record with code 0x1007 and a budget of 6000.
    EXPECT_EQ(port->sent[0], ":00100700E9");
    EXPECT_EQ(port->budgets[0], 6000);
    EXPECT_EQ(host.ui.m_nKeepAlive, 1); // the window may paint while the drive stores

    conn.SetPaintInterval(std::chrono::steady_clock::duration::zero());
    port->replies = {ReplyLine(5, 0)};
    conn.SendCommand(nullptr, 5);
    EXPECT_GT(host.ui.m_nKeepAlive, 1); // an ordinary wait lets the window answer as well
}

// Whatever the window starts while an exchange waits is refused at once, and the running
// exchange keeps its request (sent again after ":?") and gets its reply.
TEST_F(SvxConnectionTest, AnExchangeAskedForWhileOneWaitsIsRefused) {
    CScriptPage io;
    conn.SetPage(ESvxPage::IoBus, &io);
    io.nBuilt = 0x000F;
    std::vector<bool> nested;
    // The keep-alive runs while the connection waits, so each call here starts while an exchange
    // is running.
    host.ui.m_fnKeepAlive = [&] {
        nested = {conn.IsBusy(),
                  conn.SendCommand(&page, 7),
                  conn.WriteBlock(&page, 5),
                  conn.Open(1, ""),
                  conn.Logout(),
                  conn.StoreInDrive(),
                  conn.IoBusRequest(0),
                  conn.SingleStep(true),
                  conn.PollStatus()};
    };
    port->replies = {":?\r@", ReplyLine(5, 0, {0x12})};
    EXPECT_TRUE(conn.SendCommand(&page, 5));
    // Only IsBusy answers true; every exchange, and Open, is refused.
    EXPECT_EQ(nested,
              (std::vector<bool>{true, false, false, false, false, false, false, false, false}));
    // The nested calls changed nothing: the resend after ":?" matches the first line.
    EXPECT_EQ(port->sent, (Events{":00000500FB", ":00000500FB"}));
    ASSERT_EQ(page.got.size(), 1u);
    EXPECT_EQ(page.got[0], std::vector<uint8_t>{0x12});
    EXPECT_FALSE(conn.IsBusy());
}

// Exchanges back to back hand the window its events; what the window then tries (a timer or
// a monitor starting an exchange of its own) is refused and leaves the running exchange alone,
// down to the resend after ":?" that formats the shared record once more.
TEST_F(SvxConnectionTest, WindowPaintingDuringAnExchangeCannotDisturbIt) {
    conn.SetPaintInterval(std::chrono::steady_clock::duration::zero());
    std::vector<bool> nested;
    // Besides starting an exchange, the callback overwrites the shared record and line, as a page
    // would.
    host.ui.m_fnKeepAlive = [&] {
        nested.push_back(conn.SendCommand(nullptr, 0x1000));
        conn.Record().InitCode(0x1000); // as far as a page gets before the link refuses
        conn.Record().AddByte(0x77);
        conn.Line() = "?";
    };
    port->replies = {":?\r@", ReplyLine(5, 0, {0x12})};
    EXPECT_TRUE(conn.SendCommand(&page, 5));
    // Neither write reached the port: both lines are the request for code 5.
    EXPECT_EQ(port->sent, (Events{":00000500FB", ":00000500FB"}));
    ASSERT_EQ(page.got.size(), 1u);
    EXPECT_EQ(page.got[0], std::vector<uint8_t>{0x12});
    EXPECT_GE(host.ui.m_nKeepAlive, 2);
    EXPECT_FALSE(nested.empty());
    EXPECT_EQ(std::count(nested.begin(), nested.end(), true), 0);
    EXPECT_FALSE(conn.IsBusy());

    // A raw line holds the port as well: what the window starts meanwhile is refused instead
    // of waiting for the port.
    nested.clear();
    port->replies = {"\r@"};
    // SingleStep sends a raw line, and the callback's exchanges are refused during it too.
    EXPECT_TRUE(conn.SingleStep(true));
    EXPECT_EQ(std::count(nested.begin(), nested.end(), true), 0);
    EXPECT_EQ(port->sent.back(), "STEP 1");
}

// Logging out ends a session, also when the owner is torn down while logged in: by then the
// person's window may be gone, so it is handed nothing, however long the logout takes.
TEST(SvxConnectionTeardown, LogsOutWithoutTheWindow) {
    CRecordingHost host;
    // Logged in at level 4 when the connection is destroyed.
    host.nLevel = 4;
    auto port = std::make_unique<CScriptPort>();
    // One reply is for the explicit Logout, the other for the logout the destructor performs.
    port->replies = {ReplyLine(0xFE00, 0), ReplyLine(0xFE00, 0)};
    {
        CSvxConnection conn(&host);
        conn.SetPort(std::move(port));
        conn.SetPaintInterval(std::chrono::steady_clock::duration::zero());
        EXPECT_TRUE(conn.Logout());
    }
    // Both logouts reach the status line, each as offline then error 0.
    EXPECT_EQ(host.events, (Events{"offline", "error 0", "offline", "error 0"}));
    // Despite a paint interval of zero, no logout hands the window a keep-alive.
    EXPECT_EQ(host.ui.m_nKeepAlive, 0);
}

TEST_F(SvxConnectionTest, StoreInDriveCountsTheSecondsAndClearsThemWhenDone) {
    svxtest::CManualClock clock;
    conn.SetClock(clock);
    // The port spends 2100 ms on the shared manual clock in 100 ms steps, letting the connection
    // idle between them.
    port->pClock = &clock;
    port->nStall_ms = 2100;
    port->replies = {ReplyLine(0x1007, 0)};
    EXPECT_TRUE(conn.StoreInDrive());
    std::vector<std::string> counted;
    for (const std::string& e : host.events)
        if (e.find("gespeichert") != std::string::npos) counted.push_back(e);
    // 2100 ms hold two full seconds, so "1 s" and "2 s" each appear once, with no repeats.
    EXPECT_EQ(counted,
              (std::vector<std::string>{"status Parameter werden im Antrieb gespeichert ... 1 s",
                                        "status Parameter werden im Antrieb gespeichert ... 2 s"}))
        << "each second once";
    // Once done, the status field is cleared.
    EXPECT_EQ(host.events.back(), "status ");

    // A drive that never answers keeps the failure in the status field.
    host.events.clear();
    port->replies = {std::string()};
    EXPECT_FALSE(conn.StoreInDrive());
    // A store that gets no answer leaves its failure in the status field.
    EXPECT_NE(host.events.back(), "status ");
}

TEST_F(SvxConnectionTest, PasswordsAndSingleStepDependOnTheDrivesRecords) {
    // Without option bit 0x8 there is no password record, and nothing is sent.
    EXPECT_FALSE(conn.ChangePassword("ALT", "NEU"));
    EXPECT_TRUE(port->sent.empty());
    port->replies = {"\r@", "\r@"};
    // Raw lines: the result is the transfer's own, and the reply is not checked as a record.
    EXPECT_TRUE(conn.SingleStep(true)); // raw line: the transfer's own result
    EXPECT_TRUE(conn.StepNext());
    EXPECT_EQ(port->sent, (Events{"STEP 1", "STEP"}));

    // Option bit 0x8 switches password and single step to records.
    host.nOptions = 0x8;
    port->sent.clear();
    port->replies = {ReplyLine(0x1009, 0), ReplyLine(0x1008, 0), ReplyLine(0xFF04, 0)};
    EXPECT_TRUE(conn.ChangePassword("AB", "C"));
    EXPECT_TRUE(conn.SingleStep(false));
    EXPECT_TRUE(conn.SendServicePassword("X"));
    // Code 0x1009 carries "AB", 0, "C", 0; code 0x1008 carries 0 for false; code 0xFF04 carries
    // "X".
    EXPECT_EQ(port->sent, (Events{":0510090041420043001C", ":0110080000E7", ":01FF040058A4"}));
}

TEST_F(SvxConnectionTest, PageBuiltRequests) {
    CScriptPage dl, motion;
    conn.SetPage(ESvxPage::Download, &dl);
    conn.SetPage(ESvxPage::Fahrdaten, &motion);

    // The download page names the module itself; a reply from another module is not ours.
    dl.nCode = 0xE002;
    // The built value puts module 0x85 in the address field and 0xE002 in the code.
    dl.nBuilt = 0x85E002;
    port->replies = {ReplyLine(0xE002, 0x85, {1}), ReplyLine(0xE002, 0x86, {1})};
    EXPECT_TRUE(conn.DownloadRequest(0));
    EXPECT_EQ(port->sent[0], ":00E0028599");
    EXPECT_EQ(dl.got.size(), 1u);
    // A reply from module 0x86 does not match the request to 0x85.
    EXPECT_FALSE(conn.DownloadRequest(0));

    // Writing: the reply is compared, not handed to the page.
    dl.nBuilt = 0x85E011;
    port->replies = {ReplyLine(0xE011, 0x85)};
    EXPECT_TRUE(conn.DownloadRequest(1));
    // builds records kind/n/flag; the write passes flag 1.
    EXPECT_EQ(dl.builds.back(), "0/0/1");

    // Nothing to send: done for a page request, a failure for start and stop.
    size_t sent = port->sent.size();
    motion.nBuilt = 0;
    // A page request with nothing built counts as done, without sending.
    EXPECT_TRUE(conn.FahrdatenRequest(1));
    EXPECT_FALSE(conn.StartMotion(4));
    EXPECT_FALSE(conn.StopMotion());
    EXPECT_EQ(port->sent.size(), sent);
    // A page request, a start of record 4 and a stop each asked the page, as kinds 0, 1 and 2.
    EXPECT_EQ(motion.builds, (Events{"0/0/1", "1/4/0", "2/-1/0"}));

    // A role whose page is not built yet has nothing to send either; start and stop still
    // need their page.
    conn.SetPage(ESvxPage::Fahrdaten, nullptr);
    // No IoBus page is set, so the request has nothing to send and succeeds.
    EXPECT_TRUE(conn.IoBusRequest(0));
    EXPECT_FALSE(conn.StartMotion(4));
    EXPECT_EQ(port->sent.size(), sent);
}

TEST_F(SvxConnectionTest, TraceAndControllerRequests) {
    CScriptPage trace;
    conn.SetPage(ESvxPage::Trace, &trace);
    port->replies = {ReplyLine(10, 0), ReplyLine(28, 0), ReplyLine(32, 0)};
    // The trace calls return the reply's code.
    EXPECT_EQ(conn.TraceStart(13, 2), 10u);
    EXPECT_EQ(conn.TraceTrigger(5, 1, 2, 0x0304, 0x0506), 28u);
    EXPECT_TRUE(conn.ControllerRequest(0x1234));
    // TraceStart(14, 0) returns 0 and sends nothing; only three lines go out.
    EXPECT_EQ(conn.TraceStart(14, 0), 0u);
    EXPECT_EQ(port->sent,
              (Events{":03000A0080000271", ":08001C00004001020304050687", ":02002000123498"}));

    struct {
        uint32_t options;
        const char* line;
    } const header[] = {{0x0, ":00000B00F5"},
                        {0x480, ":00001F00E1"},
                        {0x180, ":00002200DE"},
                        {0x80, ":00001D00E3"}};
    // The header record's code depends on the drive's option bits.
    for (const auto& c : header) {
        host.nOptions = c.options;
        port->sent.clear();
        conn.TraceReadHeader();
        EXPECT_EQ(port->sent.at(0), c.line) << c.options;
    }
}

TEST(SvxConnection, WithoutPortEveryExchangeFails) {
    CSvxConnection conn;
    // With no port set, Transact returns 0 and the other calls fail.
    EXPECT_EQ(conn.Transact(nullptr, false), 0u);
    EXPECT_FALSE(conn.SendCommand(nullptr, 0));
    EXPECT_FALSE(conn.SingleStep(true));
}

} // namespace
