#include "config/Defaults.h"

#include "drivelink/Intelhex.h"
#include "drivelink/SvxConnection.h"

namespace {

constexpr const char* kCaptions[CDefaults::kSlots] = {
    "Service",                 // 0
    "Feldbus",                 // 1
    "System",                  // 2
    "Regler",                  // 3
    "aktueller Fahrdatensatz", // 4
    "alle Fahrdatensätze",     // 5
    "Tessaronyx",              // 6
    "Referenz",                // 7
};

// Where each group code the drive names goes. The service group is reset only from the
// service level; a motion record group stands for the record selected on its page.
struct SGroup {
    uint16_t nCode;
    int nSlot;
    int nMinLevel;
};

constexpr uint16_t kCodeMotionRecord = 0x100;

constexpr SGroup kGroups[] = {
    {0x23, 0, 5},              // service
    {9, 1, 0},                 // fieldbus
    {5, 2, 0},                 // system
    {0x0D, 3, 0},              // controller: the drive names one of the two
    {0x1E, 3, 0},              // controller, the other name
    {kCodeMotionRecord, 4, 0}, // the selected motion record
    {0x164, 5, 0},             // all motion records
    {0x16, 6, 0},              // Tessaronyx
    {6, 7, 0},                 // homing
};

const SGroup* FindGroup(uint16_t code) {
    for (const SGroup& g : kGroups)
        if (g.nCode == code) return &g;
    return nullptr;
}

} // namespace

const char* CDefaults::SlotCaption(int slot) {
    return InRange(slot) ? kCaptions[slot] : "";
}

bool CDefaults::SetMotionRecord(int n) {
    if (n < 0 || n >= kMotionRecords) return false;
    m_nMotionRecord = n;
    return true;
}

bool CDefaults::Ask(CSvxConnection& link) {
    m_anCode.fill(0);
    m_nOffered = 0;
    m_nChosen = kAwaiting;
    m_bResetSent = false;
    m_eResult = EResult::Open;
    bool ok = link.SendCommand(this, kCode) || link.SendCommand(this, kCode);
    // Without an answer nothing is offered; the question is over all the same.
    m_nChosen &= uint16_t(~kAwaiting);
    Show();
    return ok;
}

void CDefaults::SelectAll() {
    m_nChosen = m_nOffered;
    Show();
}

CDefaults::EResult CDefaults::Accept(CSvxConnection& link) {
    if (m_pView && !m_pView->TakeFields()) return m_eResult;
    SetChosen(m_nChosen);
    if (m_nChosen == 0) {
        m_eResult = EResult::Cancelled;
        return m_eResult;
    }
    const uint16_t chosen = m_nChosen;
    link.SendFilled(this, kCode);
    if (m_eResult != EResult::Ok) {
        // No reply: the choice stays as it was, so OK may be tried again.
        m_bResetSent = false;
        m_nChosen = chosen;
    }
    return m_eResult;
}

uint32_t CDefaults::ExchangeRecord(CIntelHex& rec) {
    if (rec.GetCode() != kCode) return 0;
    if (m_nChosen & kAwaiting) {
        TakeAnswer(rec);
        return kCode;
    }
    if (m_nChosen != 0 && rec.GetCount() == 0) {
        BuildReset(rec);
        return rec.HasError() ? 0 : kCode;
    }
    if (m_bResetSent) {
        m_bResetSent = false;
        m_eResult = EResult::Ok;
    }
    return kCode;
}

void CDefaults::TakeAnswer(CIntelHex& rec) {
    m_nChosen = 0;
    uint16_t code = 0;
    while (rec.GetCount() >= 2 && rec.TakeWord(code)) {
        const SGroup* g = FindGroup(code);
        if (!g || GetLevel() < g->nMinLevel) continue;
        if (code == kCodeMotionRecord) code = uint16_t(kCodeMotionRecord + m_nMotionRecord);
        m_anCode[size_t(g->nSlot)] = code;
        m_nOffered |= uint16_t(1u << g->nSlot);
    }
}

void CDefaults::BuildReset(CIntelHex& rec) {
    for (int slot = 0; slot < kSlots; ++slot)
        if (IsChosen(slot)) rec.AddWord(m_anCode[size_t(slot)]);
    m_nChosen = 0;
    m_bResetSent = true;
}

void CDefaults::Show() {
    if (m_pView) m_pView->ShowFields();
}
