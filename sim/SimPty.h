// The serial side of the virtual bus: a pseudo-terminal in raw mode whose slave the program
// opens like a COM port, an optional symlink to it, a watch that tells when a peer opens the
// slave, and pacing of the bytes at a baud rate.
#pragma once

#include <chrono>
#include <string>

class CSimPty {
public:
    using Clock = std::chrono::steady_clock;

    CSimPty() = default;
    ~CSimPty() { Close(); }
    CSimPty(const CSimPty&) = delete;
    CSimPty& operator=(const CSimPty&) = delete;

    bool Open(std::string* error);
    void Close(); // also removes the link
    bool IsOpen() const { return m_hMaster >= 0; }
    int Handle() const { return m_hMaster; }
    const std::string& Path() const { return m_strPath; }

    // Readable once a peer has opened the slave; -1 when the system cannot watch the device,
    // so the caller has to look again now and then.
    int WatchHandle() const { return m_hWatch; }
    // Empties the watch; true when it saw the slave opened since the last call.
    bool TakeOpens();

    // Makes `link` a symlink to the slave; an existing symlink there is replaced, any other
    // file is left alone and refused.
    bool MakeLink(const std::string& link, std::string* error);

    // Writes all bytes, not before `start`. With a baud rate the line is busy from `start`
    // on and character k is complete (k + 1) character times (10 bits each) later; whatever
    // is due when the thread wakes goes out at once, so one late wake-up delays no other
    // character. False when the peer is gone or the port is closed.
    bool Write(const std::string& bytes, int baud, Clock::time_point start);

    // How long `chars` characters take on the wire at `baud` (0 = instant).
    static Clock::duration WireTime(size_t chars, int baud);

private:
    int m_hMaster = -1;
    int m_hWatch = -1;
    std::string m_strPath;
    std::string m_strLink;
};
