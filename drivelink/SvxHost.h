// What the drive link and the pages need from the main window: the status field, the online
// indicator, the access level and the option, feature and hardware bits. The main window
// implements it; tests use a recording stand-in. Texts are UTF-8.
#pragma once

#include <cstdint>
#include <string>

#include "drivelink/Protocol.h"

class CUiHost;
class CPageSvx;
class CSvxConnection;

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
    // The level changed by the drive's own state (the quick stop under the PC's control
    // raises it to 4): the pages are told and the tabs and menus follow.
    virtual void SetAccessLevel(int level) { (void)level; }
    // The drive's status word from the last status block (the menu's single-step and start
    // rules read it).
    virtual void SetDriveState(uint32_t word) { (void)word; }
    // A status poll in the background (the main window's tick, the Status page's own poll):
    // what the drive said to the person's last action stays in the status field. The
    // default polls through Connection().
    virtual bool PollStatus();

    virtual uint32_t GetOptions() const = 0;
    virtual uint32_t GetFeatures() const = 0;
    virtual uint32_t GetHardware() const = 0;
    bool HasOption(uint32_t bits) const { return (GetOptions() & bits) != 0; }
    bool HasFeature(uint32_t bits) const { return (GetFeatures() & bits) != 0; }
    bool HasHardware(uint32_t bits) const { return (GetHardware() & bits) != 0; }
    virtual void SetOptions(uint32_t bits) = 0;
    virtual void SetFeatures(uint32_t bits) = 0;
    virtual void SetHardware(uint32_t bits) = 0;
    // Number of I/O-bus modules and the local I/O variant, kept with the settings.
    virtual int GetIoBus() const { return 0; }
    virtual int Get3IOs() const { return 0; }
    // Set them (the tabs follow); each returns the value it replaces.
    virtual int SetIoBus(int n) { return (void)n, 0; }
    virtual int Set3IOs(int n) { return (void)n, 0; }
    // The monitors' polling period in ms (settings); 0 = none.
    virtual uint32_t GetPollPeriod() const { return 0; }
    // Exchange on behalf of a monitor (SendCommand, or SendFilled when filled), with the
    // result notice posted back to it; false when the window does not exist.
    virtual bool RequestExchange(uint16_t code, CPageSvx* page, bool filled) {
        (void)code, (void)page, (void)filled;
        return false;
    }

    // The person in front of the program (dialogs, wait cursor).
    virtual CUiHost* Ui() = 0;

    // What the pages ask of the main window beyond the bits. The defaults serve a host
    // without a drive link or monitors (tests, tools); the main window overrides them.
    // The drive link the pages exchange through; null when there is none.
    virtual CSvxConnection* Connection() { return nullptr; }
    // Fieldbus kind coded in the hardware bits (svx::hw::FieldbusKind), 0 = none.
    virtual int GetFieldbusKind() const { return svx::hw::FieldbusKind(GetHardware()); }
    // Sets the kind's bit in place of any other; the Profibus option follows kind 1.
    virtual void SetFieldbusKind(int kind) {
        SetHardware(svx::hw::WithFieldbusKind(GetHardware(), kind));
        SetOptions(kind == 1 ? (GetOptions() | svx::opt::kProfibus)
                             : (GetOptions() & ~svx::opt::kProfibus));
    }
    // Drive bits from the identity: features = low 16 bits, hardware = high 16 bits.
    virtual void SetFeaturesAndHardware(uint32_t v) {
        SetFeatures(v & 0xFFFF);
        SetHardware(v >> 16);
    }
    // Pages left with changed input apply it at once instead of asking.
    virtual bool AutosaveActive() const { return false; }
    // The configuration now differs from its file (the application's modified flag).
    virtual void SetModified() {}
    // Shows a monitor window (EMonitor); false when that monitor does not exist.
    enum EMonitor { kMonitorStatus, kMonitorIo, kMonitorIoBus, kMonitorProfibus, kMonitorCan };
    virtual bool ShowMonitor(int monitor) { return (void)monitor, false; }
    // Runs a command of the main window (a menu id) once the current event is done, as a
    // click on its entry would; nothing without a window.
    virtual void PostCommand(unsigned id) { (void)id; }
    // Pop-up windows a page owns (the quick-stop window, CSchnellstopp): a window of its own
    // over the main window, shown at once; closing destroys the window, the page object stays
    // its owner's. Without a window nothing opens (false) and the rest does nothing.
    virtual bool OpenPopup(CPageSvx& popup) { return (void)popup, false; }
    virtual void RaisePopup(CPageSvx& popup) { (void)popup; }
    virtual void ClosePopup(CPageSvx& popup) { (void)popup; }

    // The drive state word of the last status block (single-step and motion bits).
    virtual uint32_t GetDriveState() const { return 0; }
    // The motion records page names the record "Star&t #%d" starts.
    virtual void SetStartRecord(int n) { (void)n; }
    // A motion command went out: the status is polled at once, not at the next tick.
    virtual void PollNow() {}
    // The error box of a failed command: the last error the status field showed, else
    // string `id`, with the stop icon. Nothing when `failed` is false or nobody can be asked.
    void ShowErrorBox(bool failed, unsigned id);
};
