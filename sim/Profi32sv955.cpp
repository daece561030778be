// libprofi32sv955.so: the Profibus adapter library of the virtual bus. It exports the five
// entry points the program resolves at run time and carries their calls to the simulator's
// Profibus segment over the Unix socket named by PROFI32SV955_SOCKET. Telegrams and status
// changes are handed to the registered handlers from the library's own thread.
#include "drivelink/Profi32.h"
#include "sim/ProfiWire.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <type_traits>
#include <unistd.h>

// C linkage and default visibility export each entry point under its plain name, so it can be
// resolved at run time.
#define PROFI32_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr const char* kSocketEnv = "PROFI32SV955_SOCKET";
// Both the own address and the destination must lie in 0..126.
constexpr int kMaxStation = 126;
// This stays below the wire's 255-byte payload limit, so WriteFrame never refuses a telegram that
// Send has accepted.
constexpr int kMaxTelegram = 246;
// This is the value the segment's GetAll reply carries for a present station; any other reply
// counts as silent.
constexpr int kStationPresent = 0x20;
constexpr int kStationSilent = 0x02;
// Status 5 is reported before a successful Init and after Close. Status 1 is set when the segment
// goes away, and Send refuses while it holds.
constexpr uint8_t kStatusNotReady = 5;
constexpr uint8_t kStatusLost = 1;
// Bounds the wait for the init reply, for a GetAll answer and for each acknowledge.
constexpr auto kReplyWait = std::chrono::milliseconds(1000);

// Holds one connection. Callers' threads write requests and then wait on m_cv, while the thread
// started by Init reads frames and posts the answers through Dispatch.
class CAdapter {
public:
    // Close joins the reader thread before any descriptor is closed.
    ~CAdapter() { Close(); } // runs when the program unloads the library

