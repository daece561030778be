/*
 * Checks the batch command-line grammar and the password sources. Each line of a case table goes
 * through svx::CheckBatchLine and svx::ParseBatchArguments, and the two must agree on it. For
 * Batch lines the test compares the parsed level, file, password, port and compare flag, and for
 * Invalid lines a fragment of the German reason. svx::CheckBatchWords is checked on words the
 * shell has already split. svx::ResolveBatchPassword is checked reading from a pipe and from an
 * environment variable.
 */
#include "app/CommandLine.h"
#include "app/BatchPassword.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using V = EBatchLine;

// One command line and the outcome it must give; the fields left at their defaults mean no level,
// file, password or port expected.
struct Case {
    const char* line = "";
    V verdict = V::Interactive;
    int level = 0;
    const char* file = "";     // relative names are checked against the absolute form;
                               // for an invalid line: a part of the reason
    const char* password = ""; // for an invalid line unused
    const char* port = "";
    bool compare = false;
};

// The rows show the grammar: options start with - or /, letters match in either case, and blanks,
// tabs or commas separate words. The first level given wins ("-o2 -o3" gives 2). -s forces level 1
// whatever -o says.
const Case kCases[] = {
    {"", V::Interactive},
    {"COM1", V::Interactive}, // no option: the window, as always
    {"-s /tmp/a.mkd COM1", V::Batch, 1, "/tmp/a.mkd", "", "COM1"},
    {"-o3 -l /tmp/a.mkd -p geheim COM2", V::Batch, 3, "/tmp/a.mkd", "geheim", "COM2"},
    {"/o3 /l /tmp/a.mkd /p geheim COM2", V::Batch, 3, "/tmp/a.mkd", "geheim", "COM2"},
    {"-O3,-L,/tmp/a.mkd,-P,x,COM2", V::Batch, 3, "/tmp/a.mkd", "x", "COM2"},
    {"-o3\t-l\t/tmp/a.mkd\tCOM2", V::Batch, 3, "/tmp/a.mkd", "", "COM2"},
    {"-o2 -o3 -l /tmp/a.mkd COM2", V::Batch, 2, "/tmp/a.mkd", "", "COM2"},
    {"-o4 -s /tmp/a.mkd COM2", V::Batch, 1, "/tmp/a.mkd", "", "COM2"}, // s is always level 1
    {"-s \"/tmp/mit blank.mkd\" COM1", V::Batch, 1, "/tmp/mit blank.mkd", "", "COM1"},
    {"-xo2 -l /tmp/a.mkd COM1", V::Batch, 2, "/tmp/a.mkd", "", "COM1"}, // unknown letter skipped
    {"-s /tmp/a.mkd /dev/pts/7", V::Batch, 1, "/tmp/a.mkd", "", "/dev/pts/7"},
    {"-s a.mkd SV955", V::Batch, 1, "a.mkd", "", "SV955"},
    {"-o4 -l a.mkd -p - COM1", V::Batch, 4, "a.mkd", "-", "COM1"}, // "-" is an argument
    {"--compare /tmp/a.mkd -o3 COM2", V::Batch, 3, "/tmp/a.mkd", "", "COM2", true},
    {"-o4 --compare /tmp/a.mkd -p x COM2", V::Batch, 4, "/tmp/a.mkd", "x", "COM2", true},
    // Options that form no job: refused with the reason, never the window.
    {"-o3 -l /tmp/a.mkd", V::Invalid, 0, "Schnittstelle fehlt"},
    {"-o5 -l /tmp/a.mkd COM2", V::Invalid, 0, "Level 1 bis 4"},
    {"-o0 -l /tmp/a.mkd COM2", V::Invalid, 0, "Level 1 bis 4"},
    {"-o1 -l /tmp/a.mkd COM2", V::Invalid, 0, "speichert aber in die Datei"},
    {"-s /tmp/b.mkd -l /tmp/a.mkd COM2", V::Invalid, 0, "speichert aber in die Datei"},
    {"-s \"/tmp/a.mkd\"x COM1", V::Invalid, 0, "Anführungszeichen"},
    {"-s /tmp/a.mkd COM1 -p x", V::Invalid, 0, "zuletzt: nach „COM1“ folgt noch „-p“"},
    {"-s /tmp/a.mkd COM1 COM2", V::Invalid, 0, "zuletzt"},
    {"-l -p x /tmp/a.mkd COM1", V::Invalid, 0, "Nach -l fehlt der Dateiname"},
    {"-o2 -l /tmp/a.mkd -p", V::Invalid, 0, "Nach -p fehlt das Passwort"},
    {"-o2 COM1", V::Invalid, 0, "Dateiname fehlt"},
    {"-l /tmp/a.mkd COM1", V::Invalid, 0, "-o2, -o3 oder -o4 vor -l"},
    {"-s /tmp/a.mkd \"\"", V::Invalid, 0, "Schnittstelle fehlt"},
    {"-h", V::Invalid, 0, "Unbekannte Option „-h“"},
    {"-x", V::Invalid, 0, "Unbekannte Option „-x“"},
    {"--compare /tmp/a.mkd COM2", V::Invalid, 0, "braucht den Level"},
    {"-s /tmp/b.mkd --compare /tmp/a.mkd COM2", V::Invalid, 0, "ohne -s, -l und -o1"},
    {"--compare -o3 COM2", V::Invalid, 0, "Nach --compare fehlt der Dateiname"},
};

