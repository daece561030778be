/*
 * Exercises CSerialPort over a pseudo-terminal. The port opens the slave side like a real device,
 * and a peer thread reads the request up to its carriage return and writes the drive's reply on
 * the master side. The cases cover how a transfer ends (carriage return then "@", the length
 * limit, the time budget, a hang-up), the flushing of old input, and the error texts for busy,
 * missing or lost ports. Further tests run CSvxConnection over such a terminal and check
 * svx::CSerialDevice's UUCP lock file and its mapping of port names to device paths.
 */
#include "drivelink/SerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "ScriptedLink.h"
#include "drivelink/SvxConnection.h"
#include "platform/SerialDevice.h"

namespace {

using namespace std::chrono_literals;

// A pseudo-terminal: the port opens the terminal side, the test plays the drive on the
// controlling side from a thread of its own.
class SerialPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        // posix_openpt, grantpt and unlockpt make the slave side usable; ptsname gives the path
        // the port opens.
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(m_master, 0);
        ASSERT_EQ(grantpt(m_master), 0);
        ASSERT_EQ(unlockpt(m_master), 0);
        m_strPath = ptsname(m_master);
        ASSERT_TRUE(port.Open(m_strPath)) << port.ErrorText();
    }
    void TearDown() override {
        // Joining first keeps the peer off a descriptor that is being closed; a peer that closed
        // it itself has already set m_master to -1.
        if (m_peer.joinable()) m_peer.join();
        if (m_master >= 0) close(m_master);
    }

    // What the port sent, up to and including the carriage return.
    std::string ReadRequest() {
        std::string line;
        char c = 0;
        // Reads one byte at a time until the carriage return. If no byte comes within 2 s or a
        // read fails, it returns what it has, so a silent port cannot hang the peer.
        while (line.empty() || line.back() != '\r') {
            pollfd p{m_master, POLLIN, 0};
            if (poll(&p, 1, 2000) <= 0 || read(m_master, &c, 1) != 1) break;
            line.push_back(c);
        }
        return line;
    }
    void Send(const std::string& s) {
        ASSERT_EQ(write(m_master, s.data(), s.size()), ssize_t(s.size()));
    }
    void Peer(std::function<void()> fn) { m_peer = std::thread(std::move(fn)); }

    CSerialPort port;
    int m_master = -1;
    std::string m_strPath;
    std::thread m_peer;
};

TEST_F(SerialPortTest, SendsTheRecordWithCarriageReturnAndReadsUpToTheAt) {
    std::string request;
    Peer([&] {
        request = ReadRequest();
        Send(":00000100FF\r@");
    });
    std::string text = ":00000100FF";
    auto start = std::chrono::steady_clock::now();
    // The reply ends the transfer: it must return well within a second despite a budget of 200.
    EXPECT_TRUE(port.Transfer(text, 200));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s); // not the whole budget
    m_peer.join();
    // The port appended the carriage return to the record it was given.
    EXPECT_EQ(request, ":00000100FF\r");
    EXPECT_EQ(text, ":00000100FF\r@");
}

TEST_F(SerialPortTest, AnAtInsideTheReplyDoesNotEndIt) {
    Peer([&] {
        ReadRequest();
        // This "@" has no carriage return before it. The rest arrives 30 ms later, so the port
        // must go on reading across the pause.
        Send(":01@00");
        std::this_thread::sleep_for(30ms); // more than one read interval
        Send("100FE\r@");
    });
    std::string text = "!:00100100EF";
    // The scan line "!:…" is sent the same way, and the whole reply, inner "@" included, comes
    // back as text.
    EXPECT_TRUE(port.Transfer(text, 200));
    EXPECT_EQ(text, ":01@00100FE\r@");
}

TEST_F(SerialPortTest, AReplyOfMoreThan400CharactersFails) {
    Peer([&] {
        ReadRequest();
        // 450 characters with no end marker exceed the 400-character limit, so the transfer fails
        // instead of waiting out the budget.
        Send(std::string(450, 'A'));
    });
    std::string text = ":00000100FF";
    EXPECT_FALSE(port.Transfer(text, 200));
}

TEST_F(SerialPortTest, LeftoverInputIsDiscardedBeforeARequest) {
    // Written before the transfer and given 50 ms to reach the port's input queue. The transfer
    // must flush it, so that the text holds the fresh reply.
    Send(":00000500FB\r@late");
    std::this_thread::sleep_for(50ms);
    Peer([&] {
        ReadRequest();
        Send(":00000100FF\r@");
    });
    std::string text = ":00000100FF";
    EXPECT_TRUE(port.Transfer(text, 200));
    EXPECT_EQ(text, ":00000100FF\r@");
}

TEST_F(SerialPortTest, ASilentDriveGivesAnEmptyReplyAfterTheBudget) {
    std::string text = ":00000100FF";
    auto start = std::chrono::steady_clock::now();
    // With no answer, a budget of 5 takes at least 40 ms. It still counts as success, with the
    // text emptied.
    EXPECT_TRUE(port.Transfer(text, 5));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 40ms);
    EXPECT_EQ(text, "");
}

