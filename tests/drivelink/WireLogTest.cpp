// The link's wire log: the last 2000 lines, both ways, with no password in them; and the texts
// a line is shown with.
#include "drivelink/WireLog.h"

#include <functional>

#include <gtest/gtest.h>

#include "ScriptedLink.h"
#include "drivelink/SvxConnection.h"
#include "platform/Encoding.h"

namespace {

TEST(WireLogTest, KeepsTheLast2000EntriesAndNumbersGoOnAfterClear) {
    CWireLog log;
    for (int i = 0; i < 2005; ++i)
        log.Add(i % 2 ? EWireDir::Received : EWireDir::Sent, ":" + std::to_string(i));
    EXPECT_EQ(log.Size(), CWireLog::kCapacity);
    EXPECT_EQ(log.FirstSeq(), 5u);
    EXPECT_EQ(log.NextSeq(), 2005u);
    EXPECT_EQ(log.At(4), nullptr); // written over
    ASSERT_NE(log.At(5), nullptr);
    EXPECT_EQ(log.At(5)->text, ":5");
    EXPECT_EQ(log.At(5)->dir, EWireDir::Received);
    EXPECT_EQ(log.At(2004)->text, ":2004");
    EXPECT_EQ(log.At(2005), nullptr);

    log.Clear();
    EXPECT_EQ(log.Size(), 0u);
    EXPECT_EQ(log.At(2004), nullptr);
    log.Add(EWireDir::Sent, ":x");
    EXPECT_EQ(log.FirstSeq(), 2005u);
    EXPECT_EQ(log.At(2005)->text, ":x");

    log.SetEnabled(false);
    log.Add(EWireDir::Sent, ":y");
    EXPECT_EQ(log.NextSeq(), 2006u);
}

// Every request that carries a password goes through the link: the log keeps its code and
// address, never its data; the request on the wire is untouched.
TEST(WireLogTest, PasswordsAreMaskedForEveryRequestThatCarriesOne) {
    CRecordingHost host;
    host.nOptions = 0x8; // password change as a record
    CSvxConnection conn(&host);
    auto owned = std::make_unique<CScriptPort>();
    CScriptPort* port = owned.get();
    conn.SetPort(std::move(owned));
    const std::string secret = "GEHEIM";
    const std::string secretHex = "474548454"; // "GEHEI" on the wire, as hex digits

    struct CCase {
        const char* what;
        uint16_t code;
        const char* name;
        std::function<bool()> send;
    };
    const CCase cases[] = {
        {"login level 2", 0xFF01, "Login2", [&] { return conn.Open(2, secret); }},
        {"login level 3", 0xFF02, "Login3", [&] { return conn.Open(3, secret); }},
        {"login level 4", 0xFF03, "Login4", [&] { return conn.Open(4, secret); }},
        {"login level 5", 0xFF03, "Login4", [&] { return conn.Open(5, secret); }},
        {"service password", 0xFF04, "ServicePassword",
         [&] { return conn.SendServicePassword(secret); }},
        {"password change", 0x1009, "ChangePassword",
         [&] { return conn.ChangePassword(secret, "NEU"); }},
    };
    for (const CCase& c : cases) {
        port->sent.clear();
        port->replies = {ReplyLine(c.code, 0)};
        const uint64_t first = conn.WireLog().NextSeq();
        ASSERT_TRUE(c.send()) << c.what;
        ASSERT_EQ(port->sent.size(), 1u) << c.what;
        const std::string& wire = port->sent[0];
        EXPECT_NE(wire.find(secretHex), std::string::npos) << c.what; // the drive gets it

        const SWireEntry* request = conn.WireLog().At(first);
        ASSERT_NE(request, nullptr) << c.what;
        EXPECT_EQ(request->dir, EWireDir::Sent);
        ASSERT_EQ(request->text.size(), wire.size()) << c.what;
        EXPECT_EQ(request->text.substr(0, 9), wire.substr(0, 9)) << c.what;
        EXPECT_EQ(request->text.find_first_not_of('*', 9), std::string::npos) << request->text;
        EXPECT_EQ(svx::WireCodeText(*request), c.name) << c.what;
        for (uint64_t seq = first; seq < conn.WireLog().NextSeq(); ++seq)
            EXPECT_EQ(conn.WireLog().At(seq)->text.find(secretHex), std::string::npos) << c.what;
    }

    // Lines without a password stay as they were, lower-case hex is masked too.
    port->replies = {ReplyLine(0xFF00, 0)};
    ASSERT_TRUE(conn.Open(1, ""));
    EXPECT_EQ(conn.WireLog().At(conn.WireLog().NextSeq() - 2)->text, port->sent.back());
    std::string lower = ":06ff0100474548454"
                        "94d01";
    svx::MaskPassword(lower);
    EXPECT_EQ(lower, ":06ff0100" + std::string(14, '*'));
}

TEST(WireLogTest, LinesAreShownWithTheirCodeNameAndWithoutControlCharacters) {
    struct CCase {
        EWireDir dir;
        std::string line;
        std::string code;
        std::string text;
    };
    const CCase cases[] = {
        {EWireDir::Sent, "!:00100100EF", "Scan", "!:00100100EF"},
        {EWireDir::Received, ":00100101EE\r\n@", "Scan", ":00100101EE\\r\\n@"},
        {EWireDir::Sent, ":0001050A00F0", "Record 5", ":0001050A00F0"},
        {EWireDir::Sent, ":00777700FF", "0x7777", ":00777700FF"},
        {EWireDir::Received, ":?\r@", "", ":?\\r@"},
        {EWireDir::Sent, "STEP 1", "", "STEP 1"},
        {EWireDir::Received, std::string("\x1B[2J\xFF", 5), "", "\\x1B[2J\\xFF"},
        {EWireDir::NoReply, "", "", "keine Antwort"},
        {EWireDir::NoReply, "Input/output error (5)", "", "keine Antwort: Input/output error (5)"},
    };
    for (const CCase& c : cases) {
        SWireEntry e;
        e.dir = c.dir;
        e.text = c.line;
        EXPECT_EQ(svx::WireCodeText(e), c.code) << c.line;
        EXPECT_EQ(svx::WireLineText(e), c.text) << c.line;
    }
    // Texts from a file or a drive on their way to a terminal.
    EXPECT_EQ(svx::PrintableText("Gr\xC3\xBC\xC3\x9F\x65 \\ \x1B]0;x\x07\t\xC2\x85\xE2\x80\xAE!"),
              "Grüße \\ \\x1B]0;x\\x07\\t\\x85\\u202E!");
}

} // namespace
