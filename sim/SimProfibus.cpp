/*
 * Plays the Profibus segment on a Unix stream socket served by one background thread, where each
 * connected client acts as a master whose frames are read with profiwire::CReader and answered
 * with profiwire::WriteFrame. Start binds and listens, opens a wake pipe and only then starts
 * Serve. Stop sets the stop flag, writes a byte into the pipe so poll returns at once, joins the
 * thread, closes every handle and removes the socket file. Station behaviour comes from the two
 * CStations callbacks, called only on the serve thread, and send telegrams are delayed by
 * simulated wire time at the client's baud rate.
 */
#include "sim/SimProfibus.h"

#include "sim/ProfiWire.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// Baud-rate codes of the adapter: 1 = 9.6 kBd ... 5 = 500 kBd.
int BaudOf(int code) {
    // Index 0 is the fallback for any code outside 1..5, so an unknown code gives 187500, the same
    // rate a new client starts with; code 3 gives 93750.
    static const int kBaud[] = {187500, 9600, 19200, 93750, 187500, 500000};
    return code >= 1 && code <= 5 ? kBaud[code] : kBaud[0];
}

// A telegram's time on the wire: 11 bits a character plus the frame around it.
std::chrono::microseconds WireTime(size_t bytes, int baud) {
    // 11 bits for each byte plus 9 characters of framing; 10 bytes at 187500 Bd give 11·19 = 209
    // bits, 209·1000000/187500 = 1114 µs after integer division.
    const long long bits = 11LL * (bytes + 9);
    return std::chrono::microseconds(bits * 1000000 / baud);
}

// One connected master; a socket of -1 marks it for removal at the end of the pass.
struct CClient {
    int m_hSocket;
    profiwire::CReader m_reader;
    int m_nBaud = 187500;
};

} // namespace

bool CSimProfibus::Start(const std::string& path, std::string* error) {
    // Stopping first releases any earlier thread, handles and socket file, so Start can be called
    // again.
    Stop();
    sockaddr_un addr{};
    // sun_path needs room for the terminating zero; addr is zero-initialised, so copying size()
    // bytes leaves the path terminated.
    if (path.empty() || path.size() >= sizeof addr.sun_path) {
        if (error) *error = "Profibus socket path empty or too long: " + path;
        return false;
    }
    // A socket file left by an earlier run is replaced; any other file is not ours.
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            if (error) *error = path + ": exists and is not a socket";
            return false;
        }
        ::unlink(path.c_str());
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size());
    // pipe2 is reached only after listen succeeds, and on any failure only the socket is closed
    // here.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd, 4) != 0 || ::pipe2(m_hWake, O_CLOEXEC) != 0) {
        if (error) *error = path + ": " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return false;
    }
    m_hListen = fd;
    m_strPath = path;
    m_bStop = false;
    // The thread starts last because Serve polls m_hListen and m_hWake from its first pass.
    m_thread = std::thread([this] { Serve(); });
    return true;
}

void CSimProfibus::Stop() {
    if (m_thread.joinable()) {
        // The flag is set before the wake byte, so when poll returns the loop test already sees
        // it.
        m_bStop = true;
        char b = 1;
        (void)!::write(m_hWake[1], &b, 1);
        m_thread.join();
    }
    // Each handle is reset to -1, so Stop can run again, for example from the destructor after an
    // explicit call.
    for (int& fd : {std::ref(m_hListen), std::ref(m_hWake[0]), std::ref(m_hWake[1])}) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    if (!m_strPath.empty()) ::unlink(m_strPath.c_str());
    m_strPath.clear();
}

void CSimProfibus::Serve() {
    std::vector<CClient> clients;
    while (!m_bStop) {
        // Slots 0 and 1 are the listener and the wake pipe, and client k sits at slot k + 2; the
        // list is rebuilt on each pass as clients come and go.
        std::vector<pollfd> fds{{m_hListen, POLLIN, 0}, {m_hWake[0], POLLIN, 0}};
        for (const CClient& c : clients)
            fds.push_back({c.m_hSocket, POLLIN, 0});
        // The 500 ms timeout rechecks m_bStop regularly; EINTR only reruns the loop, while any
        // other poll error ends the thread.
        if (::poll(fds.data(), fds.size(), 500) < 0 && errno != EINTR) break;
        // A client accepted here is polled from the next pass on; the loop below stops at
        // fds.size(), so it is not visited yet.
        if (fds[0].revents & POLLIN) {
            int fd = ::accept4(m_hListen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) clients.push_back({fd, {}, 187500});
        }
        for (size_t i = 2; i < fds.size(); ++i) {
            CClient& c = clients[i - 2];
            if (!fds[i].revents) continue;
            bool alive = c.m_reader.Fill(c.m_hSocket, 0);
            profiwire::CFrame f;
            // Every complete frame already buffered is handled in one go; a failed write stops the
            // handling and closes the client.
            while (alive && c.m_reader.Next(f)) {
                using namespace profiwire;
                if (f.m_nType == kInit) {
                    if (f.m_strPayload.size() >= 2) c.m_nBaud = BaudOf(uint8_t(f.m_strPayload[1]));
                    uint8_t ready = 0;
                    alive = WriteFrame(c.m_hSocket, kInitReply, 0, &ready, 1) &&
                            WriteFrame(c.m_hSocket, kStatus, 0, &ready, 1);
                } else if (f.m_nType == kGetAll) {
                    uint8_t present = m_stations.m_fnPresent(f.m_nStation) ? 0x20 : 0;
                    alive = WriteFrame(c.m_hSocket, kGetAllReply, f.m_nStation, &present, 1);
                } else if (f.m_nType == kSend) {
                    int delay_ms = 0;
                    bool taken = false;
                    std::string reply =
                        m_stations.m_fnRequest(f.m_nStation, f.m_strPayload, delay_ms, taken);
                    // The request's wire time, then the acknowledge; the reply follows after
                    // the station's time and its own wire time.
                    std::this_thread::sleep_for(WireTime(f.m_strPayload.size(), c.m_nBaud));
                    // The acknowledge goes out after the request's wire time even when the station
                    // has no reply.
                    const uint8_t ack = taken ? 1 : 0;
                    alive = WriteFrame(c.m_hSocket, kAck, f.m_nStation, &ack, 1);
                    if (alive && !reply.empty()) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms) +
                                                    WireTime(reply.size(), c.m_nBaud));
                        alive = WriteFrame(c.m_hSocket, kData, f.m_nStation, reply.data(),
                                           reply.size());
                    }
                }
            }
            if (!alive) {
                ::close(c.m_hSocket);
                c.m_hSocket = -1;
            }
        }
        // Closed clients are removed only after the loop, so the index i − 2 stays valid
        // throughout it.
        std::erase_if(clients, [](const CClient& c) { return c.m_hSocket < 0; });
    }
    for (CClient& c : clients)
        ::close(c.m_hSocket);
}
