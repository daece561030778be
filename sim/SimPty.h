// The serial side of the virtual bus: a pseudo-terminal in raw mode whose slave the program
// opens like a COM port, an optional symlink to it, and pacing of the bytes at a baud rate.
#pragma once

#include <string>

class CSimPty {
public:
    CSimPty() = default;
    ~CSimPty() { Close(); }
    CSimPty(const CSimPty&) = delete;
    CSimPty& operator=(const CSimPty&) = delete;

    bool Open(std::string* error);
    void Close(); // also removes the link
    bool IsOpen() const { return m_hMaster >= 0; }
    int Handle() const { return m_hMaster; }
    const std::string& Path() const { return m_strPath; }

    // Makes `link` a symlink to the slave; an existing symlink there is replaced, any other
    // file is left alone and refused.
    bool MakeLink(const std::string& link, std::string* error);

    // Writes all bytes; with a baud rate each character takes its wire time (10 bits).
    // False when the peer is gone or the port is closed.
    bool Write(const std::string& bytes, int baud);

private:
    int m_hMaster = -1;
    std::string m_strPath;
    std::string m_strLink;
};
