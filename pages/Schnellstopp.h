// The quick-stop window ("Schnellstopp", dialog template 223). The Status page opens it while
// the drive reports quick stop and closes it when the drive leaves that state. Its buttons
// send code 0x25 with the chosen value; cancel sends the code without data and the window
// stays open.
#pragma once

#include "drivelink/PageSvx.h"

#include <cstdint>

class CSchnellstopp : public CPageSvx {
public:
    static constexpr unsigned kTemplateId = 223;
    static constexpr const char* kCaption = "Schnellstopp";
    static constexpr uint16_t kCode = 0x25;

    // The pending value: nothing, "Schnellstopp" or "Aus".
    enum EValue : uint8_t { kNone = 0, kSchnellstopp = 1, kAus = 2 };

    // Buttons. True when the drive echoed the request.
    bool OnSchnellstopp(); // the default button
    bool OnAus();
    bool OnCancel(); // Escape or the close box: the window stays open

    uint8_t GetValue() const { return m_nValue; }

    // A pending value goes out as one data byte and is then reset; the code is returned
    // in every case, so the request goes out with or without data.
    uint32_t ExchangeRecord(CIntelHex& rec) override;

private:
    // The main window performs the exchange: a plain request is tried twice, a filled one once.
    bool Request(bool filled);

    uint8_t m_nValue = kNone;
};
