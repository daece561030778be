// A clock the test moves: no time passes unless the test says so, and a wait that nothing
// ends passes its whole time-out at once.
#pragma once

#include "platform/Clock.h"

namespace svxtest {

class CManualClock : public svx::CClock {
public:
    TimePoint Now() const override { return m_now; }
    bool WaitFor(std::condition_variable&, std::unique_lock<std::mutex>&,
                 std::chrono::milliseconds timeout,
                 const std::function<bool()>& ready) const override {
        if (ready()) return true;
        m_now += timeout;
        return ready();
    }
    void Advance(std::chrono::milliseconds d) { m_now += d; }

private:
    mutable TimePoint m_now{};
};

} // namespace svxtest
