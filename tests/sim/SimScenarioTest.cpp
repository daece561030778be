// The simulated drive's behaviour over several requests: motion, single step, quick stop,
// factory defaults, the state file and the scenario commands of stdin.
#include "SimTestUtil.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace simtest;

namespace {

// Builds the options every scenario test shares: the given number of drives, passwords for levels
// 3 to 5, and a store delay of zero.
CSimOptions Options(int drives = 1) {
    CSimOptions o;
    o.m_nDrives = drives;
    o.m_astrPassword[3] = "DREI";
    o.m_astrPassword[4] = "VIER";
    o.m_astrPassword[5] = "SERVICE";
    o.m_nStoreDelay_ms = 0;
    return o;
}

// Copies the characters without a terminating NUL, so a request that needs NUL separators must
// pass a std::string built with an explicit length, as the password-change test does.
std::vector<uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

void Login(CSimBus& bus, int level, const std::string& password = "", uint8_t address = 0) {
    // The login code is 0xFF00 plus level minus one, so level 3 sends 0xFF02 and level 1 sends
    // 0xFF00. A successful login echoes that code. A failed ASSERT here returns only from this
    // helper, not from the calling test.
    uint16_t code = uint16_t(0xFF00 + level - 1);
    ASSERT_EQ(Ask(bus, code, address, Bytes(password)).GetCode(), code);
}

// Motion record 5: relative position `target` at 6000 rpm with steep ramps, then next record.
std::vector<uint8_t> FastRecord(uint32_t target, int8_t next = 0) {
    // Builds a 26-byte record with the target big-endian in bytes 4 to 7 (8192 gives 00 00 20 00)
    // and the next record number in byte 20.
    return {0x17,
            0x70, // Drehzahl 6000
            0x01,
            0xF4, // Moment 500
            uint8_t(target >> 24),
            uint8_t(target >> 16),
            uint8_t(target >> 8),
            uint8_t(target),
            0x00,
            0x03,
            0xD0,
            0x90, // Beschleunigung 250000
            0x00,
            0x03,
            0xD0,
            0x90, // Verzoegerung 250000
            0,
            0,
            0,
            4,
            uint8_t(next), // ramps, direction, relative, next
            0,
            0,
            0,
            0,  // Wartezeit
            0}; // Bremse
}

TEST(SimScenario, StartedRecordMovesTheAxisToItsTarget) {
    CSimBus bus(Options());
    Login(bus, 3, "DREI");
    // Code 0x105 writes motion record 5 and the same code without data reads it back. The
    // byte-for-byte comparison checks that the drive stores the record unchanged.
    ASSERT_EQ(Ask(bus, 0x105, 0, FastRecord(8192)).GetCode(), 0x105);
    CIntelHex back = Ask(bus, 0x105);
    ASSERT_EQ(back.GetCount(), 26);
    EXPECT_EQ(std::vector<uint8_t>(back.Data(), back.Data() + 26), FastRecord(8192));

    // Code 0x1002 with data {5} starts record 5. WaitStatus returns the last status even if bit
    // 0x0008 never appears, so the checks below still catch a timeout.
    ASSERT_EQ(Ask(bus, 0x1002, 0, {5}).GetCode(), 0x1002);
    StatusBlock s = WaitStatus(bus, [](const StatusBlock& b) { return b.status & 0x0008; });
    EXPECT_EQ(s.position, 8192);
    EXPECT_EQ(s.speed, 0);
    EXPECT_EQ(s.status & 0x0104, 0x0100); // standing, no record running
    // Out of range record number and a missing byte are refused.
    EXPECT_EQ(Ask(bus, 0x1002, 0, {100}).GetCode(), 0xFFFF);
    EXPECT_EQ(Ask(bus, 0x1002).GetCode(), 0xFFFF);
}

TEST(SimScenario, SingleStepPausesBeforeTheNextRecord) {
    CSimBus bus(Options());
    Login(bus, 3, "DREI");
    // Record 5 names record 6 as its next record and both move 4096 relative. The axis therefore
    // pauses at 4096 and ends at 8192 once the step is released.
    ASSERT_EQ(Ask(bus, 0x105, 0, FastRecord(4096, 6)).GetCode(), 0x105);
    ASSERT_EQ(Ask(bus, 0x106, 0, FastRecord(4096)).GetCode(), 0x106);
    ASSERT_EQ(Ask(bus, 0x1008, 0, {1}).GetCode(), 0x1008);
    // Code 0x1008 with {1} turns single step on and shows as status bit 0x2000. Bit 0x4000 marks
    // the pause before the next record.
    EXPECT_EQ(Status(bus).status & 0x2000, 0x2000);
    ASSERT_EQ(Ask(bus, 0x1002, 0, {5}).GetCode(), 0x1002);
    StatusBlock s = WaitStatus(bus, [](const StatusBlock& b) { return b.status & 0x4000; });
    EXPECT_EQ(s.position, 4096);
    // The raw line of drives without the single-step code goes on as well.
    EXPECT_EQ(bus.Exchange("STEP"), "OK\r\n@");
    s = WaitStatus(bus, [](const StatusBlock& b) { return b.position == 8192 && b.speed == 0; });
    EXPECT_EQ(s.position, 8192);
    EXPECT_EQ(s.status & 0x4000, 0);
    EXPECT_EQ(bus.Exchange("STEP 0"), "OK\r\n@");
    EXPECT_EQ(Status(bus).status & 0x2000, 0);
}

TEST(SimScenario, QuickStopFromOutsideAndByServicePassword) {
    CSimBus bus(Options());
    Login(bus, 1);
    // Only the long block read with code 0x1000 carries the quick-stop byte at offset 33. The
    // block read with code 0 has 24 bytes, so Status leaves quickStop at zero for it.
    EXPECT_EQ(Status(bus).count, 34);
    EXPECT_EQ(Status(bus, 0, 0).count, 24); // the short block has no quick-stop byte

    bus.SetQuickStop(0, true);
    StatusBlock s = Status(bus);
    EXPECT_EQ(s.quickStop, 0x80);
    EXPECT_EQ(s.status & 0x0080, 0x0080);
    // Ending it needs the highest level; a start is refused meanwhile.
    EXPECT_EQ(Ask(bus, 0x25, 0, {2}).GetCode(), 0xFFFF);
    bus.SetQuickStop(0, false);
    EXPECT_EQ(Status(bus).quickStop, 0);

    // 0xFF04 is the level-5 login. A wrong password leaves the quick stop untouched, and the right
    // one sets it to 0x40, the value the outside quick stop never uses.
    EXPECT_EQ(Ask(bus, 0xFF04, 0, Bytes("FALSCH")).GetCode(), 0xFFFF);
    EXPECT_EQ(Status(bus).quickStop, 0);
    ASSERT_EQ(Ask(bus, 0xFF04, 0, Bytes("SERVICE")).GetCode(), 0xFF04);
    EXPECT_EQ(Status(bus).quickStop, 0x40);
    EXPECT_EQ(Ask(bus, 0x1002, 0, {0}).GetCode(), 0xFFFF);
    EXPECT_EQ(Ask(bus, 0x25).GetCode(), 0x25); // cancel: echo only
    EXPECT_EQ(Status(bus).quickStop, 0x40);
    EXPECT_EQ(Ask(bus, 0x25, 0, {2}).GetCode(), 0x25);
    s = Status(bus);
    EXPECT_EQ(s.quickStop, 0);
    EXPECT_EQ(s.status & 0x0080, 0);
}

TEST(SimScenario, FactoryDefaultsResetTheChosenGroupsOnly) {
    CSimBus bus(Options());
    Login(bus, 4, "VIER");
    // Code 0x24 with no data lists the group numbers that may be reset.
    CIntelHex groups = Ask(bus, 0x24);
    EXPECT_EQ(std::vector<uint8_t>(groups.Data(), groups.Data() + groups.GetCount()),
              (std::vector<uint8_t>{0, 0x23, 0, 9, 0, 5, 1, 0, 1, 0x64}));
    CIntelHex system = Ask(bus, 5);
    std::vector<uint8_t> changed(system.Data(), system.Data() + 28);
    // Byte 3 of the 28-byte system block is changed so the reset below can be seen.
    changed[3] = 100; // reference offset 100
    ASSERT_EQ(Ask(bus, 5, 0, changed).GetCode(), 5);
    ASSERT_EQ(Ask(bus, 0x107, 0, FastRecord(1)).GetCode(), 0x107);
    // An unknown group refuses the whole request.
    EXPECT_EQ(Ask(bus, 0x24, 0, {0, 5, 0x12, 0x34}).GetCode(), 0xFFFF);
    EXPECT_EQ(Ask(bus, 5).Data()[3], 100);
    ASSERT_EQ(Ask(bus, 0x24, 0, {0, 5}).GetCode(), 0x24);
    EXPECT_EQ(Ask(bus, 5).Data()[3], 0);
    EXPECT_EQ(Ask(bus, 0x107).Data()[0], 0x17); // the record was not reset
}

TEST(SimScenario, LimitRecordsAndPasswordChange) {
    CSimBus bus(Options());
    Login(bus, 3, "DREI");
    // The maximum record is read with data {1, 0}. Its bytes 2 and 3 hold 6000 big-endian
    // (0x1770).
    CIntelHex max = Ask(bus, 0x1B, 0, {1, 0});
    ASSERT_EQ(max.GetCount(), 28);
    EXPECT_EQ(max.Data()[2] << 8 | max.Data()[3], 6000); // Drehzahl
    CIntelHex service = Ask(bus, 0x19, 0, {0, 0x23});
    EXPECT_EQ(service.GetCount(), 2 + 29); // long service block of the modern drive
    EXPECT_EQ(Ask(bus, 0x19, 0, {0x12, 0x34}).GetCode(), 0xFFFF);

    // A password change takes the old password, a NUL, the new one and a NUL. A wrong old password
    // or a missing final NUL is refused, and only the third request succeeds.
    EXPECT_EQ(Ask(bus, 0x1009, 0, Bytes(std::string("FALSCH\0NEU\0", 11))).GetCode(), 0xFFFF);
    EXPECT_EQ(Ask(bus, 0x1009, 0, Bytes(std::string("DREI\0NEU", 8))).GetCode(), 0xFFFF);
    ASSERT_EQ(Ask(bus, 0x1009, 0, Bytes(std::string("DREI\0NEU\0", 9))).GetCode(), 0x1009);
    // After the change, the old password no longer works for the level-3 login, and the new one
    // does.
    EXPECT_EQ(Ask(bus, 0xFF02, 0, Bytes("DREI")).GetCode(), 0xFFFF);
    EXPECT_EQ(Ask(bus, 0xFF02, 0, Bytes("NEU")).GetCode(), 0xFF02);
}

TEST(SimScenario, StoredParametersSurviveARestart) {
    std::string path = ::testing::TempDir() + "/sim_state_" + std::to_string(::getpid()) + ".txt";
    std::filesystem::remove(path);
    CSimOptions o = Options(2);
    // Two drives share one state file. Only drive 2 is changed and stored, so drive 1 shows that
    // values are kept per address.
    o.m_strStateFile = path;
    {
        CSimBus bus(o);
        Login(bus, 4, "VIER", 2);
        CIntelHex system = Ask(bus, 5, 2);
        std::vector<uint8_t> changed(system.Data(), system.Data() + 28);
        changed[7] = 0x2A; // left limit 42
        ASSERT_EQ(Ask(bus, 5, 2, changed).GetCode(), 5);
        // Code 0x1007 stores the parameters. The file exists right after it because the store
        // delay is zero.
        ASSERT_EQ(Ask(bus, 0x1007, 2).GetCode(), 0x1007);
        EXPECT_TRUE(std::filesystem::exists(path));
    }
    // The first bus has been destroyed at the end of the block above. This one is built with the
    // same options and must read the file itself.
    CSimBus again(o);
    std::string error;
    ASSERT_TRUE(again.Start(&error)) << error; // the state file is read on start
    Login(again, 1, "", 2);
    Login(again, 1, "", 1);
    EXPECT_EQ(Ask(again, 5, 2).Data()[7], 0x2A);
    EXPECT_EQ(Ask(again, 5, 1).Data()[7], 0);
    again.Stop(); // it writes its state when it stops
    std::filesystem::remove(path);
}

TEST(SimScenario, CommandsChangeTheStatusBlock) {
    CSimBus bus(Options(3));
    Login(bus, 1, "", 2);
    // Each row gives the words expected after its command. Error 3 sets bit 0x0008 (1 << 3) and
    // warning 7 sets bit 0x0080 (1 << 7). Status bits 0x0802 follow the error and bit 0x0001
    // follows the warning.
    struct {
        const char* command;
        uint16_t error, warning, statusBits;
    } steps[] = {
        {"error 3 on 2", 0x0008, 0, 0x0802},
        {"warning 7 on", 0x0008, 0x0080, 0x0803},
        {"error 3 off", 0, 0x0080, 0x0001},
        {"warning 7 off 2", 0, 0, 0},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(bus.Command(step.command).find("unknown"), std::string::npos) << step.command;
        StatusBlock s = Status(bus, 2);
        EXPECT_EQ(s.error, step.error) << step.command;
        EXPECT_EQ(s.warning, step.warning) << step.command;
        EXPECT_EQ(s.status & 0x0803, step.statusBits) << step.command;
    }
    // Drive 1 is never addressed, so its error word stays zero.
    EXPECT_EQ(bus.ErrorWord(1), 0);
    bus.Command("quickstop on 2");
    EXPECT_EQ(Status(bus, 2).quickStop, 0x80);
    EXPECT_EQ(bus.StatusWord(1) & 0x0080, 0);
    bus.Command("quickstop off 2");
    // Status bits without a cause in the axis, held from outside; the PC's quick stop grants
    // the session level 4, so the operator can end it.
    EXPECT_EQ(bus.Command("statusbit 4 on 2"), "status bit 4 on");
    EXPECT_EQ(Status(bus, 2).status & 0x0010, 0x0010);
    bus.Command("statusbit 4 off 2");
    EXPECT_EQ(Status(bus, 2).status & 0x0010, 0);
    EXPECT_EQ(bus.Command("quickstop pc on 2"), "quick stop (pc) on");
    EXPECT_EQ(Status(bus, 2).quickStop, 0x40);
    EXPECT_NE(bus.Command("status 2").find("level 4"), std::string::npos);
    bus.Command("quickstop pc off 2");
    EXPECT_EQ(Status(bus, 2).quickStop, 0);

    bus.Command("silent on");
    // With silent on, a request gets an empty reply, not a record.
    EXPECT_EQ(bus.Exchange(Request(0x1000, 2)), "");
    bus.Command("silent off");
    bus.Command("garbage on");
    CIntelHex r;
    std::string garbage = bus.Exchange(Request(0x1000, 2));
    EXPECT_TRUE(garbage.ends_with("@"));
    // The garbage reply still ends with "@", but the text before the first CR must not parse as a
    // record.
    EXPECT_FALSE(r.Parse(garbage.substr(0, garbage.find('\r'))));
    bus.Command("garbage off");
    EXPECT_EQ(Status(bus, 2).count, 34);

    // Each malformed command is answered without an exception, and an out-of-range error number is
    // reported as unknown.
    for (const char* bad : {"", "error", "error 16 on", "error 3 maybe", "quickstop on 4",
                            "quickstop pc", "statusbit 16 on", "silent", "frobnicate", "status 9"})
        EXPECT_NO_THROW(bus.Command(bad)) << bad;
    EXPECT_NE(bus.Command("error 16 on").find("unknown"), std::string::npos);
    bool quit = false;
    bus.Command("quit", &quit);
    EXPECT_TRUE(quit);
}

// Faults for the fault-injection tests: error replies spare the logins, and an armed fault
// starts exactly after the requests it lets through.
TEST(SimScenario, ErrorRepliesAndArmedFaults) {
    CSimBus bus(Options());
    // With error replies on, a plain read is refused with code 0xFFFF and error number 4, while
    // the login and 0xFE00 requests are still answered.
    bus.SetErrorReplies(true);
    Login(bus, 1);
    CIntelHex refused = Ask(bus, 0x0001);
    ASSERT_EQ(refused.GetCode(), 0xFFFF);
    uint16_t number = 0;
    refused.TakeWord(number);
    EXPECT_EQ(number, 4);
    EXPECT_EQ(Ask(bus, 0xFE00).GetCode(), 0xFE00);
    EXPECT_EQ(bus.LoginLevel(1), 0);
    // Error replies are turned off by command, and the login is repeated because level 1 reads
    // back as 0 at this point.
    bus.Command("errors off");
    Login(bus, 1);

    struct {
        const char* command;
        bool answered; // the request the fault falls on gets a valid record
    } const armed[] = {
        {"after 2 silent", false}, {"after 2 garbage", false}, {"after 2 errors", true}};
    // "after 2" lets two requests through, and the fault falls on the third. Silent and garbage
    // leave Ask an empty record with code 0, while errors gives 0xFFFF. All three faults are
    // turned off before the next round.
    for (const auto& a : armed) {
        EXPECT_NE(bus.Command(a.command).find("after 2"), std::string::npos) << a.command;
        EXPECT_EQ(Ask(bus, 0x0001).GetCode(), 0x0001) << a.command;
        EXPECT_EQ(Ask(bus, 0x0001).GetCode(), 0x0001) << a.command;
        CIntelHex third = Ask(bus, 0x0001);
        EXPECT_EQ(third.GetCode(), a.answered ? 0xFFFF : 0) << a.command;
        for (const char* off : {"silent off", "garbage off", "errors off"})
            bus.Command(off);
    }
    EXPECT_EQ(bus.LoginLevel(1), 1);
    // A count that is not a number makes the whole "after" command unknown.
    EXPECT_NE(bus.Command("after x close").find("unknown"), std::string::npos);
}

} // namespace
