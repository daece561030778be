// Drive record speed and whole exchanges over a pseudo-terminal against a drive that answers
// at once: an exchange must end when "@" arrives, not when a read interval runs out.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>

#include "drivelink/Intelhex.h"
#include "drivelink/SerialPort.h"
#include "drivelink/SvxConnection.h"

namespace {

void BM_RecordFormatParse(benchmark::State& state) {
    CIntelHex rec, back;
    std::string text;
    for (auto _ : state) {
        // Called at the start of each iteration, ahead of the AddByte calls, so Format and Parse
        // are timed together with building the record.
        rec.InitCode(0x00020005);
        for (int i = 0; i < state.range(0); ++i)
            rec.AddByte(uint8_t(i));
        rec.Format(text);
        benchmark::DoNotOptimize(back.Parse(text));
    }
    // One item is one Format followed by one Parse.
    state.SetItemsProcessed(state.iterations());
}
// The byte counts are an empty record, 28 bytes and 255, the largest count a record's one-byte
// length field can hold.
BENCHMARK(BM_RecordFormatParse)->Arg(0)->Arg(28)->Arg(255);

// The drive side of a pseudo-terminal: every request line (up to CR) is answered at once
// with the reply to code 5.
class CInstantDrive {
public:
    CInstantDrive() {
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) return;
        m_strPath = ptsname(m_master);
        // The thread starts only after the path is known, and only when the pseudo-terminal was
        // opened.
        m_thread = std::thread([this] { Run(); });
    }
    ~CInstantDrive() {
        // Run sees the flag within one 20 ms poll, so join waits about that long at most.
        m_bStop = true;
        m_thread.join();
        close(m_master);
    }
    const std::string& Path() const { return m_strPath; }

private:
    void Run() {
        // The trailing "@" lets the exchange end as soon as the reply arrives.
        const std::string reply = ":020005001234B3\r@";
        char buf[512];
        while (!m_bStop) {
            pollfd p{m_master, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            ssize_t n = read(m_master, buf, sizeof buf);
            // A read is answered only when its last byte is a carriage return, so a request that
            // arrives in pieces gets one reply, after its final piece.
            if (n > 0 && buf[n - 1] == '\r') (void)!write(m_master, reply.data(), reply.size());
        }
    }
    int m_master = -1;
    std::string m_strPath;
    std::thread m_thread;
    // Atomic because the destructor writes it while the drive thread reads it.
    std::atomic<bool> m_bStop{false};
};

void BM_SerialExchange(benchmark::State& state) {
    CInstantDrive drive;
    CSerialPort port;
    if (!port.Open(drive.Path())) {
        state.SkipWithError(port.ErrorText().c_str());
        return;
    }
    std::string text;
    for (auto _ : state) {
        // Transfer replaces the text with the reply, so each iteration has to set the request
        // again.
        text = ":00000500FB";
        // A reply that does not end in "@" counts as a failed exchange and stops the run.
        if (!port.Transfer(text, 200) || text.back() != '@') {
            state.SkipWithError("exchange failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
// Real time is measured because most of an exchange is spent waiting on the drive thread.
BENCHMARK(BM_SerialExchange)->UseRealTime();

void BM_ConnectionReadBlock(benchmark::State& state) {
    CInstantDrive drive;
    CSvxConnection conn;
    conn.SetPortName(drive.Path());
    if (!conn.Open(-1, "")) {
        state.SkipWithError("port not opened");
        return;
    }
    for (auto _ : state) {
        // Code 5 is the one the drive's fixed reply answers.
        if (!conn.ReadBlock(nullptr, 5)) {
            state.SkipWithError("exchange failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConnectionReadBlock)->UseRealTime();

} // namespace
