// The main window as state and rules, free of any toolkit: access level, option, feature and
// hardware bits, fieldbus kind, the status field, the tab list with its page rules, the
// menu's enabled and checked states and the status poll. The Qt window (CSvxDlg) shows it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "drivelink/SvxConnection.h"
#include "drivelink/SvxHost.h"

class CPageSvx;

// What the window offers the rules. No view = the window does not exist (batch mode).
class CSvxMainView {
public:
    virtual ~CSvxMainView() = default;
    virtual void ShowStatus(const std::string& text, bool error) = 0;
    virtual void ShowOnline(bool online) = 0;
    // The tab list (TabPages) or the current page changed.
    virtual void SyncTabs() = 0;
    // Enabled, checked or caption state of a menu entry changed.
    virtual void MenuChanged() = 0;
    // Creates the window of page `index` inside the tab area (it calls SetView on the page).
    virtual bool CreatePageWindow(int index) = 0;
    virtual void DestroyPageWindow(int index) = 0;
    // Posts the "poll ready" notice that lets the next tick poll again.
    virtual void PostPollReady() = 0;
    // Runs a menu command after the current event (queued).
    virtual void PostCommand(unsigned id) { (void)id; }
    // A page's pop-up window (CSvxHost::OpenPopup): shown over the main window.
    virtual bool OpenPopup(CPageSvx& popup) { return (void)popup, false; }
    virtual void RaisePopup(CPageSvx& popup) { (void)popup; }
    virtual void ClosePopup(CPageSvx& popup) { (void)popup; }
};

struct CMenuState {
    bool enabled = true;
    bool checked = false;
    std::string caption; // empty = the table's caption
};

class CSvxMain : public CSvxHost {
public:
    static constexpr int kMaxPages = 16;
    static constexpr uint32_t kFeaturesAtStart = svx::feature::kAtStart;
    static constexpr int kPollPeriod_ms = 1000;
    static constexpr size_t kMaxStatusChars = 255;

    CSvxMain();
    ~CSvxMain() override;

    // A new window (or none) starts without tabs and without a current page.
    void SetView(CSvxMainView* view) {
        m_pView = view;
        m_nTabMask = 0;
        m_nCurPage = -1;
    }
    // Where status-field errors go while there is no window (batch mode: stderr).
    void SetStatusSink(std::function<void(const std::string&)> sink) {
        m_fnStatusSink = std::move(sink);
    }
    void SetUi(CUiHost* ui) { m_pUi = ui; }
    CSvxConnection& Link() { return m_conn; }

    // Pages in tab order (nullptr = empty position). Each gets this window. More than
    // kMaxPages throws std::length_error.
    void SetPages(const std::vector<CPageSvx*>& pages);
    CPageSvx* Page(int index) const;
    int PageCount() const { return int(m_apPages.size()); }

    // CSvxHost
    void ShowError(int number, const std::string* text) override;
    void ShowMessage(unsigned id) override;
    void ShowStatusText(const std::string& text) override;
    void ShowProgress(unsigned id, int n) override;
    std::string LastErrorText() const override { return m_strLastError; }
    void SetOnline(bool online) override;
    bool HasWindow() const override { return m_pView != nullptr; }
    // During a refresh from the drive the pages already work at the level being entered; the
    // window's own level (menus, poll) changes only when the refresh has succeeded.
    int GetAccessLevel() const override {
        return m_nRefreshLevel >= 0 ? m_nRefreshLevel : m_nLevel;
    }
    uint32_t GetOptions() const override { return m_nOptions; }
    uint32_t GetFeatures() const override { return m_nFeatures; }
    uint32_t GetHardware() const override { return m_nHardware; }
    int GetIoBus() const override { return m_nIoBus; }
    int Get3IOs() const override { return m_n3IOs; }
    void SetOptions(uint32_t bits) override;
    void SetFeatures(uint32_t bits) override;
    void SetHardware(uint32_t bits) override;
    CUiHost* Ui() override { return m_pUi; }
    uint32_t GetPollPeriod() const override;
    CSvxConnection* Connection() override { return &m_conn; }
    void SetModified() override {
        if (m_fnModified) m_fnModified();
    }
    bool ShowMonitor(int monitor) override { return m_fnShowMonitor && m_fnShowMonitor(monitor); }
    void PostCommand(unsigned id) override {
        if (m_pView) m_pView->PostCommand(id);
    }
    // Where the application takes the modified flag and shows its monitors.
    void SetAppHooks(std::function<void()> modified, std::function<bool(int)> showMonitor) {
        m_fnModified = std::move(modified);
        m_fnShowMonitor = std::move(showMonitor);
    }
    bool RequestExchange(uint16_t code, CPageSvx* page, bool filled) override;
    bool OpenPopup(CPageSvx& popup) override { return m_pView && m_pView->OpenPopup(popup); }
    void RaisePopup(CPageSvx& popup) override {
        if (m_pView) m_pView->RaisePopup(popup);
    }
    void ClosePopup(CPageSvx& popup) override {
        if (m_pView) m_pView->ClosePopup(popup);
    }

