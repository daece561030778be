/*
 * Keeps the main window's state without any toolkit: access level, option, feature and hardware
 * bits, status text and last error, tab list, current page and menu entry states. Changes are
 * reported to an optional CSvxMainView. Setters that can change which pages exist call
 * RebuildTabs, which recomputes the tab mask from the page titles, moves the selection off a
 * vanished page and refreshes the connection menu. m_bBackground and m_bErrorHeld keep background
 * polls and monitor exchanges from overwriting a message that answers the user's own action.
 * Status polling is gated by m_bPollReady, which is set again through the view's posted notice.
 */
#include "app/SvxMain.h"

#include <stdexcept>
#include <utility>

#include "app/MenuTable.h"
#include "drivelink/PageMain.h"
#include "drivelink/PolledPageSvx.h"
#include "drivelink/Protocol.h"
#include "drivelink/StringTable.h"
#include "drivelink/UiHost.h"

namespace {

using namespace svx::menu;

using namespace svx;

// Drive state word bits the menu follows.
constexpr uint32_t kStepBits = 0x6000;
// When kStepOn is set the step-on entry is checked; the step-forward entry is enabled only when
// both bits of kStepBits are set.
constexpr uint32_t kStepOn = 0x2000;
// Start is disabled only when every bit of this mask is set: a word of 0x2004 blocks it, 0x2000
// alone does not.
constexpr uint32_t kStartBlocked = 0x2004;

// Cuts a UTF-8 text after `max` characters.
std::string Truncate(const std::string& text, size_t max) {
    // Only lead bytes are counted, skipping UTF-8 continuation bytes (10xxxxxx), and the cut falls
    // at the lead byte of character max+1, so no character is split. For "äbc" with max 2, the 'c'
    // at byte 3 is the third lead byte and the result is "äb".
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (chars++ == max) return text.substr(0, i);
    }
    return text;
}

} // namespace

// The connection gets this object as its host first. Every non-zero id of the menu table is
// entered with the default state so Menu() finds it. The level and connection menus are then set
// while there is no view, so MenuChanged reaches nobody.
CSvxMain::CSvxMain() {
    m_conn.SetMainDlg(this);
    for (size_t i = 0; i < kMenuSize; ++i)
        if (kMenu[i].id != 0) m_menu[kMenu[i].id] = CMenuState{};
    SetLevelMenu();
    SetConnectionMenu();
}

CSvxMain::~CSvxMain() {
    // The view is dropped first, so anything shown during the logout in OnClose takes the
    // no-window path of Show.
    m_pView = nullptr;
    OnClose();
}

void CSvxMain::SetPages(const std::vector<CPageSvx*>& pages) {
    // A page past the tab control's limit would never be shown: that is a fault of the
    // page list, not something to drop quietly.
    if (pages.size() > size_t(kMaxPages))
        throw std::length_error("the tab control holds at most 16 pages");
    m_apPages = pages;
    for (CPageSvx* page : m_apPages)
        if (page) page->SetMainDlg(this);
    // A new page list starts without tabs and without a current page; tabs appear at the next
    // RebuildTabs that has a view.
    m_nTabMask = 0;
    m_nCurPage = -1;
}

CPageSvx* CSvxMain::Page(int index) const {
    // Out-of-range indices, including the -1 of no current page, give nullptr, which callers treat
    // as no page.
    return index >= 0 && index < int(m_apPages.size()) ? m_apPages[index] : nullptr;
}

// --- status field ---------------------------------------------------------------------

void CSvxMain::Show(const std::string& text) {
    // The stored text is cut to kMaxStatusChars characters. Without a view, only non-empty error
    // texts reach the sink, so plain status lines are dropped in batch mode.
    m_strStatus = Truncate(text, kMaxStatusChars);
    if (m_pView)
        m_pView->ShowStatus(m_strStatus, m_nLastError != 0);
    else if (m_fnStatusSink && m_nLastError != 0 && !m_strStatus.empty())
        m_fnStatusSink(m_strStatus);
}

