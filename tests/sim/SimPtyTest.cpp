// The virtual bus over a real pseudo-terminal: request lines in, replies out, bad input, a
// peer that closes, the port closed by the scenario, and the program's clean end on SIGTERM.
#include "SimTestUtil.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

using namespace simtest;

namespace {

int OpenRaw(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0) return -1;
    termios tio{};
    tcgetattr(fd, &tio);
    cfmakeraw(&tio);
    tcsetattr(fd, TCSANOW, &tio);
    return fd;
}

// Writes `bytes` and reads until "@" or `wait_ms` of silence.
std::string Transfer(int fd, const std::string& bytes, int wait_ms = 2000) {
    if (!bytes.empty() && ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
        return "<write failed>";
    std::string reply;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, wait_ms) <= 0) break;
        char buf[256];
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        reply.append(buf, size_t(n));
        if (reply.back() == '@') break;
    }
    return reply;
}

class SimPty : public ::testing::Test {
protected:
    void SetUp() override {
        m_link = ::testing::TempDir() + "/svx_pty_" + std::to_string(::getpid());
        CSimOptions o;
        o.m_strLink = m_link;
        m_pBus = std::make_unique<CSimBus>(o);
        std::string error;
        ASSERT_TRUE(m_pBus->Start(&error)) << error;
        m_fd = OpenRaw(m_link);
        ASSERT_GE(m_fd, 0);
    }
    void TearDown() override {
        if (m_fd >= 0) ::close(m_fd);
        m_pBus.reset();
        EXPECT_FALSE(std::filesystem::is_symlink(m_link)); // the link goes with the bus
    }

    std::string m_link;
    std::unique_ptr<CSimBus> m_pBus;
    int m_fd = -1;
};

TEST_F(SimPty, AnswersRequestLinesThroughTheLink) {
    EXPECT_EQ(std::filesystem::read_symlink(m_link).string(), m_pBus->PtyPath());
    EXPECT_EQ(Transfer(m_fd, "!:00100100EF\r"), ":00100101EE\r\n@");
    // A terminal's CR LF: the LF is not the start of the next line.
    EXPECT_EQ(Transfer(m_fd, ":00FF000001\r\n"), ":00FF000001\r\n@");
    EXPECT_EQ(Transfer(m_fd, ":00000100FF\r").substr(0, 9), ":1C000100");
}

TEST_F(SimPty, BadInputNeverStopsTheBus) {
    std::string binary;
    for (int i = 0; i < 256; ++i)
        if (i != '\r') binary.push_back(char(i));
    EXPECT_EQ(Transfer(m_fd, binary, 200), ""); // no CR, no answer yet
    EXPECT_EQ(Transfer(m_fd, "\r"), ":?\r@");
    EXPECT_EQ(Transfer(m_fd, std::string(5000, 'A') + "\r"), ":?\r@");
    EXPECT_EQ(Transfer(m_fd, std::string(3000, ':') + "\r\r\r"), ":?\r@");
    EXPECT_EQ(Transfer(m_fd, ":00FF000001\r"), ":00FF000001\r\n@");
}

// Each new peer is answered: one that opens the port the moment the last one closed it, one
// that comes after the bus has seen the hang-up and gone quiet (a pause), and one after a peer
// that came and went without a word. The open itself wakes the bus.
TEST_F(SimPty, PeerMayCloseAndOpenAgain) {
    struct {
        int pause_ms;
        bool quietPeerFirst;
    } const rounds[] = {{0, false}, {50, false}, {0, true}, {50, true}};
    for (const auto& round : rounds) {
        ::close(m_fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(round.pause_ms));
        if (round.quietPeerFirst) ::close(OpenRaw(m_link));
        m_fd = OpenRaw(m_link);
        ASSERT_GE(m_fd, 0);
        EXPECT_EQ(Transfer(m_fd, ":00FF000001\r"), ":00FF000001\r\n@")
            << "pause " << round.pause_ms << (round.quietPeerFirst ? ", after a quiet peer" : "");
    }
}

