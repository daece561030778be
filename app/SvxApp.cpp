/*
 * Owns the drive's pages, the monitors and the main window, and runs the application flows between
 * them: settings, refreshing from the drive, loading and saving configuration files, and the save
 * question. The constructor builds the pages from the registry and wires them to the context, the
 * window and the configuration. The destructor tears down the monitors, then the window's session,
 * then the page links. m_bHasFile and m_bModified together decide whether a save question is due:
 * a load or save sets the first and clears the second, and the window's hook sets the second.
 */
#include "app/SvxApp.h"

#include "app/MenuTable.h"
#include "drivelink/StringTable.h"
#include "drivelink/UiHost.h"

// Pages are made in registry order, so m_apPages[i] is EPage i, which the static_cast below relies
// on. Every page is registered under its role and handed to the window before any page is
// attached.
CSvxApp::CSvxApp() : m_context(m_dlg, m_dlg.Link()) {
    for (const SPageEntry& entry : PageRegistry()) {
        m_apPages.push_back(entry.create());
        m_context.SetPage(entry.role, m_apPages.back().get());
    }
    // The registry's Setup row makes a CPageMain.
    m_pSetup = static_cast<CPageMain*>(m_apPages[kPageSetup].get());
    m_pSetup->SetSetupHost(this);
    m_dlg.SetPages(Pages());
    for (const auto& page : m_apPages)
        page->Attach(m_context);
    // The first hook marks the file as modified. The second lets the window open a monitor by its
    // EMonitor number.
    m_dlg.SetAppHooks([this] { m_bModified = true; },
                      [this](int monitor) { return ShowMonitor(monitor); });
    m_config.SetHost(&m_dlg);
    m_config.SetPages(Pages());
    m_config.SetProgramVersion(m_version.m_dwVersion);
    m_strIniPath = CSettings::DefaultPath();
}

// Monitors go first, then the window's session closes while the pages still exist. Last, every
// role in the link is set to null before m_apPages is destroyed.
CSvxApp::~CSvxApp() {
    DestroyMonitors();
    // The window logs out before the pages it addresses go.
    m_dlg.OnClose();
    for (int r = 0; r < int(ESvxPage::Count); ++r)
        Link().SetPage(ESvxPage(r), nullptr);
}

std::vector<CPageSvx*> CSvxApp::Pages() const {
    std::vector<CPageSvx*> pages;
    for (const auto& p : m_apPages)
        pages.push_back(p.get());
    return pages;
}

// --- settings --------------------------------------------------------------------------

void CSvxApp::ReadSettings() {
    CSettings s;
    s.Read(m_strIniPath);
    m_dlg.InitBits(s.m_nOptions, s.m_nHardware, s.m_nIoBus, s.m_n3IOs);
    // An interface that is not here (the default COM2 on a machine without it, an adapter
    // unplugged) gives way to the first one found; the stored one stays stored until another
    // one is chosen.
    m_strStoredPort = s.m_strPort;
    // For example, with "COM2" stored on a machine without it, port becomes the interface
    // PreselectPort picks, m_strAutoPort records it, and m_strStoredPort keeps "COM2".
    std::string port = CPageMain::PreselectPort(s.m_strPort, CPageMain::FoundInterfaces());
    m_strAutoPort = port != s.m_strPort ? port : std::string();
    m_pSetup->SetPort(port);
    Link().SetPortName(port);
    m_pSetup->SetPeriod(s.m_nPeriod);
    m_strConfigFile = s.m_strConfigFile;
    m_strHelpFile = s.m_strHelpFile;
}

bool CSvxApp::WriteSettings() {
    CSettings s;
    s.m_nOptions = m_dlg.GetOptions();
    s.m_nHardware = m_dlg.GetHardware();
    s.m_nIoBus = m_dlg.GetIoBus();
    s.m_n3IOs = m_dlg.Get3IOs();
    s.m_strPort = m_pSetup->GetPort();
    // If the port is still the automatic one, the stored choice is written back, so the file keeps
    // COM2. A port chosen by the person differs from m_strAutoPort and is written as is.
    if (!m_strAutoPort.empty() && s.m_strPort == m_strAutoPort) s.m_strPort = m_strStoredPort;
    s.m_strConfigFile = m_strConfigFile;
    s.m_nPeriod = m_pSetup->GetPeriod();
    return s.Write(m_strIniPath);
}

// --- drive requests ------------------------------------------------------------------

bool CSvxApp::IoBusRequest(int flag) {
    // Up to kAttempts tries; the first success ends them.
    for (int i = 0; i < kAttempts; ++i)
        if (Link().IoBusRequest(flag)) return true;
    return false;
}

// --- refresh and save question ---------------------------------------------------------

