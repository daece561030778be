// The serial drive bus: a request line goes out with a carriage return, the reply is read
// until "@".
#pragma once

#include <mutex>

#include "drivelink/BusPort.h"
#include "platform/SerialDevice.h"

class CSerialPort : public CBusPort {
public:
    static constexpr int kReadChunk = 399;  // bytes per read
    static constexpr int kMaxReply = 400;   // a longer reply is a failure
    static constexpr int kInterval_ms = 10; // one read of the budget

    CSerialPort() = default;
    ~CSerialPort() override;

    bool Open(const std::string& name) override;
    bool Write(std::string& text) override;
    bool Read(std::string& text, int count) override;
    bool Transfer(std::string& text, int count) override;
    intptr_t GetHandle() override { return m_hCom.IsOpen() ? m_hCom.Handle() : 0; }

private:
    std::mutex m_lock; // one whole exchange at a time
    svx::CSerialDevice m_hCom;
};
