// The application's menu commands that need no dialog of the window, dispatched by a table.
#include "app/MenuTable.h"
#include "app/SvxApp.h"
#include "drivelink/Protocol.h"
#include "drivelink/StringTable.h"

namespace {

using namespace svx::menu;

using namespace svx;

} // namespace

bool CSvxApp::OnCommand(unsigned id) {
    struct CCommand {
        unsigned id;
        void (CSvxApp::*run)();
    };
    static constexpr CCommand kCommands[] = {
        {kStop, &CSvxApp::OnStop},
        {kStart, &CSvxApp::OnStart},
        {kStepEin, &CSvxApp::OnStepOn},
        {kStepAus, &CSvxApp::OnStepOff},
        {kStepWeiter, &CSvxApp::OnStepNext},
        {kIO, &CSvxApp::OnToggleIO},
        {kIOErweiterung, &CSvxApp::OnToggleIOErweiterung},
        {kIOBus, &CSvxApp::OnToggleIOBus},
        {kSave, &CSvxApp::OnSaveCommand},
    };
    for (const CCommand& c : kCommands)
        if (c.id == id) {
            (this->*c.run)();
            return true;
        }
    switch (id) {
    case kAutosave:
        m_dlg.ToggleAutosave();
        return true;
    case kKopieren:
    case kEinfuegen:
    case kLoeschen:
    case kOptionen:
        OnClipboard(id);
        return true;
    case kFeldbus:
    case kNoAction:
        return true;
    default:
        return false;
    }
}

// A motion command that went out has the status polled at once, so the window shows the
// drive's answer to it; one that failed says why.
void CSvxApp::MotionDone(bool ok) {
    if (ok) m_dlg.PollNow();
    m_dlg.ShowErrorBox(!ok, 210);
}

void CSvxApp::OnStop() {
    MotionDone(Link().StopMotion());
}

void CSvxApp::OnStart() {
    if (m_dlg.GetAccessLevel() < 2) return;
    // The motion records page names the record; until it says otherwise record 0.
    MotionDone(Link().StartMotion(m_dlg.StartRecord()));
}

void CSvxApp::OnStepOn() {
    if (m_dlg.GetAccessLevel() < 2) return;
    Link().SingleStep(true);
    m_dlg.PollNow();
}

void CSvxApp::OnStepOff() {
    if (m_dlg.GetAccessLevel() < 2) return;
    Link().SingleStep(false);
    m_dlg.PollNow();
}

void CSvxApp::OnStepNext() {
    if (m_dlg.GetAccessLevel() < 2) return;
    Link().StepNext();
    m_dlg.PollNow();
}

void CSvxApp::OnToggleIO() {
    if (!m_dlg.CanLeavePage()) return;
    m_dlg.SetHardware(m_dlg.GetHardware() ^ hw::kIo);
    m_dlg.RebuildTabs();
}

void CSvxApp::OnToggleIOErweiterung() {
    if (!m_dlg.CanLeavePage()) return;
    uint32_t hw = m_dlg.GetHardware() ^ hw::kIoErweiterung;
    if (hw & hw::kFieldbusMask) hw &= ~hw::kFieldbusMask;
    m_dlg.SetHardware(hw);
    m_dlg.RebuildTabs();
}

void CSvxApp::OnToggleIOBus() {
    if (!m_dlg.CanLeavePage()) return;
    m_dlg.SetHardware(m_dlg.GetHardware() ^ hw::kIoBus);
    m_dlg.SetIoBus(0);
    m_dlg.RebuildTabs();
}

void CSvxApp::OnClipboard(unsigned id) {
    CPageSvx* page = m_dlg.Page(m_dlg.CurrentPage());
    if (!page) return;
    if (id == kKopieren)
        page->CanCopy(1);
    else if (id == kEinfuegen)
        page->CanPaste(1);
    else if (id == kLoeschen)
        page->CanDelete(1);
    else
        page->CanOptions(1);
    // A copy may make a paste possible, a paste may end one.
    m_dlg.UpdateClipboardMenu();
}

void CSvxApp::OnSaveCommand() {
    CPageSvx* page = m_dlg.Page(m_dlg.CurrentPage());
    if (!page) return;
    if (page->GetView() && !page->GetView()->TakeFields()) return;
    page->OnSaveCommand(1, -1);
}
