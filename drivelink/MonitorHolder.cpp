/*
 * Owns one monitor page and opens, raises or closes its window through the CMonitorWindows
 * callbacks. Without a monitor or a window interface every action does nothing, and destruction
 * closes a window that is still open.
 */
#include "drivelink/MonitorHolder.h"

CMonitorHolder::CMonitorHolder(std::unique_ptr<CPolledPageSvx> monitor, CSvxHost* main,
                               CMonitorWindows* windows)
    : m_pMonitor(std::move(monitor)), m_pWindows(windows) {
    if (m_pMonitor) m_pMonitor->SetMainDlg(main);
}

CMonitorHolder::~CMonitorHolder() {
    Close();
}

void CMonitorHolder::Show() {
    if (!m_pMonitor || !m_pWindows) return;
    if (m_pMonitor->HasWindow())
        m_pWindows->Raise(*m_pMonitor);
    else
        m_pWindows->Open(*m_pMonitor);
}

void CMonitorHolder::Close() {
    if (m_pMonitor && m_pMonitor->HasWindow() && m_pWindows) m_pWindows->Close(*m_pMonitor);
}