    // Returns 1 when the segment confirms and 0 on any failure. A second Init first closes the
    // earlier connection.
    int Init(unsigned char own, unsigned char baud) {
        Close();
        const char* path = std::getenv(kSocketEnv);
        sockaddr_un addr{};
        // strcpy also copies the terminating zero, so the path must be shorter than sun_path.
        if (!path || !*path || std::strlen(path) >= sizeof addr.sun_path) return 0;
        if (own > kMaxStation || baud < 1 || baud > 5) return 0;
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return 0;
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, path);
        uint8_t init[2] = {own, baud};
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            !profiwire::WriteFrame(fd, profiwire::kInit, own, init, 2)) {
            ::close(fd);
            return 0;
        }
        // The segment confirms before anything else; without it the bus is not there.
        profiwire::CReader reader;
        profiwire::CFrame frame;
        auto until = std::chrono::steady_clock::now() + kReplyWait;
        while (!reader.Next(frame)) {
            // Fill waits at most 50 ms, so the deadline is checked every round. A closed peer or
            // an oversized length aborts at once.
            if (std::chrono::steady_clock::now() > until || !reader.Fill(fd, 50)) {
                ::close(fd);
                return 0;
            }
        }
        // Only an init reply whose first byte is 0 counts as ready. The wake pipe is created only
        // after that.
        if (frame.m_nType != profiwire::kInitReply || frame.m_strPayload.empty() ||
            frame.m_strPayload[0] != 0 || ::pipe2(m_hWake, O_CLOEXEC) != 0) {
            ::close(fd);
            return 0;
        }
        m_hSocket = fd;
        m_nStatus = 0;
        m_reader = std::move(reader);
        m_bStop = false;
        // The thread is started last, so it sees the socket, the reader and the cleared stop flag
        // already set.
        m_thread = std::thread([this] { Run(); });
        return 1;
    }

    // Setting the stop flag and then waking makes Run leave its poll at once instead of after up
    // to 500 ms. Registered handlers are kept for a later Init.
    void Close() {
        if (m_thread.joinable()) {
            m_bStop = true;
            Wake();
            m_thread.join();
        }
        for (int* fd : {&m_hSocket, &m_hWake[0], &m_hWake[1]}) {
            if (*fd >= 0) ::close(*fd);
            *fd = -1;
        }
        m_nStatus = kStatusNotReady;
        m_reader = {};
    }

    int GetAll(unsigned char* buffer, int station, int size) {
        if (station < 0 || station > kMaxStation || m_hSocket < 0) return 0;
        // Serialising the questions means only one station is awaited at a time, so one result
        // slot is enough.
        std::lock_guard serial(m_mtxGetAll); // one question at a time
        std::unique_lock lock(m_mtx);
        m_nGetAllStation = station;
        m_nGetAllResult = -1;
        uint8_t st = uint8_t(station);
        if (!profiwire::WriteFrame(m_hSocket, profiwire::kGetAll, st, nullptr, 0)) return 0;
        // wait_for releases m_mtx while waiting, so Dispatch can post the result. A timeout
        // returns 0.
        if (!m_cv.wait_for(lock, kReplyWait, [this] { return m_nGetAllResult >= 0; })) return 0;
        int result = m_nGetAllResult;
        m_nGetAllStation = -1;
        // For example, size 4 with station 7 present gives {0, 7, 0, 0}. At most 6 bytes are ever
        // written.
        if (buffer && size > 0) {
            // A short diagnosis: station state, then the station number.
            std::memset(buffer, 0, size_t(std::min(size, 6)));
            buffer[0] = result == kStationPresent ? 0 : 1;
            if (size > 1) buffer[1] = st;
        }
        // Returns 0x20 when present and 0x02 for any other answer. Invalid arguments, a failed
        // write or a timeout return 0.
        return result == kStationPresent ? kStationPresent : kStationSilent;
    }

    // Sent with acknowledge: the length once a station took the telegram, 0 when none did
    // (no station there, or it is switched off) or the segment does not say so in time.
    int Send(int destination, int length, const unsigned char* telegram) {
        if (m_hSocket < 0 || destination < 0 || destination > kMaxStation || length <= 0 ||
            length > kMaxTelegram || !telegram || m_nStatus == kStatusLost)
            return 0;
        std::lock_guard serial(m_mtxSend); // one telegram at a time, each with its acknowledge
        std::unique_lock lock(m_mtx);
        m_nAckStation = destination;
        m_nAckResult = -1;
        // A failed write skips the wait. A timeout leaves m_nAckResult at -1, so the telegram
        // counts as not taken.
        const bool sent = profiwire::WriteFrame(m_hSocket, profiwire::kSend, uint8_t(destination),
                                                telegram, size_t(length)) &&
                          m_cv.wait_for(lock, kReplyWait, [this] { return m_nAckResult >= 0; });
        const bool taken = sent && m_nAckResult == 1;
        // Clearing the awaited station makes Dispatch drop an acknowledge that arrives after this
        // call gave up.
        m_nAckStation = -1;
        return taken ? length : 0;
    }

    // Always returns 1. Dispatch delivers data only while the registered sap is 128.
    int RegisterData(Profi32DataHandler handler, int sap, void* context) {
        std::lock_guard lock(m_mtx);
        m_pfnData = handler;
        m_nSap = sap;
        m_pDataContext = context;
        return 1;
    }

    int RegisterStatus(Profi32StatusHandler handler, void* context) {
        {
            std::lock_guard lock(m_mtx);
            m_pfnStatus = handler;
            m_pStatusContext = context;
            // Before Init there is no pipe and Wake does nothing. The flag then stays set, and the
            // first round of Run after Init reports the status.
            m_bStatusDue = true; // the handler learns the current status at once
        }
        Wake();
        return 1;
    }

