// One transport to the drives: a line goes out, the reply line comes back. The connection
// owns exactly one port and talks to it through this interface only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class CBusPort {
public:
    virtual ~CBusPort() = default;

    // Opens the interface `name`; true when it is (or already was) open. On failure
    // ErrorNumber and ErrorText say why.
    virtual bool Open(const std::string& name) {
        (void)name;
        return false;
    }
    // Sends `text`; the port may change it (the serial port appends its line end).
    virtual bool Write(std::string& text) {
        (void)text;
        return false;
    }
    // Replaces `text` by the reply; `count` is the wait budget (200 for ordinary requests).
    virtual bool Read(std::string& text, int count) {
        (void)text;
        (void)count;
        return false;
    }
    // One whole exchange under the port's lock: Write, then Read.
    virtual bool Transfer(std::string& text, int count) {
        (void)text;
        (void)count;
        return false;
    }
    // The device handle (file descriptor), 0 when there is none.
    virtual intptr_t GetHandle() { return 0; }

    // The system error of the last failure (errno value, 0 = none) and a text that says what
    // happened and how to fix it, UTF-8.
    int ErrorNumber() const { return m_nErrno; }
    const std::string& ErrorText() const { return m_strError; }

    // Called between reads while a reply is awaited, on the thread that runs the exchange,
    // so a window can keep painting during a long exchange. It must not start an exchange.
    void SetIdleHook(std::function<void()> hook) { m_fnIdle = std::move(hook); }

protected:
    void SetError(int number, std::string text) {
        m_nErrno = number;
        m_strError = std::move(text);
    }
    void Idle() {
        if (m_fnIdle) m_fnIdle();
    }

private:
    int m_nErrno = 0;
    std::string m_strError;
    std::function<void()> m_fnIdle;
};