void CSvxMain::ShowError(int number, const std::string* text) {
    // A good poll does not wipe out what the drive said to the user's own action.
    if (number == 0 && m_bBackground && m_bErrorHeld) return;
    // Repeating the number already shown does nothing, even with a different text.
    if (number == m_nLastError) return;
    m_nLastError = number;
    // An error counts as held only when it comes from a foreground action; a zero number releases
    // it.
    m_bErrorHeld = number != 0 && !m_bBackground;
    std::string shown;
    if (number != 0) {
        // Without a given text, the number is formatted through a string-table entry. A trailing
        // CR LF is stripped so the status field shows one line.
        shown = text ? *text : svx::FormatString(228, number);
        if (shown.size() >= 2 && shown.compare(shown.size() - 2, 2, "\r\n") == 0)
            shown.resize(shown.size() - 2);
    }
    m_strLastError = shown;
    Show(shown);
}

void CSvxMain::ShowMessage(unsigned id) {
    // A string-table message is treated like an error: its id becomes m_nLastError, so a later
    // ShowError with the same number is skipped.
    m_bErrorHeld = !m_bBackground;
    m_nLastError = int(id);
    m_strLastError = svx::LoadString(id);
    Show(m_strLastError);
}

void CSvxMain::ShowStatusText(const std::string& text) {
    // While a background exchange runs, a held error stays in place.
    if (m_bBackground && m_bErrorHeld) return;
    // A plain status text replaces the error shown, so no error box may show it later.
    m_bErrorHeld = false;
    m_nLastError = 0;
    m_strLastError.clear();
    Show(text);
}

void CSvxMain::ShowProgress(unsigned id, int n) {
    Show(svx::FormatString(id, n));
}

void CSvxMain::SetOnline(bool online) {
    // Without a view the call is dropped and m_bOnline keeps its old value.
    if (online == m_bOnline || !m_pView) return;
    m_bOnline = online;
    m_pView->ShowOnline(online);
}

// --- bits ------------------------------------------------------------------------------

void CSvxMain::InitBits(uint32_t options, uint32_t hardware, int ioBus, int n3IOs) {
    m_nOptions = options;
    m_nHardware = hardware;
    m_nIoBus = ioBus;
    m_n3IOs = n3IOs;
    // Features go back to their start set. Unlike the setters, no tab rebuild or page refresh
    // runs.
    m_nFeatures = kFeaturesAtStart;
}

void CSvxMain::SetOptions(uint32_t bits) {
    if (bits == m_nOptions) return;
    m_nOptions = bits;
    RebuildTabs();
}

void CSvxMain::SetFeatures(uint32_t bits) {
    // Features change neither the tabs nor the current page here.
    m_nFeatures = bits;
}

void CSvxMain::SetHardware(uint32_t bits) {
    if (bits == m_nHardware) return;
    m_nHardware = bits;
    RebuildTabs();
}

bool CSvxMain::HasHardwareHi(uint32_t m) const {
    // Masks below 0x10000 always count as present. Others are shifted down 16 bits and tested, so
    // 0x00040000 tests hardware bit 0x4.
    return m < 0x10000 || (m_nHardware & (m >> 16)) != 0;
}

void CSvxMain::SetHardwareHi(uint32_t m) {
    SetHardware(m_nHardware | (m >> 16));
}
void CSvxMain::ClearHardwareHi(uint32_t m) {
    SetHardware(m_nHardware & ~(m >> 16));
}

void CSvxMain::SetOption(bool on, uint32_t mask) {
    // The current page is refreshed, but the tab list is left as it is.
    m_nOptions = on ? (m_nOptions | mask) : (m_nOptions & ~mask);
    RefreshCurrentPage();
}

int CSvxMain::SetIoBus(int n) {
    // Returns the previous value; tabs are rebuilt only on a change.
    int old = m_nIoBus;
    m_nIoBus = n;
    if (old != n) RebuildTabs();
    return old;
}

int CSvxMain::Set3IOs(int n) {
    int old = m_n3IOs;
    m_n3IOs = n;
    if (old != n) RebuildTabs();
    return old;
}

void CSvxMain::SetFeaturesAndHardware(uint32_t v) {
    // The low half goes to features and the high half to hardware: 0x00030005 gives features 5 and
    // hardware 3.
    m_nFeatures = v & 0xFFFF;
    m_nHardware = v >> 16;
    RebuildTabs();
}

