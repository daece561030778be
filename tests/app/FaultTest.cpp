// Faults injected into the virtual drive while a batch job runs: a drive silent from the start
// or in the middle of the job, garbage, error replies, the port closed while the job reads or
// writes, a very slow line. Each job ends with its exit code within a bounded time, says why
// in German, leaves the earlier good file as it was and no temporary file, and has logged the
// drive out. Faults that cost waiting (silence, a slow line) run on a line model that passes
// the waits on a clock the test moves; the others on the real serial port over the
// pseudo-terminal. Also: an exception on the way out, and texts of files and drives with
// terminal control sequences.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <stdexcept>

#include "BatchRun.h"
#include "drivelink/SerialPort.h"
#include "support/ManualClock.h"
#include "support/PacedSimLine.h"

namespace fs = std::filesystem;
using namespace batchtest;
using std::chrono::milliseconds;
using EFault = CSimBus::EFault;

namespace {

// Notes every request line the program sends and hands it to the line underneath.
class CRecordingPort : public CBusPort {
public:
    CRecordingPort(std::unique_ptr<CBusPort> line, std::vector<std::string>& sent)
        : m_pLine(std::move(line)), m_sent(sent) {}
    bool Open(const std::string& name) override {
        bool ok = m_pLine->Open(name);
        SetError(m_pLine->ErrorNumber(), m_pLine->ErrorText());
        return ok;
    }
    bool Transfer(std::string& text, int count) override {
        m_sent.push_back(text);
        bool ok = m_pLine->Transfer(text, count);
        SetError(m_pLine->ErrorNumber(), m_pLine->ErrorText());
        return ok;
    }

private:
    std::unique_ptr<CBusPort> m_pLine;
    std::vector<std::string>& m_sent;
};

bool IsLogout(const std::string& request) {
    return request.rfind(":00FE00", 0) == 0;
}

CSimOptions DriveOptions() {
    CSimOptions options;
    options.m_astrPassword[4] = "VIER";
    options.m_nStoreDelay_ms = 0;
    return options;
}

// Where the fault starts: at once, halfway through the reads of a save, or at the second
// block a load writes into the drive.
enum class EWhen { Start, MidSave, MidLoad };
enum class ELine { Pty, Paced };

class FaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The earlier good file: a save of the drive the jobs meet, dated years back, so that
        // a save written over it would show.
        svxtest::CManualClock clock;
        const std::string good = File("gut.mkd");
        CSimBus drive(DriveOptions());
        ASSERT_EQ(Run("-s " + good + " COM1", drive, ELine::Paced, clock).code, 0);
        m_strGood = ReadBytes(good);
        const size_t date = m_strGood.find("Speicherdatum=") + 14;
        ASSERT_GT(date, 14u);
        m_strGood.replace(date, m_strGood.find('\r', date) - date, " 3.05.2019  9:14:02");
        m_nSaveRequests = drive.Requests();
        CSimBus loaded(DriveOptions());
        ASSERT_EQ(Run("-o4 -l " + good + " -p vier COM1", loaded, ELine::Paced, clock).code, 0);
        m_nLoadRequests = loaded.Requests();
        fs::remove(good);
    }
    std::string File(const std::string& name) const { return m_folder.File(name); }
    std::set<std::string> Entries() const { return m_folder.Entries(); }

    // The job on a line to `bus`; what it sent is in m_sent.
    CBatchRun Run(const std::string& line, CSimBus& bus, ELine kind, svxtest::CManualClock& clock,
                  int baud = 0) {
        m_sent.clear();
        return RunBatch(line, [&, kind, baud](const std::string&) -> std::unique_ptr<CBusPort> {
            if (kind == ELine::Pty)
                return std::make_unique<CRecordingPort>(std::make_unique<CSerialPort>(), m_sent);
            return std::make_unique<CRecordingPort>(
                std::make_unique<svxtest::CPacedSimLine>(bus, clock, baud), m_sent);
        });
    }

    CTestFolder m_folder{"svx_fault"};
    std::string m_strGood;
    long m_nSaveRequests = 0, m_nLoadRequests = 0;
    std::vector<std::string> m_sent;
};

