#include "app/SvxApp.h"

#include "app/MenuTable.h"
#include "drivelink/StringTable.h"
#include "drivelink/UiHost.h"
#include "pages/PageHard.h"
#include "pages/PageSystem.h"
#include "pages/PendingPages.h"

CSvxApp::CSvxApp() {
    auto setup = std::make_unique<CPageMain>();
    m_pSetup = setup.get();
    m_pSetup->SetSetupHost(this);
    m_apPages.push_back(std::move(setup));
    m_apPages.push_back(std::make_unique<CPageStatus>());
    auto hard = std::make_unique<CPageHard>();
    auto system = std::make_unique<CPageSystem>();
    // The Service page feeds the System page's conversion with its factor and gear.
    hard->SetUmrechnung(&system->Umrechnung());
    m_apPages.push_back(std::move(hard));
    m_apPages.push_back(std::move(system));
    m_apPages.push_back(std::make_unique<CPageRegler>());
    m_apPages.push_back(std::make_unique<CPageFahrdaten>());
    m_apPages.push_back(std::make_unique<CPageBusIO>());
    m_apPages.push_back(std::make_unique<CPageBusDL>());
    m_apPages.push_back(std::make_unique<CPageIOBox>());
    m_apPages.push_back(std::make_unique<CPageIOBus>());
    m_apPages.push_back(std::make_unique<CPageReferenz>());
    m_apPages.push_back(std::make_unique<CPageTrace>());
    m_apPages.push_back(std::make_unique<CPageProfibusDP>());
    m_apPages.push_back(std::make_unique<CPageDSPTrace>());

    m_dlg.SetPages(Pages());
    m_dlg.SetAppHooks([this] { m_bModified = true; },
                      [this](int monitor) { return ShowMonitor(monitor); });
    // The link addresses the pages that serve a role; a page still pending serves none.
    struct CRole {
        ESvxPage role;
        int page;
    };
    static constexpr CRole kRoles[] = {
        {ESvxPage::Setup, kPageSetup},           {ESvxPage::Service, kPageService},
        {ESvxPage::Status, kPageStatus},         {ESvxPage::Fahrdaten, kPageFahrdaten},
        {ESvxPage::Trace, kPageTrace},           {ESvxPage::DspTrace, kPageDSPTrace},
        {ESvxPage::IoBus, kPageIOBus},           {ESvxPage::Download, kPageBusDL},
        {ESvxPage::ProfibusDp, kPageProfibusDP},
    };
    for (const CRole& r : kRoles) {
        CPageSvx* page = m_apPages[r.page].get();
        if (!dynamic_cast<CPendingPage*>(page)) Link().SetPage(r.role, page);
    }
    m_config.SetHost(&m_dlg);
    m_config.SetPages(Pages());
    m_config.SetProgramVersion(m_version.m_dwVersion);
    m_strIniPath = CSettings::DefaultPath();
}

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
    if (!m_strAutoPort.empty() && s.m_strPort == m_strAutoPort) s.m_strPort = m_strStoredPort;
    s.m_strConfigFile = m_strConfigFile;
    s.m_nPeriod = m_pSetup->GetPeriod();
    return s.Write(m_strIniPath);
}

// --- drive requests ------------------------------------------------------------------

bool CSvxApp::IoBusRequest(int flag) {
    for (int i = 0; i < kAttempts; ++i)
        if (Link().IoBusRequest(flag)) return true;
    return false;
}

// --- refresh and save question ---------------------------------------------------------

bool CSvxApp::RefreshFromDrive(bool keepLevel, int level) {
    CWaitCursor wait(m_dlg.Ui());
    if (!keepLevel && m_dlg.GetAccessLevel() != 0) return true;
    if (!keepLevel) {
        if (!QuerySaveModified()) return false;
        m_bHasFile = false;
    } else {
        level = m_dlg.GetAccessLevel();
    }
    if (!m_dlg.NotifyPages(uint32_t(level) + 0x200)) return false;
    if (!m_dlg.NotifyPages(uint32_t(level) + 0x100)) return false;
    if (!m_dlg.HasFeature(kFeatureIoBus)) return true;
    if (!IoBusRequest(0)) return false;
    if (CPageSvx* page = Link().GetPage(ESvxPage::IoBus)) page->UpdateDrive(0, -1);
    return true;
}

bool CSvxApp::QuerySaveModified() {
    if (!m_dlg.CanLeavePage()) return false;
    if (!m_bHasFile || !m_bModified) return true;
    int answer = m_dlg.Ui() ? m_dlg.Ui()->SavePrompt(svx::LoadString(217)) : CUiHost::kSaveCancel;
    if (answer == CUiHost::kSaveCancel) return false;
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
    if ((level == 4 || level == 5) && (m_dlg.GetHardware() & 0x40))
        for (int i = 0; i < kAttempts && !Link().IoBusRequest(1); ++i) {
        }
    return true;
}

void CSvxApp::ErrorBox(bool failed, unsigned id) {
    if (!failed || !m_dlg.Ui()) return;
    std::string text = m_dlg.LastErrorText();
    if (text.empty()) text = svx::LoadString(id);
    m_dlg.Ui()->MessageBox(text, EMsgIcon::Stop);
}

// --- monitors --------------------------------------------------------------------------

void CSvxApp::CreateMonitors(CMonitorWindows* windows) {
    // Created in the order the program has always used, destroyed in reverse.
    m_apMonitors[CSvxHost::kMonitorStatus] =
        std::make_unique<CMonitorHolder>(std::make_unique<CPageShowStatus>(), &m_dlg, windows);
    m_apMonitors[CSvxHost::kMonitorIoBus] =
        std::make_unique<CMonitorHolder>(std::make_unique<CPageShowIOBus>(), &m_dlg, windows);
    m_apMonitors[CSvxHost::kMonitorIo] =
        std::make_unique<CMonitorHolder>(std::make_unique<CPageShowIO>(), &m_dlg, windows);
    m_apMonitors[CSvxHost::kMonitorProfibus] =
        std::make_unique<CMonitorHolder>(std::make_unique<CPageShowPB>(), &m_dlg, windows);
    m_apMonitors[CSvxHost::kMonitorCan] =
        std::make_unique<CMonitorHolder>(std::make_unique<CPageShowCAN>(), &m_dlg, windows);
}

void CSvxApp::DestroyMonitors() {
    for (int m : {CSvxHost::kMonitorCan, CSvxHost::kMonitorProfibus, CSvxHost::kMonitorIo,
                  CSvxHost::kMonitorIoBus, CSvxHost::kMonitorStatus})
        m_apMonitors[m].reset();
}

bool CSvxApp::ShowMonitor(int monitor) {
    if (monitor < 0 || monitor >= int(m_apMonitors.size()) || !m_apMonitors[monitor]) return false;
    m_apMonitors[monitor]->Show();
    return true;
}