int CSvxMain::GetFieldbusKind() const {
    return hw::FieldbusKind(m_nHardware);
}

void CSvxMain::SetFieldbusKind(int kind) {
    m_nHardware = hw::WithFieldbusKind(m_nHardware, kind);
    // Kind 1 sets the Profibus option bit; any other kind, 0 included, clears it. The page refresh
    // runs before the tab rebuild.
    if (kind == 1)
        m_nOptions |= opt::kProfibus;
    else
        m_nOptions &= ~opt::kProfibus;
    RefreshCurrentPage();
    RebuildTabs();
}

// --- level and drive state -------------------------------------------------------------

void CSvxMain::SetAccessLevel(int level) {
    m_nLevel = level;
    // The pages get the new level as their notification value before the current page, the tabs
    // and the menus follow.
    NotifyPages(uint32_t(level));
    RefreshCurrentPage();
    RebuildTabs();
    if (m_pView) SetLevelMenu();
}

void CSvxMain::SetLevelMenu() {
    // Motion entries need level 2 or more, I/O bus and I/O need level 0, and Laden is off at
    // levels 1 and 2.
    bool motion = m_nLevel >= 2;
    for (unsigned id : {kStop, kStart, kStepWeiter, kStepEin, kStepAus})
        MenuRef(id).enabled = motion;
    MenuRef(kIOBus).enabled = m_nLevel == 0;
    MenuRef(kIO).enabled = m_nLevel == 0;
    MenuRef(kLaden).enabled = m_nLevel != 1 && m_nLevel != 2;
    MenuRef(kVergleichen).enabled = m_nLevel != 0; // a comparison needs the drive
    SetConnectionMenu();
}

void CSvxMain::SetConnectionMenu() {
    MenuRef(kIOErweiterung).enabled =
        m_nLevel == 0 && !(GetFieldbusKind() != 0 && !(m_nHardware & hw::kIoErweiterung));
    MenuRef(kIOErweiterung).checked = (m_nHardware & hw::kIoErweiterung) != 0;
    MenuRef(kIOBus).checked = (m_nHardware & hw::kIoBus) != 0;
    MenuRef(kIO).checked = (m_nHardware & hw::kIo) != 0;
    MenuRef(kFeldbus).checked = GetFieldbusKind() != 0;
    MenuChanged();
}

void CSvxMain::SetDriveState(uint32_t word) {
    if (word == m_nDriveState) return;
    // Only a change in the two step bits rechecks the step entries; other changes update just the
    // start entry.
    bool stepChanged = ((word ^ m_nDriveState) & kStepBits) != 0;
    m_nDriveState = word;
    SetStateMenu(stepChanged);
    MenuChanged();
}

void CSvxMain::SetStateMenu(bool stateBitsChanged) {
    if (stateBitsChanged) {
        bool on = (m_nDriveState & kStepOn) != 0;
        MenuRef(kStepEin).checked = on;
        MenuRef(kStepAus).checked = !on;
        // Step forward needs a non-zero level and both step bits set.
        MenuRef(kStepWeiter).enabled = m_nLevel != 0 && (m_nDriveState & kStepBits) == kStepBits;
    }
    // Below level 2, the start entry stays as SetLevelMenu left it, which is disabled.
    if (m_nLevel >= 2) MenuRef(kStart).enabled = (m_nDriveState & kStartBlocked) != kStartBlocked;
}

void CSvxMain::SetStartRecord(int n) {
    m_nStartRecord = n;
    // Record 5 gives the caption "Star&t #5". The start entry's enable state is rechecked, and the
    // step entries are left alone.
    SetMenuCaption(kStart, "Star&t #" + std::to_string(n));
    SetStateMenu(false);
    MenuChanged();
}

void CSvxMain::ToggleAutosave() {
    m_bAutosave = !m_bAutosave;
    MenuRef(kAutosave).checked = m_bAutosave;
    MenuChanged();
}

// --- pages and tabs --------------------------------------------------------------------