TEST_F(SerialPortTest, APeerThatHangsUpFailsWithTheSystemsText) {
    Peer([&] {
        ReadRequest();
        // Closing the master hangs up the slave side; setting -1 stops TearDown from closing it
        // again.
        close(m_master);
        m_master = -1;
    });
    std::string text = ":00000100FF";
    EXPECT_FALSE(port.Transfer(text, 6000));
    EXPECT_NE(port.ErrorNumber(), 0);
    // The error text quotes the error number in parentheses.
    EXPECT_NE(port.ErrorText().find("(" + std::to_string(port.ErrorNumber()) + ")"),
              std::string::npos)
        << port.ErrorText();
    // And how to get the link back.
    EXPECT_NE(port.ErrorText().find("Setup-Seite Offline wählen"), std::string::npos)
        << port.ErrorText();

    text = ":00000100FF"; // the next exchange fails at once as well
    // Once the peer is gone, the next exchange fails too.
    EXPECT_FALSE(port.Transfer(text, 6000));
}

TEST_F(SerialPortTest, ASecondOpenOfTheSamePortNamesTheHolder) {
    CSerialPort other;
    // The fixture's port already holds the terminal. The second open fails with EBUSY, names this
    // very process as holder and leaves the handle at 0.
    EXPECT_FALSE(other.Open(m_strPath));
    EXPECT_EQ(other.ErrorNumber(), EBUSY);
    EXPECT_NE(other.ErrorText().find("Prozess " + std::to_string(getpid())), std::string::npos)
        << other.ErrorText();
    EXPECT_EQ(other.GetHandle(), 0);
}

// The connection over the real serial port: an exchange, then the drive's side hangs up.
TEST(SerialConnection, AVanishedPortShowsTheSystemsText) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    CRecordingHost host;
    CSvxConnection conn(&host);
    conn.SetPortName(ptsname(master));
    // Level -1 only opens the port, with no login, so the first request the peer sees is the
    // command below.
    ASSERT_TRUE(conn.Open(-1, ""));
    std::thread peer([&] {
        char buf[64];
        pollfd p{master, POLLIN, 0};
        // Answers the first request with code 5 and the bytes 0x12 0x34. The literal is 17
        // characters with CR and "@", and (void)! discards write's result.
        if (poll(&p, 1, 2000) > 0 && read(master, buf, sizeof buf) > 0)
            (void)!write(master, ":020005001234B3\r@", 17);
        // Waits for the second request and hangs up instead of answering.
        if (poll(&p, 1, 2000) > 0) close(master); // the second request finds nobody
    });
    CScriptPage page;
    page.nCode = 5;
    EXPECT_TRUE(conn.SendCommand(&page, 5));
    EXPECT_EQ(page.got.at(0), (std::vector<uint8_t>{0x12, 0x34}));
    EXPECT_FALSE(conn.SendCommand(&page, 5));
    peer.join();
    ASSERT_FALSE(host.events.empty());
    // The host's last event is the port's error, number 5 followed by the system's text.
    EXPECT_EQ(host.events.back().rfind("error 5 ", 0), 0u) << host.events.back();
}

// The UUCP lock file: a stale one is taken over, a live one names its process, ours goes
// with the port.
TEST(SerialDevice, LockFileOfThePort) {
    // The lock directory is system-wide and often not writable for a test run, so the test is
    // skipped there.
    if (access("/var/lock", W_OK) != 0) GTEST_SKIP() << "/var/lock is not writable here";
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    std::string path = ptsname(master);
    // Lock name from the device path without "/dev/". For "/dev/pts/4" this gives
    // "/var/lock/LCK..pts/4". The next line turns the first slash found from index 10 on, past
    // "/var/lock/", into "_", giving "LCK..pts_4".
    std::string lock = "/var/lock/LCK.." + path.substr(5);
    lock.replace(lock.find('/', 10), 1, "_");
    auto writeLock = [&](long pid) { std::ofstream(lock) << "      " << pid << "\n"; };

    // Process 1 always exists and is not the test, so the lock is live and Open must refuse.
    writeLock(1); // a live process that is not us
    svx::CSerialDevice dev;
    EXPECT_FALSE(dev.Open(path));
    EXPECT_EQ(dev.ErrorNumber(), EBUSY);
    EXPECT_NE(dev.ErrorText().find("Prozess 1 "), std::string::npos) << dev.ErrorText();

    // A pid no process has makes the lock stale; Open takes it over and rewrites it with its own
    // pid.
    writeLock(0x7FFFFFF0); // no such process
    ASSERT_TRUE(dev.Open(path)) << dev.ErrorText();
    long pid = 0;
    std::ifstream(lock) >> pid;
    EXPECT_EQ(pid, long(getpid()));
    dev.Close();
    // Close removes the lock file again.
    EXPECT_NE(access(lock.c_str(), F_OK), 0);
    close(master);
}

TEST(SerialDevice, MissingDeviceSaysSo) {
    CSerialPort port;
    EXPECT_FALSE(port.Open("/dev/pendravisor-no-such-port"));
    EXPECT_EQ(port.ErrorNumber(), ENOENT);
    // The error number is ENOENT, and the text says the device does not exist.
    EXPECT_NE(port.ErrorText().find("gibt es nicht"), std::string::npos);
}

TEST(SerialDevice, PortNamesMapToDevices) {
    struct {
        const char* name;
        const char* path;
    } const cases[] = {{"COM1", "/dev/ttyS0"},      {"COM10", "/dev/ttyS9"},
                       {"com2", "/dev/ttyS1"},      {"/dev/pts/4", "/dev/pts/4"},
                       {"ttyUSB0", "/dev/ttyUSB0"}, {"COM0", "/dev/COM0"},
                       {"COMX", "/dev/COMX"}};
    // COMn maps to ttyS(n-1) in either case. COM0 and COMX fall outside that rule and just get
    // "/dev/" put in front, like a bare name, while a full path stays unchanged.
    for (const auto& c : cases)
        EXPECT_EQ(svx::SerialDevicePath(c.name), c.path) << c.name;
}

} // namespace
