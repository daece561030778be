// A page that refreshes itself periodically: a small polling thread waits for its period and
// asks the thread that owns the page window to run OnPoll. Drive exchanges never run on the
// polling thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "drivelink/PageSvx.h"

class CPolledPageSvx : public CPageSvx {
public:
    static constexpr uint32_t kSuspended = 0xFFFFFFFF;
    static constexpr int kShutdown_ms = 5000;
    static constexpr uint32_t kMinPeriod_ms = 50;
    static constexpr uint32_t kMaxPeriod_ms = 1000;
    // Results a monitor gets back from an exchange run on its behalf.
    enum ENotice { kNoticeData = 1, kNoticeFailed = 2, kNoticeFront = 0x8001 };

    explicit CPolledPageSvx(uint32_t defaultPeriod_ms);
    ~CPolledPageSvx() override; // ends the loop, waiting at most kShutdown_ms

    // 0 = the default period (own, else the main window's); kSuspended = stop polling for
    // now. False when 0 finds no default.
    bool SetPeriod(uint32_t period_ms);
    uint32_t GetPeriod() const;
    uint32_t GetDefaultPeriod() const { return m_nDefaultPeriod; }

    // One poll, on the thread that owns the window. Returns 0.
    virtual int OnPoll() { return 0; }

    // How a poll reaches the window's thread; the view installs a blocking call and removes
    // it with its window. Without one nothing is polled.
    void SetPollDispatcher(std::function<void()> dispatch);
    // How the main window's result notices reach the window (ENotice).
    void SetNoticeHandler(std::function<void(int)> handler) { m_fnNotice = std::move(handler); }
    void PostNotice(int notice) {
        if (m_fnNotice) m_fnNotice(notice);
    }

    // Exchanges run by the main window on this page's behalf; false when the main window
    // has no window.
    bool RequestCommand(uint16_t code);
    bool RequestFilled(uint16_t code);

    // The window placement kept while the window is closed (x, y, width, height).
    bool m_bPlacementSaved = false;
    int m_anPlacement[4] = {};

private:
    struct CShared;
    static void PollLoop(std::shared_ptr<CShared> shared);

    std::shared_ptr<CShared> m_pShared; // also held by the thread, which may outlive us
    std::thread m_pollThread;
    uint32_t m_nDefaultPeriod;
    std::function<void(int)> m_fnNotice;
};
