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
int CPendingPage::IoBus() const {
    return m_pDlg ? m_pDlg->GetIoBus() : 0;
}
int CPendingPage::ThreeIOs() const {
    return m_pDlg ? m_pDlg->Get3IOs() : 0;
}

bool CPageBusIO::Has() const {
    return Hardware() & hw::kSvBus;
}

bool CPageIOBox::Has() const {
    bool localIo = (Options() & opt::k3IOs) && ThreeIOs() != 0;
    return ((Hardware() & hw::kIo) && !localIo) || ((Hardware() & hw::kIoBus) && IoBus() == 0);
}

bool CPageIOBus::Has() const {
    bool localIo = (Hardware() & hw::kIo) && (Options() & opt::k3IOs) && ThreeIOs() != 0;
    return localIo || (Hardware() & hw::kIoErweiterung);
}

bool CPageProfibusDP::Has() const {
    return (Hardware() & hw::kProfibus) && (Options() & opt::kProfibus);
}
