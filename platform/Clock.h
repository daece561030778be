// Time as the program sees it: a clock to read and to wait on. Code that waits or measures
// takes one, so tests can pass time in instead of waiting it out.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace svx {

class CClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~CClock() = default;
    virtual TimePoint Now() const { return std::chrono::steady_clock::now(); }
    // Waits on `cv` (with `lock` held) until `ready` holds or `timeout` has passed on this
    // clock; true when `ready` holds.
    virtual bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                         std::chrono::milliseconds timeout,
                         const std::function<bool()>& ready) const {
        return cv.wait_for(lock, timeout, ready);
    }

    // The steady clock of the system.
    static const CClock& System() {
        static const CClock clock;
        return clock;
    }
};

} // namespace svx