bool CSvxApp::RefreshFromDrive(bool keepLevel, int level) {
    CWaitCursor wait(m_dlg.Ui());
    // Without keepLevel, the refresh runs only at access level 0. At any other level it returns
    // true and reads nothing.
    if (!keepLevel && m_dlg.GetAccessLevel() != 0) return true;
    if (!keepLevel) {
        if (!QuerySaveModified()) return false;
        m_bHasFile = false;
    } else {
        // With keepLevel, the level argument is ignored and the refresh reads at the current
        // access level.
        level = m_dlg.GetAccessLevel();
    }
    // Every page reads at the level being entered, whatever it asks the window.
    struct SRefreshLevel {
        CSvxMain& dlg;
        // Resets the refresh level to -1 on every return path, including the early false returns
        // below.
        ~SRefreshLevel() { dlg.SetRefreshLevel(-1); }
    } scope{m_dlg};
    m_dlg.SetRefreshLevel(level);
    // The first-read notice must succeed before the second-read notice goes out; either one
    // failing ends the refresh with false.
    if (!m_dlg.NotifyPages(uint32_t(level) + CPageSvx::kReadFirst)) return false;
    if (!m_dlg.NotifyPages(uint32_t(level) + CPageSvx::kReadSecond)) return false;
    // Without the I/O-bus feature, the refresh is done here. With it, the bus request must also
    // succeed before the IoBus page, if there is one, updates.
    if (!m_dlg.HasFeature(svx::feature::kIoBus)) return true;
    if (!IoBusRequest(0)) return false;
    if (CPageSvx* page = Link().GetPage(ESvxPage::IoBus)) page->UpdateDrive(0, -1);
    return true;
}

bool CSvxApp::QuerySaveModified() {
    if (!m_dlg.CanLeavePage()) return false;
    if (!m_bHasFile || !m_bModified) return true;
    // With no UI host the answer is cancel, so a modified file then blocks leaving.
    int answer = m_dlg.Ui() ? m_dlg.Ui()->SavePrompt(svx::LoadString(217)) : CUiHost::kSaveCancel;
    if (answer == CUiHost::kSaveCancel) return false;
    // Yes saves to the current file, and a failed save returns false and keeps the modified flag.
    // No clears the flag without saving.
    if (answer == CUiHost::kSaveYes && !m_config.Save(m_strConfigFile)) return false;
    m_bModified = false;
    return true;
}

// --- files -----------------------------------------------------------------------------

bool CSvxApp::LoadFile(const std::string& path) {
    CWaitCursor wait(m_dlg.Ui());
    const bool loaded = m_config.Load(path);
    // Pages loaded before a failing one keep what they took: the display shows it either way.
    m_dlg.RebuildTabs();
    m_dlg.RefreshCurrentPage();
    if (!loaded) {
        if (m_dlg.Ui()) m_dlg.Ui()->MessageBox(svx::LoadString(215), EMsgIcon::Stop);
        return false;
    }
    m_strConfigFile = path;
    m_bHasFile = true;
    m_bModified = false;
    // The file counts as loaded and unmodified before AfterLoad runs, and AfterLoad's result is
    // always true.
    return AfterLoad();
}

bool CSvxApp::SaveFile(const std::string& path) {
    if (!m_dlg.CanLeavePage()) return false;
    CWaitCursor wait(m_dlg.Ui());
    if (!m_config.Save(path)) {
        if (m_dlg.Ui()) m_dlg.Ui()->MessageBox(svx::LoadString(216), EMsgIcon::Stop);
        return false;
    }
    m_strConfigFile = path;
    m_bHasFile = true;
    m_bModified = false;
    return true;
}

bool CSvxApp::AfterLoad() {
    int level = m_dlg.GetAccessLevel();
    // At access level 4 or 5 with the kSvBus hardware bit set, the I/O bus is requested with flag
    // 1 up to kAttempts times. A failure is ignored.
    if ((level == 4 || level == 5) && (m_dlg.GetHardware() & svx::hw::kSvBus))
        for (int i = 0; i < kAttempts && !Link().IoBusRequest(1); ++i) {
        }
    return true;
}

void CSvxApp::ErrorBox(bool failed, unsigned id) {
    if (!failed || !m_dlg.Ui()) return;
    // The window's last error text takes precedence; the fixed string id is used only when that
    // text is empty.
    std::string text = m_dlg.LastErrorText();
    if (text.empty()) text = svx::LoadString(id);
    m_dlg.Ui()->MessageBox(text, EMsgIcon::Stop);
}

// --- monitors --------------------------------------------------------------------------

void CSvxApp::CreateMonitors(CMonitorWindows* windows) {
    // m_apMonitors is indexed by the EMonitor value, not by registry position.
    for (const SMonitorEntry& entry : MonitorRegistry()) {
        m_apMonitors[entry.monitor] =
            std::make_unique<CMonitorHolder>(entry.create(), &m_dlg, windows);
        // A monitor shows drive values as the pages do (the unit conversion of the context).
        if (CPolledPageSvx* monitor = m_apMonitors[entry.monitor]->Monitor())
            monitor->Attach(m_context);
    }
}

void CSvxApp::DestroyMonitors() {
    // In reverse order of creation.
    auto monitors = MonitorRegistry();
    // Walks the registry in reverse, which undoes the creation order of CreateMonitors.
    for (auto it = monitors.rbegin(); it != monitors.rend(); ++it)
        m_apMonitors[it->monitor].reset();
}

// Returns the slot index, which is the EMonitor value, or -1 when no holder owns the pointer.
int CSvxApp::MonitorKind(const CPolledPageSvx* monitor) const {
    for (size_t i = 0; i < m_apMonitors.size(); ++i)
        if (m_apMonitors[i] && m_apMonitors[i]->Monitor() == monitor) return int(i);
    return -1;
}

bool CSvxApp::ShowMonitor(int monitor) {
    // Rejects a number out of range or a slot with no holder, as before CreateMonitors or after
    // DestroyMonitors.
    if (monitor < 0 || monitor >= int(m_apMonitors.size()) || !m_apMonitors[monitor]) return false;
    m_apMonitors[monitor]->Show();
    return true;
}
