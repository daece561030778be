// Frames between the Profibus adapter library and the simulator's Profibus segment on the
// Unix socket: type byte, station byte, u16 payload length (high byte first), payload.
// Used by both sides, so it is header-only and depends on nothing of the program.
#pragma once

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace profiwire {

enum EFrame : uint8_t {
    kInit = 'I',        // library -> segment: own address, baud code
    kInitReply = 'i',   // segment -> library: status byte (0 = ready)
    kGetAll = 'G',      // library -> segment: station
    kGetAllReply = 'g', // segment -> library: station, 0x20 when present
    kSend = 'S',        // library -> segment: SDA telegram to station
    kData = 'D',        // segment -> library: SDA telegram from station
    kAck = 'A',         // segment -> library: station, 1 when a station took the telegram sent
    kStatus = 'T',      // segment -> library: bus status byte
};

constexpr size_t kMaxPayload = 255;

struct CFrame {
    uint8_t m_nType = 0;
    uint8_t m_nStation = 0;
    std::string m_strPayload;
};

inline bool WriteAll(int fd, const void* data, size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

inline bool WriteFrame(int fd, uint8_t type, uint8_t station, const void* payload, size_t n) {
    if (n > kMaxPayload) return false;
    std::string frame;
    frame.push_back(char(type));
    frame.push_back(char(station));
    frame.push_back(char(n >> 8));
    frame.push_back(char(n & 0xFF));
    frame.append(static_cast<const char*>(payload), n);
    return WriteAll(fd, frame.data(), frame.size());
}

// Collects bytes from a stream socket and hands out whole frames.
class CReader {
public:
    // Reads what is there (waiting up to timeout_ms); false when the peer has gone or sent
    // a frame that cannot be one of ours.
    bool Fill(int fd, int timeout_ms) {
        pollfd p{fd, POLLIN, 0};
        int r = ::poll(&p, 1, timeout_ms);
        if (r < 0) return errno == EINTR;
        if (r == 0) return true;
        char buf[512];
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0) return errno == EINTR || errno == EAGAIN;
        if (n == 0) return false;
        m_strBuffer.append(buf, size_t(n));
        return m_strBuffer.size() < 4 || Length() <= kMaxPayload;
    }

    bool Next(CFrame& frame) {
        if (m_strBuffer.size() < 4 || m_strBuffer.size() < 4 + Length()) return false;
        size_t n = Length();
        frame.m_nType = uint8_t(m_strBuffer[0]);
        frame.m_nStation = uint8_t(m_strBuffer[1]);
        frame.m_strPayload = m_strBuffer.substr(4, n);
        m_strBuffer.erase(0, 4 + n);
        return true;
    }

private:
    size_t Length() const {
        return (size_t(uint8_t(m_strBuffer[2])) << 8) | uint8_t(m_strBuffer[3]);
    }

    std::string m_strBuffer;
};

} // namespace profiwire
