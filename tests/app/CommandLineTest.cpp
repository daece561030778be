#include "app/CommandLine.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

struct Case {
    const char* line = "";
    bool batch = false;
    int level = 0;
    const char* file = ""; // relative names are checked against the absolute form
    const char* password = "";
    const char* port = "";
};

const Case kCases[] = {
    {"", false, 0, "", "", ""},
    {"-s /tmp/a.mkd COM1", true, 1, "/tmp/a.mkd", "", "COM1"},
    {"-o3 -l /tmp/a.mkd -p geheim COM2", true, 3, "/tmp/a.mkd", "geheim", "COM2"},
    {"/o3 /l /tmp/a.mkd /p geheim COM2", true, 3, "/tmp/a.mkd", "geheim", "COM2"},
    {"-O3,-L,/tmp/a.mkd,-P,x,COM2", true, 3, "/tmp/a.mkd", "x", "COM2"},
    {"-o3\t-l\t/tmp/a.mkd\tCOM2", true, 3, "/tmp/a.mkd", "", "COM2"},
    {"-o3 -l /tmp/a.mkd", false},      // no interface name
    {"-o5 -l /tmp/a.mkd COM2", false}, // level out of range
    {"-o0 -l /tmp/a.mkd COM2", false}, // level out of range
    {"-o2 -o3 -l /tmp/a.mkd COM2", true, 2, "/tmp/a.mkd", "", "COM2"},
    {"-o4 -s /tmp/a.mkd COM2", true, 1, "/tmp/a.mkd", "", "COM2"}, // s is always level 1
    {"-s \"/tmp/mit blank.mkd\" COM1", true, 1, "/tmp/mit blank.mkd", "", "COM1"},
    {"-s \"/tmp/a.mkd\"x COM1", false}, // letter after a closing quote
    {"-s /tmp/a.mkd COM1 -p x", false}, // interface name must come last
    {"-s /tmp/a.mkd COM1 COM2", false},
    {"-l -p x /tmp/a.mkd COM1", false},                             // option while one waits
    {"-o2 -l /tmp/a.mkd -p", false},                                // option waits at the end
    {"-xo2 -l /tmp/a.mkd COM1", true, 2, "/tmp/a.mkd", "", "COM1"}, // unknown letter skipped
    {"-o2 COM1", false},                                            // no file
    {"-l /tmp/a.mkd COM1", false},                                  // no level
    {"-s /tmp/a.mkd /dev/pts/7", true, 1, "/tmp/a.mkd", "", "/dev/pts/7"},
    {"-s /tmp/a.mkd \"\"", false}, // empty interface name
    {"-s a.mkd SV955", true, 1, "a.mkd", "", "SV955"},
    {"--help", false},
};

TEST(CommandLine, Grammar) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        CBatchArgs args;
        bool batch = svx::ParseBatchArguments(c.line, args);
        ASSERT_EQ(batch, c.batch);
        if (!batch) continue;
        EXPECT_EQ(args.m_nLevel, c.level);
        std::filesystem::path expected = std::filesystem::absolute(c.file).lexically_normal();
        EXPECT_EQ(args.m_strFile, expected.string());
        EXPECT_EQ(args.m_strPassword, c.password);
        EXPECT_EQ(args.m_strPort, c.port);
    }
}

TEST(CommandLine, JoinedArgumentsKeepBlanksInOneArgument) {
    const char* argv[] = {"pendravisor", "-s", "/tmp/mit blank.mkd", "COM1"};
    std::string line = svx::JoinArguments(4, argv);
    CBatchArgs args;
    ASSERT_TRUE(svx::ParseBatchArguments(line, args));
    EXPECT_EQ(args.m_strFile, "/tmp/mit blank.mkd");
    EXPECT_EQ(args.m_strPort, "COM1");
}

} // namespace