private:
    void Wake() {
        char b = 1;
        // The byte only makes poll return; its value and the write result do not matter.
        if (m_hWake[1] >= 0) (void)!::write(m_hWake[1], &b, 1);
    }

    // Handler, context and status are copied under the lock, and the handler is called after the
    // lock is released.
    void ReportStatus() {
        Profi32StatusHandler handler = nullptr;
        void* context = nullptr;
        uint8_t status = 0;
        {
            std::lock_guard lock(m_mtx);
            handler = m_pfnStatus;
            context = m_pStatusContext;
            status = m_nStatus;
            m_bStatusDue = false;
        }
        if (handler) handler(status, 0, context);
    }

    // Runs on the reader thread only. A reply is accepted only for the station currently awaited,
    // otherwise it is dropped.
    void Dispatch(const profiwire::CFrame& f) {
        using namespace profiwire;
        if (f.m_nType == kStatus && !f.m_strPayload.empty()) {
            // m_nStatus is atomic, so it is written without m_mtx.
            m_nStatus = uint8_t(f.m_strPayload[0]);
            ReportStatus();
        } else if (f.m_nType == kGetAllReply && !f.m_strPayload.empty()) {
            std::lock_guard lock(m_mtx);
            if (f.m_nStation == m_nGetAllStation) {
                m_nGetAllResult = uint8_t(f.m_strPayload[0]);
                m_cv.notify_all();
            }
        } else if (f.m_nType == kAck && !f.m_strPayload.empty()) {
            std::lock_guard lock(m_mtx);
            if (f.m_nStation == m_nAckStation) {
                m_nAckResult = uint8_t(f.m_strPayload[0]);
                m_cv.notify_all();
            }
        } else if (f.m_nType == kData) {
            Profi32DataHandler handler = nullptr;
            void* context = nullptr;
            {
                std::lock_guard lock(m_mtx);
                if (m_nSap == 128) {
                    handler = m_pfnData;
                    context = m_pDataContext;
                }
            }
            // A data frame with an empty payload is still delivered, with length 0.
            if (handler)
                handler(f.m_nStation, int(f.m_strPayload.size()),
                        reinterpret_cast<const unsigned char*>(f.m_strPayload.data()), context);
        }
    }

    // The 500 ms poll timeout lets the stop flag be checked even without a wake.
    void Run() {
        while (!m_bStop) {
            pollfd fds[2] = {{m_hSocket, POLLIN, 0}, {m_hWake[0], POLLIN, 0}};
            if (::poll(fds, 2, 500) < 0 && errno != EINTR) break;
            if (fds[1].revents & POLLIN) {
                char buf[16];
                (void)!::read(m_hWake[0], buf, sizeof buf);
            }
            if (m_bStatusDue) ReportStatus();
            // POLLHUP and POLLERR also go to Fill, so recv sees the closed peer.
            if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            // Timeout 0, because poll has already reported the socket.
            bool alive = m_reader.Fill(m_hSocket, 0);
            profiwire::CFrame f;
            // Whole frames from the last read are dispatched before a lost segment is reported.
            while (m_reader.Next(f))
                Dispatch(f);
            if (!alive) {
                // The segment has gone: say so once and stop listening.
                m_nStatus = kStatusLost;
                ReportStatus();
                // The socket stays open until Close.
                break;
            }
        }
    }

    // Guards the awaited stations and results and the handlers.
    std::mutex m_mtx;
    std::mutex m_mtxGetAll;
    std::mutex m_mtxSend;
    // Shared by GetAll and Send. notify_all wakes both, and each one rechecks its own result.
    std::condition_variable m_cv;
    int m_hSocket = -1;
    // [0] is read by Run and [1] is written by Wake.
    int m_hWake[2] = {-1, -1};
    std::thread m_thread;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bStatusDue{false};
    std::atomic<uint8_t> m_nStatus{kStatusNotReady};
    profiwire::CReader m_reader;
    int m_nGetAllStation = -1;
    int m_nGetAllResult = -1;
    int m_nAckStation = -1;
    int m_nAckResult = -1;
    Profi32DataHandler m_pfnData = nullptr;
    int m_nSap = 0;
    void* m_pDataContext = nullptr;
    Profi32StatusHandler m_pfnStatus = nullptr;
    void* m_pStatusContext = nullptr;
};

// The single adapter behind all five entry points. Its destructor closes the connection.
CAdapter g_adapter;

} // namespace

PROFI32_EXPORT int ProfibusInit(unsigned char ownAddress, unsigned char baudCode, int reserved) {
    (void)reserved;
    return g_adapter.Init(ownAddress, baudCode);
}

PROFI32_EXPORT int Get_all(unsigned char* buffer, int station, int size) {
    return g_adapter.GetAll(buffer, station, size);
}

// Mode and both SAPs are ignored; only destination, length and telegram reach Send.
PROFI32_EXPORT int SDASend(int destination, int mode, int localSap, int remoteSap, int length,
                           const unsigned char* telegram) {
    (void)mode;
    (void)localSap;
    (void)remoteSap;
    return g_adapter.Send(destination, length, telegram);
}

PROFI32_EXPORT int SDACallback(Profi32DataHandler handler, int sap, void* context) {
    return g_adapter.RegisterData(handler, sap, context);
}

PROFI32_EXPORT int StatusCallback(Profi32StatusHandler handler, void* context) {
    return g_adapter.RegisterStatus(handler, context);
}

// The program calls through the pointer types of its header: the exports must match them.
static_assert(std::is_same_v<decltype(&ProfibusInit), Profi32Init>);
static_assert(std::is_same_v<decltype(&Get_all), Profi32GetAll>);
static_assert(std::is_same_v<decltype(&SDASend), Profi32SdaSend>);
static_assert(std::is_same_v<decltype(&SDACallback), Profi32SdaCallback>);
static_assert(std::is_same_v<decltype(&StatusCallback), Profi32StatusCallback>);
