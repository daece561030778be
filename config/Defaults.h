// The factory-defaults dialog's logic ("Werkseinstellung wiederherstellen"): asks the drive
// which parameter groups it can reset, lets the user choose among them and sends one reset
// request with the chosen groups. It serves code 0x24 like a page, so every exchange goes
// through the drive link's ExchangeRecord hook.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "drivelink/PageSvx.h"

class CSvxConnection;

class CDefaults : public CPageSvx {
public:
    static constexpr int kSlots = 8;
    static constexpr uint16_t kCode = 0x24;
    // In the chosen mask while the drive's answer to the question is awaited.
    static constexpr uint16_t kAwaiting = 0x8000;
    static constexpr int kMotionRecords = 100;

    enum class EResult { Open, Ok, Cancelled };

    // Caption of the check box of a slot (UTF-8); empty outside 0..7.
    static const char* SlotCaption(int slot);

    // The record selected on the motion records page; "aktueller Fahrdatensatz" resets it.
    // Numbers outside 0..99 are refused (false) and the previous one is kept.
    bool SetMotionRecord(int n);
    int GetMotionRecord() const { return m_nMotionRecord; }

    // Opening: forgets any earlier answer and asks the drive which groups it offers. The
    // question is tried twice, as an exchange on behalf of a page is. False when no answer
    // came; then nothing is offered.
    bool Ask(CSvxConnection& link);

    // "Alle auswählen": every offered group is chosen; the view is refreshed.
    void SelectAll();

    // OK: takes the boxes from the view (when there is one) and, if any group is chosen,
    // sends the reset request. The dialog ends with Ok only when the drive replied to it;
    // nothing chosen ends it as Cancelled; a failed request leaves it Open.
    EResult Accept(CSvxConnection& link);

    uint32_t ExchangeRecord(CIntelHex& rec) override;

    // Slot state for the view: bit i = slot i.
    uint16_t GetOffered() const { return m_nOffered; }
    uint16_t GetChosen() const { return m_nChosen; }
    bool IsOffered(int slot) const { return InRange(slot) && (m_nOffered >> slot) & 1; }
    bool IsChosen(int slot) const { return InRange(slot) && (m_nChosen >> slot) & 1; }
    // The boxes as the user left them; slots not offered cannot be chosen.
    void SetChosen(uint16_t mask) { m_nChosen = uint16_t(mask & m_nOffered & 0xFF); }
    // Group code of a slot, 0 = not offered by the drive.
    uint16_t GetGroupCode(int slot) const { return InRange(slot) ? m_anCode[size_t(slot)] : 0; }
    EResult GetResult() const { return m_eResult; }

private:
    static bool InRange(int slot) { return slot >= 0 && slot < kSlots; }
    void TakeAnswer(CIntelHex& rec);
    void BuildReset(CIntelHex& rec);
    void Show();

    std::array<uint16_t, kSlots> m_anCode{};
    uint16_t m_nOffered = 0;
    uint16_t m_nChosen = 0;
    bool m_bResetSent = false; // the reset request went out; its reply ends the dialog
    int m_nMotionRecord = 0;
    EResult m_eResult = EResult::Open;
};
