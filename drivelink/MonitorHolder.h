// Holder of one monitor window. The monitors are top-level windows of the GUI thread (a
// toolkit allows widgets on that thread only); the holder keeps their behaviour: show, or
// bring to the front when already open; close after a second failed exchange; a bounded
// shutdown of the monitor's polling thread.
#pragma once

#include <memory>

#include "drivelink/PolledPageSvx.h"

class CSvxHost;

// How the holder opens, raises and closes a monitor's window (the Qt program implements it).
class CMonitorWindows {
public:
    virtual ~CMonitorWindows() = default;
    virtual void Open(CPolledPageSvx& monitor) = 0;
    virtual void Raise(CPolledPageSvx& monitor) = 0;
    // As by the monitor's cancel button: polling is suspended first.
    virtual void Close(CPolledPageSvx& monitor) = 0;
};

class CMonitorHolder {
public:
    CMonitorHolder(std::unique_ptr<CPolledPageSvx> monitor, CSvxHost* main,
                   CMonitorWindows* windows);
    ~CMonitorHolder(); // closes the window; the monitor ends its polling within 5000 ms
    CMonitorHolder(const CMonitorHolder&) = delete;
    CMonitorHolder& operator=(const CMonitorHolder&) = delete;

    void Show();
    void Close();
    CPolledPageSvx* Monitor() const { return m_pMonitor.get(); }

private:
    std::unique_ptr<CPolledPageSvx> m_pMonitor;
    CMonitorWindows* m_pWindows;
};
