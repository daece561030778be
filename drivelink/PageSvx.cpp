/*
 * Implements the control-enabling table lookups and the null-tolerant accessors through which a
 * page reaches its main window, link and unit conversion.
 */
#include "drivelink/PageSvx.h"

#include "drivelink/DriveContext.h"
#include "drivelink/SvxHost.h"

// A linear search; with duplicate ids the first row wins.
const SControlEnable* FindControl(std::span<const SControlEnable> table, int id) {
    for (const SControlEnable& e : table)
        if (e.id == id) return &e;
    return nullptr;
}

bool ControlShown(std::span<const SControlEnable> table, int id, uint32_t selector) {
    const SControlEnable* e = FindControl(table, id);
    // With no row the control is shown. Otherwise a row with visible 0b0101 is shown for selector
    // 0b0100 but hidden for 0b0010.
    return !e || (e->visible & selector) != 0;
}

bool ControlEnabled(std::span<const SControlEnable> table, int id, int level) {
    // A level outside 0..31 yields no bits, so every control that has a row is disabled.
    return ControlEnabledIn(table, id, LevelBit(level));
}

bool ControlEnabledIn(std::span<const SControlEnable> table, int id, uint32_t levels) {
    const SControlEnable* e = FindControl(table, id);
    return !e || (e->levels & levels) != 0;
}

void CPageSvx::Attach(CDriveContext& context) {
    m_pContext = &context;
    // The main window is taken from the context, so Attach replaces any earlier SetMainDlg.
    SetMainDlg(&context.Host());
}

int CPageSvx::GetLevel() const {
    return m_pDlg ? m_pDlg->GetAccessLevel() : 0;
}

CSvxConnection* CPageSvx::Link() const {
    return m_pDlg ? m_pDlg->Connection() : nullptr;
}

CUmrechnung* CPageSvx::Umrechnung() const {
    return m_pContext ? m_pContext->Umrechnung() : nullptr;
}
