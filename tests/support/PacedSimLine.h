// The serial line to the virtual drive in this process, on a clock the test moves: every
// exchange passes the time it takes on the wire at the line's baud rate, and a drive that stays
// silent costs the whole reply budget, as the serial port waits it out (the budget in reads of
// 10 ms). A reply that is not complete within the budget is cut where the budget ends, as the
// serial port returns whatever came by then. Nothing waits in real time.
#pragma once

#include <chrono>
#include <string>

#include "drivelink/BusPort.h"
#include "sim/SimBus.h"
#include "support/ManualClock.h"

namespace svxtest {

class CPacedSimLine : public CBusPort {
public:
    static constexpr int kInterval_ms = 10; // one read of the serial port's budget

    // baud 0: the drive answers at once.
    CPacedSimLine(CSimBus& bus, CManualClock& clock, int baud = 0)
        : m_bus(bus), m_clock(clock), m_nBaud(baud) {}

    bool Open(const std::string&) override { return true; }
    bool Transfer(std::string& text, int count) override {
        using std::chrono::microseconds;
        const microseconds budget = std::chrono::milliseconds(count * kInterval_ms);
        // The request goes out with its carriage return; the reply follows it on the wire.
        const microseconds sent = CharTime(text.size() + 1);
        std::string reply = m_bus.Exchange(text);
        if (reply.empty() || sent + CharTime(reply.size()) > budget) {
            size_t arrived = 0;
            while (arrived < reply.size() && sent + CharTime(arrived + 1) <= budget)
                ++arrived;
            reply.resize(arrived);
            m_clock.Advance(std::chrono::duration_cast<std::chrono::milliseconds>(budget));
        } else {
            m_clock.Advance(std::chrono::duration_cast<std::chrono::milliseconds>(
                sent + CharTime(reply.size())));
        }
        text = reply;
        return true;
    }

private:
    // Ten bits a character.
    std::chrono::microseconds CharTime(size_t chars) const {
        return std::chrono::microseconds(m_nBaud > 0 ? chars * 10'000'000 / size_t(m_nBaud) : 0);
    }

    CSimBus& m_bus;
    CManualClock& m_clock;
    int m_nBaud;
};

} // namespace svxtest
