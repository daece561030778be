#include "pages/Schnellstopp.h"

#include "drivelink/Intelhex.h"
#include "drivelink/SvxConnection.h"
#include "drivelink/SvxHost.h"

bool CSchnellstopp::OnSchnellstopp() {
    m_nValue = kSchnellstopp;
    return Request(true);
}

bool CSchnellstopp::OnAus() {
    m_nValue = kAus;
    return Request(true);
}

bool CSchnellstopp::OnCancel() {
    m_nValue = kNone;
    return Request(false);
}

uint32_t CSchnellstopp::ExchangeRecord(CIntelHex& rec) {
    if (rec.GetCode() != kCode) return 0;
    if (m_nValue != kNone) {
        rec.AddByte(m_nValue);
        m_nValue = kNone;
    }
    return kCode;
}

bool CSchnellstopp::Request(bool filled) {
    // Like a request through the main window: none without its window.
    CSvxConnection* link = m_pDlg && m_pDlg->HasWindow() ? m_pDlg->Connection() : nullptr;
    if (!link) {
        m_nValue = kNone; // nothing was sent: nothing stays pending for a later request
        return false;
    }
    if (filled) return link->SendFilled(this, kCode);
    return link->SendCommand(this, kCode) || link->SendCommand(this, kCode);
}
