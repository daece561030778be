/*
 * Gives the pending pages their tab rules. The hardware and option masks come from the dialog, and
 * both read as 0 without one, so Has() fails.
 */
#include "pages/PendingPages.h"

#include "drivelink/Protocol.h"
#include "drivelink/SvxHost.h"

using namespace svx;

uint32_t CPendingPage::Options() const {
    return m_pDlg ? m_pDlg->GetOptions() : 0;
}
uint32_t CPendingPage::Hardware() const {
    return m_pDlg ? m_pDlg->GetHardware() : 0;
}

bool CPageBusIO::Has() const {
    return Hardware() & hw::kSvBus;
}

bool CPageProfibusDP::Has() const {
    return (Hardware() & hw::kProfibus) && (Options() & opt::kProfibus);
}
