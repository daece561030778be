#include "drivelink/SerialPort.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/SysError.h"

CSerialPort::~CSerialPort() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_hCom.Close();
}

bool CSerialPort::Open(const std::string& name) {
    if (m_hCom.IsOpen()) return true;
    SetError(0, std::string());
    if (m_hCom.Open(name)) return true;
    SetError(m_hCom.ErrorNumber(), m_hCom.ErrorText());
    return false;
}

bool CSerialPort::Write(std::string& text) {
    if (!m_hCom.IsOpen()) {
        SetError(EBADF, svx::SysErrorText(EBADF));
        return false;
    }
    // Whatever an earlier exchange left behind must not be taken for this reply.
    m_hCom.DiscardInput();
    text.push_back('\r');
    if (m_hCom.WriteAll(text.data(), text.size())) return true;
    SetError(m_hCom.ErrorNumber(), m_hCom.ErrorText());
    return false;
}

bool CSerialPort::Read(std::string& text, int count) {
    text.clear();
    if (!m_hCom.IsOpen()) {
        SetError(EBADF, svx::SysErrorText(EBADF));
        return false;
    }
    // The budget is wall time (count reads of 10 ms), so that the window answering between
    // reads never stretches the wait.
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(count * kInterval_ms);
    char buf[kReadChunk];
    for (int i = 0; i < count; ++i) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        int wait_ms = int(std::clamp<long long>(left.count(), 0, kInterval_ms));
        int n = m_hCom.ReadChunk(buf, kReadChunk, wait_ms);
        if (n < 0) {
            SetError(m_hCom.ErrorNumber(), m_hCom.ErrorText());
            return false;
        }
        text.append(buf, size_t(n));
        if (n > 0 && buf[n - 1] == svx::CSerialDevice::kEventChar) return true;
        if (int(text.size()) > kMaxReply) return false;
        if (Clock::now() >= deadline) break;
        Idle();
    }
    return true; // a silent drive: empty, or what little came
}

bool CSerialPort::Transfer(std::string& text, int count) {
    std::lock_guard<std::mutex> guard(m_lock);
    SetError(0, std::string());
    return Write(text) && Read(text, count);
}