bool CSvxMain::NotifyPages(uint32_t value) {
    // A re-entry from a page's Notify returns true at once, so pages are never notified
    // recursively.
    if (m_nNotifying) return true;
    ++m_nNotifying;
    bool ok = true;
    const bool refresh = CPageSvx::IsRefresh(value);
    for (CPageSvx* page : m_apPages) {
        // A refresh names the page it is reading, so a slow drive shows where it is.
        if (refresh && m_pView && page && page->GetTitleId() != 0)
            ShowStatusText(svx::LoadString(page->GetTitleId()));
        // The first page that refuses ends the round, and later pages are not notified.
        if (page && !page->Notify(value)) {
            ok = false;
            break;
        }
        // A refresh reads page after page: the window paints in between.
        if (m_pView && m_pUi && refresh) m_pUi->KeepAlive();
    }
    --m_nNotifying;
    // The page title in the status field is cleared only after a refresh that every page accepted.
    if (refresh && ok && m_pView) ShowStatusText({});
    return ok;
}

std::vector<CSvxMain::CTab> CSvxMain::TabPages() const {
    std::vector<CTab> tabs;
    for (int i = 0; i < int(m_apPages.size()); ++i)
        if (m_nTabMask & (1u << i)) tabs.push_back({i, m_apPages[i]->GetTitleId()});
    return tabs;
}

void CSvxMain::RebuildTabs() {
    // m_bRebuilding stops a rebuild started from within SelectPage's page calls from recomputing
    // the mask again. The connection menu is updated either way.
    if (m_pView && !m_bRebuilding) {
        m_bRebuilding = true;
        uint32_t mask = 0;
        for (int i = 0; i < int(m_apPages.size()); ++i)
            if (m_apPages[i] && m_apPages[i]->GetTitleId() != 0) mask |= 1u << i;
        if (mask != m_nTabMask) {
            // The tab position of the current page, counted in the old list.
            int pos = 0;
            for (int i = 0; i < m_nCurPage; ++i)
                if (m_nTabMask & (1u << i)) ++pos;
            // Example: with old mask 0b1011 and page 3 current, the position is 2. If the new mask
            // is 0b0011, page 3 is lost and the tabs are pages 0 and 1, so page 1 takes over.
            bool lost = m_nCurPage >= 0 && !(mask & (1u << m_nCurPage));
            m_nTabMask = mask;
            if (lost) {
                // The page now at that position takes over (the last one past the end).
                std::vector<CTab> tabs = TabPages();
                if (!tabs.empty()) SelectPage(tabs[std::min<size_t>(pos, tabs.size() - 1)].page);
            }
            m_pView->SyncTabs();
        }
        m_bRebuilding = false;
    }
    SetConnectionMenu();
}

bool CSvxMain::SelectPage(int index) {
    // An empty or out-of-range index fails before the current page is touched.
    CPageSvx* next = Page(index);
    if (!next) return false;
    if (index == m_nCurPage) return true;
    if (CPageSvx* cur = Page(m_nCurPage); cur && cur->HasWindow()) {
        // The current page must accept its fields and send them to the drive before its window
        // goes. If either step fails, it stays current and false comes back.
        if (!cur->GetView()->TakeFields()) return false;
        if (!cur->UpdateDrive(1, -1)) return false;
        if (m_pView) m_pView->DestroyPageWindow(m_nCurPage);
        cur->SetView(nullptr);
    }
    // The index becomes current even when no window could be made. The page is initialised and
    // shown only when its window exists.
    m_nCurPage = index;
    if (m_pView && m_pView->CreatePageWindow(index)) {
        next->OnInitPage(-1);
        next->OnShowPage();
    }
    SetClipboardMenu();
    if (m_pView) m_pView->SyncTabs();
    return true;
}

bool CSvxMain::SelectTab(int position) {
    std::vector<CTab> tabs = TabPages();
    if (position < 0 || position >= int(tabs.size())) return false;
    return SelectPage(tabs[position].page);
}

bool CSvxMain::CanLeavePage() {
    // True only when page 0 is current afterwards. It fails when page 0 is missing or the current
    // page refuses to be left.
    if (m_nCurPage != 0) SelectPage(0);
    return m_nCurPage == 0;
}

void CSvxMain::RefreshCurrentPage() {
    if (CPageSvx* page = Page(m_nCurPage)) page->OnShowPage();
}