TEST_F(SimPty, ClosedPortIsGoneUntilOpenedAgain) {
    std::string first = m_pBus->PtyPath();
    m_pBus->ClosePort();
    char b;
    pollfd p{m_fd, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 2000), 1);
    EXPECT_LE(::read(m_fd, &b, 1), 0); // hang-up seen by the program
    ::close(m_fd);
    m_fd = -1;
    EXPECT_FALSE(std::filesystem::is_symlink(m_link));
    EXPECT_EQ(m_pBus->Exchange(":00FF000001"), ":00FF000001\r\n@"); // drives still answer

    std::string error;
    ASSERT_TRUE(m_pBus->ReopenPort(&error)) << error;
    m_fd = OpenRaw(m_link);
    ASSERT_GE(m_fd, 0);
    EXPECT_EQ(Transfer(m_fd, ":00FF000001\r"), ":00FF000001\r\n@");
    (void)first;
}

// A close armed for mid-job: the requests before it are answered, the one it falls on is read
// and not answered, and the program sees the hang-up.
TEST_F(SimPty, ArmedCloseHangsUpInTheMiddleOfAJob) {
    m_pBus->ArmFault(CSimBus::EFault::Close, 2);
    const long before = m_pBus->Requests();
    EXPECT_EQ(Transfer(m_fd, ":00FF000001\r"), ":00FF000001\r\n@");
    EXPECT_EQ(Transfer(m_fd, ":00000100FF\r").substr(0, 9), ":1C000100");
    EXPECT_EQ(m_pBus->LoginLevel(1), 1);
    std::string last = Transfer(m_fd, ":00000100FF\r");
    EXPECT_EQ(last.find('@'), std::string::npos) << last;
    EXPECT_EQ(m_pBus->Requests(), before + 3);
    char b;
    pollfd p{m_fd, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 2000), 1);
    EXPECT_LE(::read(m_fd, &b, 1), 0);
}

// Reads the child's stdout until a line starting with `prefix` (or end of output).
std::string ReadLineStarting(int fd, const std::string& prefix) {
    std::string line;
    char c;
    pollfd p{fd, POLLIN, 0};
    while (::poll(&p, 1, 5000) == 1 && ::read(fd, &c, 1) == 1) {
        if (c != '\n') {
            line.push_back(c);
            continue;
        }
        if (line.starts_with(prefix)) return line;
        line.clear();
    }
    return line;
}

TEST(SimProgram, TakesCommandsAndEndsCleanlyOnSigterm) {
    std::string base = ::testing::TempDir() + "/svx_prog_" + std::to_string(::getpid());
    std::string link = base + ".pty";
    std::string log = base + ".log";
    std::filesystem::remove(log);
    int out[2];
    int in[2];
    ASSERT_EQ(::pipe(out), 0);
    ASSERT_EQ(::pipe(in), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(in[0], STDIN_FILENO);
        ::execl(SVX_SIM_EXE, SVX_SIM_EXE, "--drives", "3", "--link", link.c_str(), "--wire-log",
                log.c_str(), "--baud", "38400", nullptr);
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(in[0]);
    EXPECT_TRUE(ReadLineStarting(out[0], "").starts_with("pty: /dev/pts/")); // the first line
    int fd = OpenRaw(link);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(Transfer(fd, "!:00100100EF\r"), ":00100103EC\r\n@");
    EXPECT_EQ(Transfer(fd, ":03FF010241424335\r").substr(0, 7), ":13FFFF"); // wrong password
    ::close(fd);

    // Binary and an over-long line on stdin change nothing; the next command works.
    std::string junk(5000, '\x01');
    static const char kTail[] = "\xff\0\n\nerror 99 on\nerror 4 on 3\nstatus 3\n";
    junk.append(kTail, sizeof kTail - 1);
    ASSERT_EQ(::write(in[1], junk.data(), junk.size()), ssize_t(junk.size()));
    std::string status = ReadLineStarting(out[0], "drive 3:");
    EXPECT_NE(status.find("error 0x0010"), std::string::npos) << status;

    ::kill(pid, SIGTERM);
    int result = 0;
    ASSERT_EQ(::waitpid(pid, &result, 0), pid);
    EXPECT_TRUE(WIFEXITED(result) && WEXITSTATUS(result) == 0) << result;
    EXPECT_FALSE(std::filesystem::is_symlink(link));
    std::ifstream in_log(log);
    std::string text((std::istreambuf_iterator<char>(in_log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("pty > !:00100100EF"), std::string::npos) << text;
    EXPECT_NE(text.find("pty < :00100103EC\\r\\n@"), std::string::npos) << text;
    EXPECT_NE(text.find("pty > :03FF0102********"), std::string::npos) << text;
    EXPECT_EQ(text.find("414243"), std::string::npos) << "a password in the wire log";
    ::close(out[0]);
    ::close(in[1]);
    std::filesystem::remove(log);
}

} // namespace
