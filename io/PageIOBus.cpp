/*
 * Owns the IO source pages in a fixed array and passes each page-list call to them in slot order,
 * skipping empty slots; the constructor fills only the local IO slot. Notify, SaveConfig and
 * LoadConfig stop at the first source that fails. UpdateDrive asks every source and reports
 * whether all of them succeeded. Shown picks the first source in use, and the title and the
 * options follow it.
 */
#include "io/PageIOBus.h"

#include "drivelink/Protocol.h"
#include "drivelink/SvxHost.h"
#include "io/PageIO3Local.h"

CPageIOBus::CPageIOBus() {
    m_apSources[kLocalIo] = std::make_unique<CPageIO3Local>();
}

CPageIOBus::~CPageIOBus() = default;

// The cast holds because the constructor puts a CPageIO3Local in this slot.
CPageIO3Local* CPageIOBus::LocalIo() const {
    return static_cast<CPageIO3Local*>(m_apSources[kLocalIo].get());
}

void CPageIOBus::Attach(CDriveContext& context) {
    // The base page is attached before the sources.
    CPageSvx::Attach(context);
    for (auto& s : m_apSources)
        if (s) s->Attach(context);
}

CPageSvx* CPageIOBus::SetMainDlg(CSvxHost* dlg) {
    for (auto& s : m_apSources)
        if (s) s->SetMainDlg(dlg);
    // The sources get the host first, and the base's return value is passed on.
    return CPageSvx::SetMainDlg(dlg);
}

unsigned CPageIOBus::GetTitleId() {
    // The IO extension has no page of its own yet; its connection still gives the tab.
    const bool ioExt = m_pDlg && m_pDlg->HasHardware(svx::hw::kIoErweiterung);
    // Gives 0 when no source is in use and the host reports no IO extension.
    return Shown() || ioExt ? kTitleId : 0;
}

CPageIOLogic* CPageIOBus::Shown() const {
    for (const auto& s : m_apSources)
        if (s && s->InUse()) return s.get();
    return nullptr;
}

bool CPageIOBus::Notify(uint32_t value) {
    for (auto& s : m_apSources)
        if (s && !s->Notify(value)) return false;
    // The base page is notified only when no source refused the value.
    return CPageSvx::Notify(value);
}

bool CPageIOBus::UpdateDrive(int flag, int index) {
    bool ok = true;
    for (auto& s : m_apSources)
        if (s) ok = s->UpdateDrive(flag, index) && ok;
    return ok;
}

void CPageIOBus::OnSaveCommand(int flag, int index) {
    for (auto& s : m_apSources)
        if (s) s->OnSaveCommand(flag, index);
}

int CPageIOBus::OnInitPage(int index) {
    for (auto& s : m_apSources)
        if (s) s->OnInitPage(index);
    return CPageSvx::OnInitPage(index);
}

void CPageIOBus::OnShowPage() {
    for (auto& s : m_apSources)
        if (s) s->OnShowPage();
}

int CPageIOBus::CanOptions(int flag) {
    CPageIOLogic* shown = Shown();
    // Without a source in use, no options are offered (0).
    return shown ? shown->CanOptions(flag) : 0;
}

bool CPageIOBus::SaveConfig(CConfig& config) {
    for (auto& s : m_apSources)
        if (s && !s->SaveConfig(config)) return false;
    return true;
}

bool CPageIOBus::LoadConfig(CConfig& config) {
    for (auto& s : m_apSources)
        if (s && !s->LoadConfig(config)) return false;
    return true;
}
