// The program as a process, ended from outside in the middle of a batch job: killed outright at
// random moments of a save, or asked to end by a signal.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <set>
#include <thread>

#include "BatchRun.h"

namespace fs = std::filesystem;
using namespace batchtest;
using Clock = std::chrono::steady_clock;

#ifdef SVX_PROGRAM
namespace {

class ProgramFaultTest : public ::testing::Test {
protected:
    std::string File(const std::string& name) const { return m_folder.File(name); }
    std::set<std::string> Entries() const { return m_folder.Entries(); }
    std::unique_ptr<CSimBus> Drive(int baud) {
        CSimOptions options;
        options.m_nBaud = baud;
        options.m_nStoreDelay_ms = 0;
        auto bus = std::make_unique<CSimBus>(options);
        std::string error;
        EXPECT_TRUE(bus->Start(&error)) << error;
        return bus;
    }

    CTestFolder m_folder{"svx_progfault"};
    const fs::path& m_dir = m_folder.Path();
};

const char kOldFile[] = "[Version]\r\nSpeicherdatum= 3.05.2019  9:14:02\r\nVersion=2.2.0.0\r\n";

// Killed outright (nothing of the program runs any more) at random moments of a batch save:
// half the tries anywhere in the job, half just after the drive's last reply, where the file is
// written. Each leaves the old file or a complete new one, never a part; the next save clears
// the temporary file a killed one may have left.
TEST_F(ProgramFaultTest, SaveKilledAtRandomMomentsLeavesTheOldOrACompleteNewFile) {
    auto bus = Drive(0);
    const std::string file = File("a.mkd");
    const std::vector<std::string> save = {"-s", file, bus->PtyPath()};
    const long before = bus->Requests();
    const auto started = Clock::now();
    ASSERT_EQ(RunProgram(m_dir, save).code, 0);
    const auto took = Clock::now() - started;
    const long requests = bus->Requests() - before; // the last one is the logout
    const std::string fresh = WithoutSaveDate(ReadBytes(file));

    const unsigned seed = std::random_device()();
    std::mt19937 random(seed);
    int oldFiles = 0, newFiles = 0, leftovers = 0;
    for (int i = 0; i < 16; ++i) {
        WriteBytes(file, kOldFile);
        const bool atTheWrite = i % 2 == 1;
        const auto anywhere = std::chrono::microseconds(std::uniform_int_distribution<long>(
            0, std::chrono::duration_cast<std::chrono::microseconds>(took).count())(random));
        const auto afterLastReply =
            std::chrono::microseconds(std::uniform_int_distribution<long>(0, 3000)(random));
        const long start = bus->Requests();
        const std::set<std::string> before = Entries();
        RunProgram(m_dir, save, {}, {}, [&](pid_t pid) {
            if (atTheWrite) {
                const auto deadline = Clock::now() + std::chrono::seconds(10);
                while (bus->Requests() < start + requests - 1 && Clock::now() < deadline) {
                }
                std::this_thread::sleep_for(afterLastReply);
            } else {
                std::this_thread::sleep_for(anywhere);
            }
            ::kill(pid, SIGKILL);
        });
        const std::string bytes = ReadBytes(file);
        const bool old = bytes == kOldFile, complete = WithoutSaveDate(bytes) == fresh;
        EXPECT_TRUE(old || complete) << "try " << i << ", seed " << seed << ":\n" << bytes;
        oldFiles += old;
        newFiles += complete;
        for (const std::string& name : Entries())
            if (!before.count(name)) ++leftovers; // killed in the write
    }
    RecordProperty("old_files", oldFiles);
    RecordProperty("new_files", newFiles);
    RecordProperty("temporary_files_left", leftovers);

    ASSERT_EQ(RunProgram(m_dir, save).code, 0);
    EXPECT_EQ(WithoutSaveDate(ReadBytes(file)), fresh);
    EXPECT_EQ(Entries(), std::set<std::string>{"a.mkd"});
}

// Ctrl+C, a termination request or a closed terminal in the middle of a job: the program stops
// at its next exchange, logs the drive out, says so and ends with that signal. The file it was
// to save stays as it was.
TEST_F(ProgramFaultTest, ASignalInTheMiddleOfAJobLogsOutAndEndsWithIt) {
    auto bus = Drive(2400); // the save takes seconds on this line; the stop does not
    const std::string file = File("a.mkd");
    struct {
        int signal;
        const char* name;
    } const signals[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
    for (const auto& s : signals) {
        SCOPED_TRACE(s.name);
        WriteBytes(file, kOldFile);
        const auto started = Clock::now();
        CProgramRun run = RunProgram(m_dir, {"-s", file, bus->PtyPath()}, {}, {}, [&](pid_t pid) {
            // Once it is logged in and reading.
            const auto deadline = Clock::now() + std::chrono::seconds(10);
            while (bus->LoginLevel(1) == 0 && Clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ::kill(pid, s.signal);
        });
        EXPECT_EQ(run.signal, s.signal) << run.err;
        EXPECT_NE(run.err.find("pendravisor: Auftrag abgebrochen durch Signal " +
                               std::to_string(s.signal) + " (" + s.name + ").\n"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(bus->LoginLevel(1), 0);
        EXPECT_EQ(ReadBytes(file), kOldFile);
        EXPECT_EQ(Entries(), std::set<std::string>{"a.mkd"});
        EXPECT_LT(Clock::now() - started, std::chrono::seconds(2));
    }
}

} // namespace
#endif
