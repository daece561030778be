/*
 * Runs the edit page's steps over every registered pair. TakeOver reads the controls and then
 * either accepts the edit silently, or, when something is pending, sends it through autosave or
 * the save prompt. AfterLoad commits every pair and sends through the page's SendCommitted only
 * when a commit changed something or a file was loaded (fromCommit 0), then shows the page again.
 * Restore drops the edits.
 */
#include "drivelink/EditPageSvx.h"

#include "drivelink/SvxHost.h"
#include "drivelink/UiHost.h"

#include <algorithm>

bool CEditPageSvx::AnyPending() const {
    return std::any_of(m_apPairs.begin(), m_apPairs.end(),
                       [](const CEditedPairBase* p) { return p->Pending(); });
}

void CEditPageSvx::Show() {
    if (m_pView) m_pView->ShowFields();
}

bool CEditPageSvx::UpdateDrive(int flag, int index) {
    (void)index;
    if (flag) return TakeOver(true);
    Show();
    return true;
}

void CEditPageSvx::OnSaveCommand(int flag, int index) {
    if (flag) AfterLoad(1, index);
}

bool CEditPageSvx::TakeOver(bool ask) {
    if (m_pView && !m_pView->TakeFields()) return false;
    Normalize();
    if (!ask) {
        for (CEditedPairBase* p : m_apPairs)
            p->Accept();
        OnCommitted();
        return true;
    }
    if (!AnyPending()) return true;
    // Autosave skips the prompt and commits the same way a Yes answer does.
    if (m_pDlg && m_pDlg->AutosaveActive()) return AfterLoad(1, -1); // as "&Save" does
    CUiHost* ui = m_pDlg ? m_pDlg->Ui() : nullptr;
    // Without a UI host the answer counts as cancel, so the page stays and TakeOver returns false.
    const int answer = ui ? ui->SavePrompt({}) : CUiHost::kSaveCancel;
    if (answer == CUiHost::kSaveYes) return AfterLoad(1, -1);
    if (answer == CUiHost::kSaveNo) {
        Restore();
        return true;
    }
    return false;
}

bool CEditPageSvx::AfterLoad(int fromCommit, int index) {
    Normalize();
    for (CEditedPairBase* p : m_apPairs)
        p->Commit();
    OnCommitted();
    const bool changed = std::any_of(m_apPairs.begin(), m_apPairs.end(),
                                     [](const CEditedPairBase* p) { return p->Changed(); });
    if (fromCommit && !changed) return true;
    if (m_pDlg) m_pDlg->SetModified();
    const bool ok = SendCommitted(fromCommit, index);
    Show();
    return ok;
}

void CEditPageSvx::Restore() {
    for (CEditedPairBase* p : m_apPairs)
        p->Restore();
    OnCommitted();
    Show();
}