// Each fault with what the job must show for it.
TEST_F(FaultTest, EveryFaultEndsTheJobCleanly) {
    // A clean load writes at least two blocks after the reads a save makes.
    ASSERT_GE(m_nLoadRequests, m_nSaveRequests + 2);
    const milliseconds kBudget(2000); // an ordinary request waits this long for its reply
    const milliseconds kFast(5000);   // a fault seen at once, on a busy machine
    const auto kSilentRead = 3 * kBudget + kBudget; // three attempts, then the logout

    struct CCase {
        const char* what;
        ELine line;
        bool load;
        EFault fault;
        EWhen when;
        int code;
        std::string said; // part of stderr
        milliseconds giveUp;
        bool loggedIn = true; // the job got as far as the login: its last request logs out
        int baud = 0;
    };
    const std::string hangUp = "Die Verbindung zur Schnittstelle ist abgerissen";
    const CCase cases[] = {
        {"silent from the start", ELine::Paced, false, EFault::Silent, EWhen::Start, 100,
         "Keine Kommunikation mit dem Antrieb möglich!", kBudget, false},
        {"silent in the middle of a save", ELine::Paced, false, EFault::Silent, EWhen::MidSave, 100,
         "Keine Kommunikation mit dem Antrieb möglich!", kSilentRead},
        {"silent in the middle of a load", ELine::Paced, true, EFault::Silent, EWhen::MidLoad, 301,
         "Keine Kommunikation mit dem Antrieb möglich!", kSilentRead},
        {"garbage in the middle of a save", ELine::Pty, false, EFault::Garbage, EWhen::MidSave, 100,
         "Übertragungsfehler aufgetreten.", kFast},
        {"error replies from the start", ELine::Pty, false, EFault::ErrorReplies, EWhen::Start, 100,
         "pendravisor: Datenblock fehlerhaft\n", kFast},
        {"error replies in the middle of a load", ELine::Pty, true, EFault::ErrorReplies,
         EWhen::MidLoad, 301, "pendravisor: Datenblock fehlerhaft\n", kFast},
        {"port closed in the middle of a save", ELine::Pty, false, EFault::Close, EWhen::MidSave,
         100, hangUp, kFast},
        {"port closed in the middle of a load", ELine::Pty, true, EFault::Close, EWhen::MidLoad,
         301, hangUp, kFast},
        // Each exchange takes its wire time, the longer replies their whole budget.
        {"very slow line (300 baud): replies are cut", ELine::Paced, false, EFault::None,
         EWhen::Start, 100, "Übertragungsfehler aufgetreten.", m_nSaveRequests * kBudget, true,
         300},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = File(c.load ? "laden.mkd" : "alt.mkd");
        WriteBytes(file, m_strGood);
        CSimBus bus(DriveOptions());
        std::string error;
        if (c.line == ELine::Pty) {
            ASSERT_TRUE(bus.Start(&error)) << error;
        }
        const long at = c.when == EWhen::Start     ? 0
                        : c.when == EWhen::MidSave ? m_nSaveRequests / 2
                                                   : m_nSaveRequests;
        if (c.fault != EFault::None) bus.ArmFault(c.fault, int(at));
        const std::string port = c.line == ELine::Pty ? bus.PtyPath() : "COM1";
        const std::string line =
            (c.load ? "-o4 -l " + file + " -p vier " : "-s " + file + " ") + port;

        svxtest::CManualClock clock;
        const auto started = std::chrono::steady_clock::now();
        CBatchRun run = Run(line, bus, c.line, clock, c.baud);
        const auto took = c.line == ELine::Paced ? clock.Now() - svxtest::CManualClock().Now()
                                                 : std::chrono::steady_clock::now() - started;

        EXPECT_EQ(run.code, c.code) << run.said;
        EXPECT_LE(took, c.giveUp);
        EXPECT_NE(run.said.find(c.said), std::string::npos) << run.said;
        EXPECT_NE(run.LastLine().find(" (Rückgabewert " + std::to_string(c.code) + ")\n"),
                  std::string::npos)
            << run.said;
        EXPECT_EQ(ReadBytes(file), m_strGood);
        EXPECT_EQ(Entries(), std::set<std::string>{fs::path(file).filename().string()});
        ASSERT_FALSE(m_sent.empty());
        if (c.loggedIn) {
            EXPECT_TRUE(IsLogout(m_sent.back())) << m_sent.back();
        }
        // A drive that still hears the line is logged out; one behind silence or a closed port
        // had the logout sent (or tried) last.
        if (c.fault != EFault::Silent && c.fault != EFault::Close) {
            EXPECT_EQ(bus.LoginLevel(1), 0);
        }
        fs::remove(file);
    }
}

