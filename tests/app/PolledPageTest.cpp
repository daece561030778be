// The polling thread, the monitor holders and the exchanges the main window runs on a
// monitor's behalf.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/SvxMain.h"
#include "drivelink/MonitorHolder.h"
#include "drivelink/PageMain.h"
#include "drivelink/ScriptedLink.h"

namespace {

class CNoWindow : public CSvxMainView {
public:
    void ShowStatus(const std::string&, bool) override {}
    void ShowOnline(bool) override {}
    void SyncTabs() override {}
    void MenuChanged() override {}
    bool CreatePageWindow(int) override { return false; }
    void DestroyPageWindow(int) override {}
    void PostPollReady() override {}
};

class CPageWindow : public CPageView {
public:
    void ShowFields() override {}
    bool TakeFields() override { return true; }
};

// Waits until `n` polls arrived or a generous bound passed; the test checks the count.
class CPollCounter {
public:
    void Poll() {
        std::lock_guard lock(m_mutex);
        ++m_nPolls;
        m_cv.notify_all();
    }
    int WaitFor(int n) {
        std::unique_lock lock(m_mutex);
        m_cv.wait_for(lock, std::chrono::seconds(10), [&] { return m_nPolls >= n; });
        return m_nPolls;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_nPolls = 0;
};

TEST(PolledPage, PeriodDefaultsAndPolling) {
    CSvxMain dlg;
    CPageMain setup; // holds the main window's period
    dlg.SetPages({&setup});
    setup.SetPeriod(0);

    CPolledPageSvx page(0);
    page.SetMainDlg(&dlg);
    EXPECT_EQ(page.GetPeriod(), CPolledPageSvx::kSuspended);
    // No own default and a main window period of 0: nothing changes.
    EXPECT_FALSE(page.SetPeriod(0));
    EXPECT_EQ(page.GetPeriod(), CPolledPageSvx::kSuspended);
    setup.SetPeriod(600);
    EXPECT_TRUE(page.SetPeriod(0));
    EXPECT_EQ(page.GetPeriod(), 600u);

    CPollCounter counter;
    page.SetPollDispatcher([&] { counter.Poll(); });
    EXPECT_TRUE(page.SetPeriod(50));
    EXPECT_EQ(page.GetDefaultPeriod(), 50u);
    EXPECT_GE(counter.WaitFor(3), 3);
    // Suspending keeps the default for the next time.
    page.SetPeriod(CPolledPageSvx::kSuspended);
    EXPECT_EQ(page.GetDefaultPeriod(), 50u);
    page.SetPollDispatcher(nullptr);
}

class CFakeMonitors : public CMonitorWindows {
public:
    void Open(CPolledPageSvx& m) override {
        ++opens;
        m.SetView(&window);
    }
    void Raise(CPolledPageSvx&) override { ++raises; }
    void Close(CPolledPageSvx& m) override {
        ++closes;
        m.SetPeriod(CPolledPageSvx::kSuspended);
        m.SetView(nullptr);
    }
    int opens = 0, raises = 0, closes = 0;
    CPageWindow window;
};

TEST(MonitorHolder, ShowsOnceThenBringsToFrontAndClosesAtTheEnd) {
    CSvxMain dlg;
    CFakeMonitors windows;
    {
        CMonitorHolder holder(std::make_unique<CPolledPageSvx>(0), &dlg, &windows);
        EXPECT_EQ(holder.Monitor()->GetMainDlg(), &dlg);
        holder.Show();
        holder.Show();
        EXPECT_EQ(windows.opens, 1);
        EXPECT_EQ(windows.raises, 1);
    }
    EXPECT_EQ(windows.closes, 1);
}

// A monitor that takes the status block.
class CStatusMonitor : public CPolledPageSvx {
public:
    CStatusMonitor() : CPolledPageSvx(0) {}
    uint32_t ExchangeRecord(CIntelHex& rec) override {
        return rec.GetCode() == 0x1000 ? 0x1000 : 0;
    }
};

TEST(MonitorExchange, SecondFailureClosesTheMonitorAndNoWindowSendsNothing) {
    CSvxMain dlg;
    auto port = std::make_unique<CScriptPort>();
    CScriptPort* script = port.get();
    dlg.Link().SetPort(std::move(port));

    CStatusMonitor monitor;
    monitor.SetMainDlg(&dlg);
    CPageWindow window;
    monitor.SetView(&window);
    std::vector<int> notices;
    monitor.SetNoticeHandler([&](int n) { notices.push_back(n); });

    EXPECT_FALSE(monitor.RequestCommand(0x1000)); // the main window has no window yet
    EXPECT_TRUE(script->sent.empty());

    CNoWindow view;
    dlg.SetView(&view);
    script->replies = {std::string(), std::string()}; // the drive stays silent twice
    EXPECT_TRUE(monitor.RequestCommand(0x1000));
    EXPECT_EQ(script->sent.size(), 2u);
    EXPECT_EQ(notices, std::vector<int>{CPolledPageSvx::kNoticeFailed});

    script->replies = {std::string(), ReplyLine(0x1000, 0)}; // the second attempt answers
    EXPECT_TRUE(monitor.RequestCommand(0x1000));
    EXPECT_EQ(notices.size(), 1u);

    // A poll that comes while the window paints in the middle of another exchange is left
    // for the next period: nothing sent, and no failure that would close the monitor.
    CScriptUi ui;
    dlg.SetUi(&ui);
    dlg.Link().SetPaintInterval(std::chrono::steady_clock::duration::zero());
    std::vector<bool> polls;
    ui.m_fnKeepAlive = [&] { polls.push_back(monitor.RequestCommand(0x1000)); };
    script->sent.clear();
    script->replies = {ReplyLine(5, 0)};
    EXPECT_TRUE(dlg.Link().SendCommand(nullptr, 5));
    EXPECT_FALSE(polls.empty());
    EXPECT_EQ(std::count(polls.begin(), polls.end(), false), 0);
    EXPECT_EQ(script->sent, std::vector<std::string>{":00000500FB"});
    EXPECT_EQ(notices.size(), 1u);
    dlg.SetView(nullptr);
    dlg.SetUi(nullptr);
}

} // namespace
