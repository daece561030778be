// What the drive link and the pages need from the main window: the status field, the online
// indicator, the access level and the option, feature and hardware bits. The main window
// implements it; tests use a recording stand-in. Texts are UTF-8.
#pragma once

#include <cstdint>
#include <string>

class CUiHost;
class CPageSvx;

class CSvxHost {
public:
    virtual ~CSvxHost() = default;

    // Status field. ShowError with number 0 clears the error display; a null text means
    // "Fehler %d aufgetreten." with the number.
    virtual void ShowError(int number, const std::string* text) = 0;
    virtual void ShowMessage(unsigned id) = 0;
    virtual void ShowStatusText(const std::string& text) = 0;
    virtual void ShowProgress(unsigned id, int n) = 0;
    virtual std::string LastErrorText() const = 0;

    virtual void SetOnline(bool online) = 0;
    virtual bool HasWindow() const = 0;
    virtual int GetAccessLevel() const = 0;

    virtual uint32_t GetOptions() const = 0;
    virtual uint32_t GetFeatures() const = 0;
    virtual uint32_t GetHardware() const = 0;
    bool HasOption(uint32_t bits) const { return (GetOptions() & bits) != 0; }
    bool HasFeature(uint32_t bits) const { return (GetFeatures() & bits) != 0; }
    bool HasHardware(uint32_t bits) const { return (GetHardware() & bits) != 0; }
    virtual void SetOptions(uint32_t bits) = 0;
    virtual void SetFeatures(uint32_t bits) = 0;
    virtual void SetHardware(uint32_t bits) = 0;

    // The person in front of the program (dialogs, wait cursor).
    virtual CUiHost* Ui() = 0;
};
