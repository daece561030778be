// The virtual drive's answers byte for byte: a table of request lines and the exact bytes the
// bus sends back, run on fresh buses of one and three drives.
#include "drivelink/Intelhex.h"
#include "sim/SimBus.h"

#include <gtest/gtest.h>

namespace {

struct Exchange {
    const char* request;
    const char* reply; // exact bytes, "" = the bus stays silent
};

struct Case {
    const char* name;
    int drives;
    ESimProfile profile;
    std::vector<Exchange> exchanges; // run in order on one bus
};

CSimOptions Options(int drives, ESimProfile profile) {
    CSimOptions o;
    o.m_nDrives = drives;
    o.m_eProfile = profile;
    o.m_astrPassword[2] = "ABC";
    o.m_nStoreDelay_ms = 0;
    return o;
}

const Case kCases[] = {
    {"ScanOneDrive", 1, ESimProfile::Modern, {{"!:00100100EF", ":00100101EE\r\n@"}}},
    {"ScanThreeDrives", 3, ESimProfile::Modern, {{"!:00100100EF", ":00100103EC\r\n@"}}},
    {"NotARecord",
     1,
     ESimProfile::Modern,
     {{"hello", ":?\r@"},
      {":00000100FE", ":?\r@"},  // wrong checksum
      {":00000100FF@", ":?\r@"}, // "@" right after the record
      {":0100", ":?\r@"},
      {"\x01\x02\xff", ":?\r@"}}},
    {"NothingBeforeLogin",
     1,
     ESimProfile::Modern,
     {{":00000100FF", ":12FFFF0000064E6963687420616E67656D656C646574BE\r\n@"}}},
    {"LoginLevels",
     1,
     ESimProfile::Modern,
     {{":00FF000001", ":00FF000001\r\n@"},
      {":03FF010041424436", ":13FFFF00000246616C73636865732050617373776F727441\r\n@"},
      {":03FF010041424337", ":00FF010000\r\n@"}, // the password does not come back
      {":00fe000002", ":00FE000002\r\n@"}}},     // lower case accepted, upper case sent
    {"AddressesOfOneDrive",
     1,
     ESimProfile::Modern,
     {{":00FF000001", ":00FF000001\r\n@"}, {":00000102FD", ""}}},
    {"AddressesOfThreeDrives",
     3,
     ESimProfile::Modern,
     {{":00FF000001", ""}, {":00FF0002FF", ":00FF0002FF\r\n@"}, {":00FF0004FD", ""}}},
    {"IdentityClassic",
     1,
     ESimProfile::Classic,
     {{":00FF000001", ":00FF000001\r\n@"},
      {":00000100FF", ":1800010053565820323031302020202020533030303031312E313061FE\r\n@"},
      {":01000E001FD2", ":02000E000000F0\r\n@"}}},
    {"IdentityModern",
     1,
     ESimProfile::Modern,
     {{":00FF000001", ":00FF000001\r\n@"},
      {":00000100FF", ":1C00010053565820343033302050422020533030303031332E313263000000009E\r\n@"},
      {":01000E001FD2", ":11000E0003400304060708090A0B0C0E1011171819E1\r\n@"}}},
    {"StatusAtRest",
     1,
     ESimProfile::Classic,
     {{":00FF000001", ":00FF000001\r\n@"},
      {":0000000000", ":180000000002350026001F0000000000000000000000000000008100EB\r\n@"}}},
    {"BlocksAndRefusals",
     1,
     ESimProfile::Modern,
     {{":00FF000001", ":00FF000001\r\n@"},
      {":00000500FB", ":1C0005000000000000000000000000000101000100016E4D6D00006E0000000045\r\n@"},
      // a write below the level the drive needs
      {":1C0005000000000000000000000000000101000100016E526D00006E0000000040",
       ":1AFFFF0000035A756772696666736562656E65207A75206E69656472696785\r\n@"},
      {":00000300FD", ":14FFFF000001556E62656B616E6E7465722042656665686C0A\r\n@"},
      {":00000200FE", ":140002000000000000000000007D0BB817700001000103E836\r\n@"}}},
    {"PasswordOfEachLevel",
     1,
     ESimProfile::Modern,
     {{":00FF000001", ":00FF000001\r\n@"},
      {":03FF010041424337", ":00FF010000\r\n@"},
      {":03FF020041424336", ":13FFFF00000246616C73636865732050617373776F727441\r\n@"}}},
    // Stepping down needs no password; stepping up again does.
    {"StepDownWithoutPassword",
     1,
     ESimProfile::Modern,
     {{":00FF000001", ":00FF000001\r\n@"},
      {":00FF010000", ":13FFFF00000246616C73636865732050617373776F727441\r\n@"},
      {":03FF010041424337", ":00FF010000\r\n@"},
      {":00FF010000", ":00FF010000\r\n@"},
      {":00FF000001", ":00FF000001\r\n@"},
      {":00FF010000", ":13FFFF00000246616C73636865732050617373776F727441\r\n@"}}},
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class SimConformance : public ::testing::TestWithParam<Case> {};

TEST_P(SimConformance, RepliesByteForByte) {
    const Case& c = GetParam();
    CSimBus bus(Options(c.drives, c.profile));
    for (const Exchange& e : c.exchanges)
        EXPECT_EQ(bus.Exchange(e.request), e.reply) << "request " << e.request;
}

INSTANTIATE_TEST_SUITE_P(Table, SimConformance, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Level 4 needs its own password; with it the drive takes blocks and checks them.
TEST(SimConformanceWrite, BlockChecksAtLevelFour) {
    CSimOptions o = Options(1, ESimProfile::Modern);
    o.m_astrPassword[4] = "X";
    CSimBus bus(o);
    ASSERT_EQ(bus.Exchange(":01FF030058A5"), ":00FF0300FE\r\n@");
    // fieldbus block one byte short
    EXPECT_EQ(bus.Exchange(":0400090000000303ED"),
              ":17FFFF000004446174656E626C6F636B206665686C657268616674B7\r\n@");
    // user quantity 0 is outside 1..65000; the text is Windows-1252 ("ß" = DF, "ä" = E4)
    EXPECT_EQ(bus.Exchange(":1C0005000000000000000000000000000101000000016E526D00006E0000000041"),
              ":28FFFF00000557657274206175DF657268616C6220646573207A756CE473736967656E2042657265"
              "6963687367\r\n@");
    // the refused block left the drive's settings as they were
    EXPECT_EQ(bus.Exchange(":00000500FB"),
              ":1C0005000000000000000000000000000101000100016E4D6D00006E0000000045\r\n@");
    EXPECT_EQ(bus.Exchange(":050009000000030300EC"), ":050009000000030300EC\r\n@");
}

} // namespace

namespace {

// Every code of the table and its neighbours, with random data, at the highest level: each
// reply is a valid record (the echo or the error reply), and the drive keeps answering.
TEST(SimConformanceRobust, RandomRequestsGetWellFormedReplies) {
    CSimOptions o = Options(1, ESimProfile::Modern);
    o.m_astrPassword[4] = "X";
    CSimBus bus(o);
    ASSERT_EQ(bus.Exchange(":01FF030058A5"), ":00FF0300FE\r\n@");
    const uint16_t codes[] = {0x0000, 0x0001, 0x0002, 0x0005, 0x0008, 0x0009, 0x000E, 0x0019,
                              0x001B, 0x0023, 0x0024, 0x0025, 0x0100, 0x0163, 0x0164, 0x1000,
                              0x1002, 0x1004, 0x1008, 0x1009, 0xFF04, 0x0003, 0x7777, 0x0004,
                              0x0007, 0x000C, 0x0011, 0x0026, 0x0029, 0x0032, 0x0033, 0x2030};
    uint32_t seed = 4711;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u, seed >> 16; };
    for (int i = 0; i < 3000; ++i) {
        CIntelHex request;
        request.SetCode(codes[next() % std::size(codes)]);
        int n = int(next() % 40);
        for (int k = 0; k < n; ++k)
            request.AddByte(uint8_t(next()));
        std::string reply = bus.Exchange(request.Format());
        ASSERT_TRUE(reply.ends_with("\r\n@")) << request.Format() << " -> " << reply;
        CIntelHex parsed;
        ASSERT_TRUE(parsed.Parse(reply.substr(0, reply.size() - 3))) << reply;
        EXPECT_TRUE(parsed.GetCode() == request.GetCode() || parsed.GetCode() == 0xFFFF)
            << request.Format() << " -> " << reply;
    }
    bus.Exchange(":00FF000001");
    EXPECT_EQ(bus.Exchange(":00000200FE").substr(0, 9), ":14000200");
}

} // namespace