// The verdict is asserted first, so a wrong verdict stops this case and prints its reason instead
// of a cascade of field mismatches.
TEST(CommandLine, Grammar) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        CBatchArgs args;
        std::string why;
        V verdict = svx::CheckBatchLine(c.line, args, why);
        ASSERT_EQ(verdict, c.verdict) << why;
        // ParseBatchArguments must succeed exactly for Batch lines; Interactive and Invalid both
        // return false.
        EXPECT_EQ(svx::ParseBatchArguments(c.line, args), c.verdict == V::Batch);
        if (c.verdict == V::Invalid) {
            // For Invalid rows the file column holds the reason fragment, e.g. "Level 1 bis 4" for
            // -o5 and -o0.
            EXPECT_NE(why.find(c.file), std::string::npos) << why;
        }
        // Only Batch lines have parsed fields worth comparing.
        if (c.verdict != V::Batch) continue;
        EXPECT_EQ(args.m_nLevel, c.level);
        // The parser is expected to store the file absolute and normalized: "a.mkd" compares as
        // the current directory joined with a.mkd, while "/tmp/a.mkd" stays as it is.
        std::filesystem::path expected = std::filesystem::absolute(c.file).lexically_normal();
        EXPECT_EQ(args.m_strFile, expected.string());
        EXPECT_EQ(args.m_strPassword, c.password);
        EXPECT_EQ(args.m_strPort, c.port);
        EXPECT_EQ(args.m_bCompare, c.compare);
    }
}

// The shell's arguments are taken as they are: quotes, blanks and commas inside one argument
// stay in it, and the password's place is known so that it can be wiped.
TEST(CommandLine, ShellArgumentsAreTakenAsTheyCome) {
    // Words already split by the shell, so quotes, blanks and commas inside one word are never
    // separators.
    struct WordsCase {
        std::vector<std::string> words;
        const char* file;
        const char* password;
    } cases[] = {
        {{"-o4", "-l", "/tmp/a.mkd", "-p", "\"geh", "COM1"}, "/tmp/a.mkd", "\"geh"},
        {{"-o4", "-l", "/tmp/a.mkd", "-p", "a\"b c", "COM1"}, "/tmp/a.mkd", "a\"b c"},
        {{"-s", "/tmp/x \"y\", z.mkd", "COM1"}, "/tmp/x \"y\", z.mkd", ""},
    };
    for (const WordsCase& c : cases) {
        CBatchArgs args;
        std::string why;
        ASSERT_EQ(svx::CheckBatchWords(c.words, args, why), V::Batch) << why;
        EXPECT_EQ(args.m_strFile, c.file);
        EXPECT_EQ(args.m_strPassword, c.password);
        EXPECT_EQ(args.m_strPort, "COM1");
        // The password's word index: in {"-o4","-l","/tmp/a.mkd","-p","\"geh","COM1"} the password
        // is word 4; without -p it is -1.
        EXPECT_EQ(args.m_nPasswordWord, *c.password ? 4 : -1);
    }
}

// A password of "-" means one line is read from the given descriptor per call, so each call must
// stop at the line end.
TEST(CommandLine, PasswordFromStandardInputOrEnvironment) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // 11 bytes: "vier\r\n" (6) and "rest\n" (5). The write end is closed next, so the third read
    // meets end of input instead of blocking.
    ASSERT_EQ(::write(fds[1], "vier\r\nrest\n", 11), 11);
    ::close(fds[1]);
    CBatchArgs fromStdin;
    fromStdin.m_bPassword = true;
    fromStdin.m_strPassword = "-";
    std::string why;
    EXPECT_TRUE(svx::ResolveBatchPassword(fromStdin, why, fds[0]));
    // The "\r\n" ending is stripped, not only "\n".
    EXPECT_EQ(fromStdin.m_strPassword, "vier");
    CBatchArgs empty = {};
    empty.m_bPassword = true;
    empty.m_strPassword = "-";
    EXPECT_TRUE(svx::ResolveBatchPassword(empty, why, fds[0])); // the next line
    EXPECT_EQ(empty.m_strPassword, "rest");
    empty.m_strPassword = "-";
    EXPECT_FALSE(svx::ResolveBatchPassword(empty, why, fds[0])); // end of input
    EXPECT_NE(why.find("Kein Passwort"), std::string::npos);
    ::close(fds[0]);

    ::setenv(svx::kPasswordVariable, "drei", 1);
    // fromEnv has no -p, so it takes the variable's value "drei"; given has -p "zwei", which must
    // be kept. The descriptor argument is left out for both.
    CBatchArgs fromEnv, given;
    given.m_bPassword = true;
    given.m_strPassword = "zwei";
    EXPECT_TRUE(svx::ResolveBatchPassword(fromEnv, why));
    EXPECT_TRUE(svx::ResolveBatchPassword(given, why));
    ::unsetenv(svx::kPasswordVariable);
    EXPECT_EQ(fromEnv.m_strPassword, "drei");
    EXPECT_EQ(given.m_strPassword, "zwei"); // -p wins over the variable
}

} // namespace