// A slow line that still answers in time: the save takes its wire time and replaces the old
// file by a complete new one.
TEST_F(FaultTest, SlowLineStillSaves) {
    const std::string file = File("alt.mkd");
    WriteBytes(file, "[Version]\r\nVersion=2.2.0.0\r\n");
    CSimBus bus(DriveOptions());
    svxtest::CManualClock clock;
    CBatchRun run = Run("-s " + file + " COM1", bus, ELine::Paced, clock, 1200);
    EXPECT_EQ(run.code, 0) << run.said;
    EXPECT_EQ(run.said, "");
    EXPECT_EQ(WithoutSaveDate(ReadBytes(file)), WithoutSaveDate(m_strGood));
    EXPECT_EQ(Entries(), std::set<std::string>{"alt.mkd"});
    EXPECT_EQ(bus.LoginLevel(1), 0);
    // Every reply came in time: about 630 characters at 120 a second.
    EXPECT_LT(clock.Now() - svxtest::CManualClock().Now(), milliseconds(m_nSaveRequests * 2000));
}

// A line that gives way under the job by throwing: that is a way out of the job too, and the
// drive is logged out before the exception goes on.
class CThrowingLine : public svxtest::CPacedSimLine {
public:
    CThrowingLine(CSimBus& bus, svxtest::CManualClock& clock, int throwAt)
        : CPacedSimLine(bus, clock), m_nLeft(throwAt) {}
    bool Transfer(std::string& text, int count) override {
        if (m_nLeft-- == 0) throw std::runtime_error("Leitung weg");
        return CPacedSimLine::Transfer(text, count);
    }

private:
    int m_nLeft;
};

TEST_F(FaultTest, AnExceptionInTheMiddleOfAJobLogsOutOnItsWay) {
    CSimBus bus(DriveOptions());
    svxtest::CManualClock clock;
    FILE* err = std::tmpfile();
    {
        CSvxApp app;
        CBatchUiHost ui(err);
        app.Dlg().SetUi(&ui);
        app.Link().SetPortFactory([&](const std::string&) {
            return std::make_unique<CRecordingPort>(
                std::make_unique<CThrowingLine>(bus, clock, int(m_nSaveRequests / 2)), m_sent);
        });
        ASSERT_TRUE(app.ParseBatchArguments("-s " + File("neu.mkd") + " COM1"));
        EXPECT_THROW(app.RunBatch(), std::runtime_error);
        EXPECT_EQ(bus.LoginLevel(1), 0);
        ASSERT_FALSE(m_sent.empty());
        EXPECT_TRUE(IsLogout(m_sent.back()));
    }
    std::fclose(err);
    EXPECT_TRUE(Entries().empty());
}

// Texts of files and drives reach the terminal with their control characters escaped: the
// version question quoting a file, and a drive's error text (also one that tries to start a
// line of its own).
TEST_F(FaultTest, TerminalControlsInFileAndDriveTextsAreShownEscaped) {
    const std::string file = File("fremd.mkd");
    WriteBytes(file, "[Version]\r\nKonfigurator=\x1B]0;Titel\x07\x1B[2J\r\n"
                     "Version=1.0\x9D"
                     "31m\r\n");
    CSimBus bus(DriveOptions());
    svxtest::CManualClock clock;
    CBatchRun load = Run("-o4 -l " + file + " -p vier COM1", bus, ELine::Paced, clock);
    EXPECT_EQ(load.code, 301);
    EXPECT_NE(load.said.find("Konfigurator: \\x1B]0;Titel\\x07\\x1B[2J\nVersion: 1.0\\x9D31m\n"),
              std::string::npos)
        << load.said;

    CIntelHex error;
    error.SetCode(0xFFFF);
    error.AddWord(9);
    const std::string text = "\x1B[2J\npendravisor: Der Auftrag selbst war erfolgreich\r\n";
    error.AddBytes(text.data(), int(text.size()));
    CBatchRun save = RunBatch("-s " + File("x.mkd") + " COM1", [&](const std::string&) {
        return std::make_unique<CFixedPeer>(error.Format() + "\r\n@", true);
    });
    EXPECT_EQ(save.code, 100);
    EXPECT_NE(save.said.find("pendravisor: \\x1B[2J\\npendravisor: Der Auftrag selbst war "
                             "erfolgreich\n"),
              std::string::npos)
        << save.said;
    for (const std::string& said : {load.said, save.said})
        EXPECT_TRUE(said.find_first_of("\x1B\x07\r") == std::string::npos &&
                    said.find("\xC2\x9D") == std::string::npos)
            << said;
}

} // namespace
