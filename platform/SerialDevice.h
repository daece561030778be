// A serial device opened for the drive bus: exclusive, 38400 8N1 raw, no flow control,
// DTR and RTS off. Reads wait in short intervals with poll(), so a reply that ends in the
// event character is taken the moment it arrives.
#pragma once

#include <string>

namespace svx {

// "COM3" -> "/dev/ttyS2"; "/dev/ttyUSB0" stays; "ttyACM0" -> "/dev/ttyACM0".
std::string SerialDevicePath(const std::string& name);

class CSerialDevice {
public:
    static constexpr char kEventChar = '@';

    CSerialDevice() = default;
    ~CSerialDevice() { Close(); }
    CSerialDevice(const CSerialDevice&) = delete;
    CSerialDevice& operator=(const CSerialDevice&) = delete;

    // Opens and sets up the port. On failure ErrorNumber/ErrorText say why and how to fix it.
    bool Open(const std::string& name);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    int Handle() const { return m_fd; }
    const std::string& Path() const { return m_strPath; }

    // Throws away everything waiting in the input.
    void DiscardInput();
    // Writes all of data within timeout_ms.
    bool WriteAll(const char* data, size_t n, int timeout_ms = 2000);
    // One read of at most `max` bytes into buf: waits up to interval_ms for the first byte,
    // goes on while bytes keep coming, at most interval_ms in all, and returns at once when
    // the last byte so far is the event character. Returns the count (0 = nothing came),
    // -1 on a device failure (the device vanished or its peer hung up).
    int ReadChunk(char* buf, int max, int interval_ms);

    int ErrorNumber() const { return m_nErrno; }
    const std::string& ErrorText() const { return m_strError; }

private:
    bool Fail(int number, const std::string& hint);
    bool TakeLockFile();
    bool Configure();
    std::string Holder() const;

    int m_fd = -1;
    std::string m_strPath;
    std::string m_strLockFile; // our UUCP lock file, removed on close
    int m_nErrno = 0;
    std::string m_strError;
};

} // namespace svx
