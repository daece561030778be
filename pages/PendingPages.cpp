#include "pages/PendingPages.h"

#include "drivelink/SvxHost.h"

namespace {
constexpr uint32_t kHwProfibus = 0x1;
constexpr uint32_t kHwIOErweiterung = 0x4;
constexpr uint32_t kHwSvBus = 0x40;
constexpr uint32_t kHwSvDownload = 0x80;
constexpr uint32_t kHwIO = 0x100;
constexpr uint32_t kHwIOBus = 0x200;
constexpr uint32_t kOptProfibus = 1u << 1;
constexpr uint32_t kOptDsp = 1u << 9;
constexpr uint32_t kOpt3IOs = 1u << 25;
} // namespace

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
    return Hardware() & kHwSvBus;
}
bool CPageBusDL::Has() const {
    return Hardware() & kHwSvDownload;
}

bool CPageIOBox::Has() const {
    bool localIo = (Options() & kOpt3IOs) && ThreeIOs() != 0;
    return ((Hardware() & kHwIO) && !localIo) || ((Hardware() & kHwIOBus) && IoBus() == 0);
}

bool CPageIOBus::Has() const {
    bool localIo = (Hardware() & kHwIO) && (Options() & kOpt3IOs) && ThreeIOs() != 0;
    return localIo || (Hardware() & kHwIOErweiterung);
}

bool CPageProfibusDP::Has() const {
    return (Hardware() & kHwProfibus) && (Options() & kOptProfibus);
}
bool CPageDSPTrace::Has() const {
    return Options() & kOptDsp;
}