    // The user acted (a click, a key): what the drive said to the previous action may go
    // with the next status poll.
    void UserAction() { m_bErrorHeld = false; }
    // The running exchange is a background one (status poll, monitor): no page window is
    // in use below it.
    bool InBackgroundExchange() const { return m_bBackground && m_conn.IsBusy(); }

    const std::string& StatusText() const { return m_strStatus; }
    int LastError() const { return m_nLastError; }
    bool IsOnline() const { return m_bOnline; }

    // Upper-16-bit forms used by the pages: a value that fits in 16 bits counts as true.
    bool HasHardwareHi(uint32_t m) const;
    void SetHardwareHi(uint32_t m);
    void ClearHardwareHi(uint32_t m);
    void SetOption(bool on, uint32_t mask);
    int SetIoBus(int n) override;
    int Set3IOs(int n) override;
    void SetFeaturesAndHardware(uint32_t v) override;
    // Settings read at start, without the side effects of the setters.
    void InitBits(uint32_t options, uint32_t hardware, int ioBus, int n3IOs);

    // Fieldbus kind (svx::hw::FieldbusKind), 0 = none.
    int GetFieldbusKind() const override;
    void SetFieldbusKind(int kind) override;

    void SetAccessLevel(int level) override;
    // The level the pages see while a refresh from the drive runs (-1 = the window's level).
    void SetRefreshLevel(int level) { m_nRefreshLevel = level; }
    void SetDriveState(uint32_t word) override;
    uint32_t GetDriveState() const override { return m_nDriveState; }
    // A background status poll (see CSvxHost); false when an exchange is running.
    bool PollStatus() override;
    void PollNow() override { OnTimer(); }
    bool AutosaveActive() const override { return m_bAutosave && m_nLevel == 0; }
    void ToggleAutosave();
    bool IsAutosave() const { return m_bAutosave; }

    // Page notification to every page in tab order; false when a page refused. A
    // notification started while one runs returns true at once.
    bool NotifyPages(uint32_t value);

    // Tabs: the pages that have one, in order, with their titles.
    struct CTab {
        int page;
        unsigned titleId;
    };
    std::vector<CTab> TabPages() const;
    void RebuildTabs();
    int CurrentPage() const { return m_nCurPage; }
    // Leaves the current page (its input accepted and sent) and shows page `index`;
    // false when the current page refuses to be left.
    bool SelectPage(int index);
    bool SelectTab(int position);
    bool CanLeavePage(); // the Setup page is current afterwards
    void RefreshCurrentPage();
    // "&Kopieren", "Ein&fügen", "Löschen", "&Optionen" as the current page allows them.
    void UpdateClipboardMenu() { SetClipboardMenu(); }

    // Menu.
    const CMenuState& Menu(unsigned id) const;
    void SetMenuCaption(unsigned id, const std::string& caption);
    void EnableMenu(unsigned id, bool enabled);
    void SetStartRecord(int n) override; // "Star&t #%d" of the motion records page
    int StartRecord() const { return m_nStartRecord; }

    // Status poll: the one-second tick; true when a poll ran.
    bool OnTimer();
    void OnPollReady() { m_bPollReady = true; }
    bool PollReady() const { return m_bPollReady; }

    // Closing the window: log out and give the port back.
    void OnClose();

private:
    void Show(const std::string& text);
    void SetLevelMenu();
    void SetConnectionMenu();
    void SetClipboardMenu();
    void SetStateMenu(bool stateBitsChanged);
    CMenuState& MenuRef(unsigned id);
    void MenuChanged();

    CSvxConnection m_conn;
    bool m_bOnline = false;
    int m_nLastError = 0;
    std::string m_strLastError;
    bool m_bAutosave = false;
    uint32_t m_nDriveState = 0;
    uint32_t m_nOptions = 0;
    uint32_t m_nFeatures = kFeaturesAtStart;
    uint32_t m_nHardware = 0;
    int m_nIoBus = 0;
    int m_n3IOs = 0;
    std::string m_strStatus;
    int m_nLevel = 0;
    int m_nRefreshLevel = -1;
    bool m_bPollReady = true;
    int m_nStartRecord = 0;
    bool m_bBackground = false; // a status poll or a monitor exchange runs
    bool m_bErrorHeld = false;  // the error shown answers the user's action: polls keep it

    std::vector<CPageSvx*> m_apPages;
    uint32_t m_nTabMask = 0;
    int m_nCurPage = -1;
    int m_nNotifying = 0;
    bool m_bRebuilding = false;

    std::map<unsigned, CMenuState> m_menu;
    std::function<void()> m_fnModified;
    std::function<void(const std::string&)> m_fnStatusSink;
    std::function<bool(int)> m_fnShowMonitor;
    CSvxMainView* m_pView = nullptr;
    CUiHost* m_pUi = nullptr;
};
