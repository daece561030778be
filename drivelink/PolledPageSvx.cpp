/*
 * Runs a per-page polling thread that shares only a CShared block with the page. The page changes
 * the period or dispatcher under the block's mutex and wakes the loop through evPoll. Each
 * time-out that isn't a wake-up calls the dispatcher outside the lock, and the dispatcher carries
 * the poll to the window's thread. The destructor sets the period to 0, waits a bounded time, and
 * detaches a thread that hasn't finished. The shared_ptr keeps the block alive for that thread.
 */
#include "drivelink/PolledPageSvx.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "drivelink/SvxHost.h"

// State the polling thread shares with its page. An abandoned thread (one that did not end
// within the shutdown wait) keeps it alive and never touches the page itself.
struct CPolledPageSvx::CShared {
    std::mutex mutex;
    std::condition_variable cv;
    bool evPoll = false; // auto-reset: wakes the loop
    bool evDone = false; // set when the loop has ended
    // The thread starts suspended: it waits without a time-out until SetPeriod gives it a period.
    uint32_t period = kSuspended;
    std::function<void()> dispatch;
};

CPolledPageSvx::CPolledPageSvx(uint32_t defaultPeriod_ms)
    : m_pShared(std::make_shared<CShared>()), m_nDefaultPeriod(defaultPeriod_ms) {
    // The thread receives a copy of the shared_ptr, not this, so it never reaches the page object.
    m_pollThread = std::thread(&CPolledPageSvx::PollLoop, m_pShared);
}

CPolledPageSvx::~CPolledPageSvx() {
    std::unique_lock lock(m_pShared->mutex);
    m_pShared->period = 0;
    // The dispatcher is cleared before waiting, so a thread that outlives the wait can no longer
    // call into the window.
    m_pShared->dispatch = nullptr;
    m_pShared->evPoll = true;
    m_pShared->cv.notify_all();
    bool done = m_pShared->cv.wait_for(lock, std::chrono::milliseconds(kShutdown_ms),
                                       [this] { return m_pShared->evDone; });
    lock.unlock();
    // Joining only after evDone avoids blocking for longer than kShutdown_ms; otherwise the thread
    // is detached and finishes on its own.
    if (done)
        m_pollThread.join();
    else
        m_pollThread.detach();
}

void CPolledPageSvx::PollLoop(std::shared_ptr<CShared> s) {
    std::unique_lock lock(s->mutex);
    s->evDone = false;
    // A period of 0 ends the loop, and only the destructor sets it.
    while (s->period != 0) {
        bool woken;
        if (s->period == kSuspended) {
            s->cv.wait(lock, [&] { return s->evPoll; });
            woken = true;
        } else {
            woken = s->cv.wait_for(lock, std::chrono::milliseconds(s->period),
                                   [&] { return s->evPoll; });
        }
        // A wake-up only re-reads the period and starts a new wait; it never polls. So SetPeriod
        // takes effect at once instead of after the old interval.
        if (woken) {
            s->evPoll = false;
            continue;
        }
        // The dispatcher is copied under the lock and called unlocked, so a blocking dispatch
        // doesn't hold up SetPeriod or the destructor.
        if (std::function<void()> dispatch = s->dispatch) {
            lock.unlock();
            dispatch();
            lock.lock();
        }
    }
    s->evDone = true;
    s->cv.notify_all();
}

bool CPolledPageSvx::SetPeriod(uint32_t period_ms) {
    uint32_t p = period_ms;
    // Example: default 0 and a main-window poll period of 250 give p = 250, and 250 also becomes
    // the new default. If both are 0, nothing changes and the call returns false.
    if (p == 0) {
        p = m_nDefaultPeriod;
        if (p == 0 && m_pDlg) p = m_pDlg->GetPollPeriod();
        if (p == 0) return false;
    }
    {
        std::lock_guard lock(m_pShared->mutex);
        m_pShared->period = p;
        // Waking the loop makes it restart its wait with the new period.
        m_pShared->evPoll = true;
    }
    m_pShared->cv.notify_all();
    // kSuspended is never stored as the default, so a later SetPeriod(0) resumes at the last real
    // period.
    if (p != kSuspended) m_nDefaultPeriod = p;
    return true;
}

uint32_t CPolledPageSvx::GetPeriod() const {
    std::lock_guard lock(m_pShared->mutex);
    return m_pShared->period;
}

void CPolledPageSvx::SetPollDispatcher(std::function<void()> dispatch) {
    std::lock_guard lock(m_pShared->mutex);
    m_pShared->dispatch = std::move(dispatch);
}

bool CPolledPageSvx::RequestCommand(uint16_t code) {
    // Without a main window no exchange is requested. The two request methods differ only in the
    // last argument they pass to RequestExchange.
    return m_pDlg && m_pDlg->RequestExchange(code, this, false);
}

bool CPolledPageSvx::RequestFilled(uint16_t code) {
    return m_pDlg && m_pDlg->RequestExchange(code, this, true);
}
