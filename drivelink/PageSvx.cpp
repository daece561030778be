#include "drivelink/PageSvx.h"

#include "drivelink/SvxHost.h"

int CPageSvx::GetLevel() const {
    return m_pDlg ? m_pDlg->GetAccessLevel() : 0;
}

CSvxConnection* CPageSvx::Link() const {
    return m_pDlg ? m_pDlg->Connection() : nullptr;
}