void CSvxMain::SetClipboardMenu() {
    CPageSvx* page = Page(m_nCurPage);
    // Each entry is enabled when the current page returns a positive count for it; with no current
    // page, all four are off.
    MenuRef(kKopieren).enabled = page && page->CanCopy(0) > 0;
    MenuRef(kEinfuegen).enabled = page && page->CanPaste(0) > 0;
    MenuRef(kLoeschen).enabled = page && page->CanDelete(0) > 0;
    MenuRef(kOptionen).enabled = page && page->CanOptions(0) > 0;
    MenuChanged();
}

// --- menu ------------------------------------------------------------------------------

CMenuState& CSvxMain::MenuRef(unsigned id) {
    // An unknown id is created with the default state, enabled and unchecked.
    return m_menu[id];
}

const CMenuState& CSvxMain::Menu(unsigned id) const {
    // Ids never entered report disabled and unchecked, unlike the default of a new entry.
    static const CMenuState none{false, false, {}};
    auto it = m_menu.find(id);
    return it != m_menu.end() ? it->second : none;
}

void CSvxMain::SetMenuCaption(unsigned id, const std::string& caption) {
    MenuRef(id).caption = caption;
    MenuChanged();
}

void CSvxMain::EnableMenu(unsigned id, bool enabled) {
    MenuRef(id).enabled = enabled;
    MenuChanged();
}

void CSvxMain::MenuChanged() {
    if (m_pView) m_pView->MenuChanged();
}

// --- poll and close --------------------------------------------------------------------

bool CSvxMain::PollStatus() {
    if (m_conn.IsBusy()) return false;
    // The previous flag is restored, so a poll nested inside a monitor exchange leaves it set.
    const bool background = std::exchange(m_bBackground, true);
    const bool ok = m_conn.PollStatus();
    m_bBackground = background;
    return ok;
}

bool CSvxMain::OnTimer() {
    // No poll runs at level 0, while an exchange runs, or before the previous poll's ready notice
    // has come back.
    if (!m_bPollReady || m_nLevel == 0 || m_conn.IsBusy()) return false;
    m_bPollReady = false;
    PollStatus();
    // With a view, the flag is set again only through the posted notice; without one, the next
    // tick may poll at once. A failed poll still counts as run.
    if (m_pView)
        m_pView->PostPollReady();
    else
        m_bPollReady = true;
    return true;
}

void CSvxMain::OnClose() {
    // Also a drive logged in whose level the window never took (its reading failed).
    if (m_nLevel != 0 || m_conn.LoggedIn()) {
        m_conn.Logout();
        m_conn.Close();
        // Resetting the level makes a second call, such as the one from the destructor, do nothing
        // unless the connection is still logged in.
        m_nLevel = 0;
    }
}

// --- exchanges on behalf of the monitors ------------------------------------------------

uint32_t CSvxMain::GetPollPeriod() const {
    // The period comes from page 0 when it is the main setup page, otherwise it is 0.
    auto* setup = dynamic_cast<CPageMain*>(Page(0));
    return setup ? setup->GetPeriod() : 0;
}

bool CSvxMain::RequestExchange(uint16_t code, CPageSvx* page, bool filled) {
    // Without a view the result is false; every other path returns true, even after a failed
    // exchange.
    if (!m_pView) return false;
    // Asked while another exchange waits for its reply: this round is left out, which is
    // no failure of the monitor's drive.
    if (m_conn.IsBusy()) return true;
    bool ok = false;
    m_bBackground = true;
    try {
        // A monitor exchange gets a second chance; a filled one is sent once.
        ok = filled ? m_conn.SendFilled(page, code)
                    : (m_conn.SendCommand(page, code) || m_conn.SendCommand(page, code));
    } catch (...) {
        ok = true; // an exception during the exchange is ignored, not a failure notice
    }
    // The background flag is cleared, not restored, after the exchange.
    m_bBackground = false;
    auto* polled = dynamic_cast<CPolledPageSvx*>(page);
    // A failure is reported only to a polled page that has a window, as a posted notice.
    if (!ok && polled && polled->HasWindow()) polled->PostNotice(CPolledPageSvx::kNoticeFailed);
    return true;
}
