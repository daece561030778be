// Everything the logic needs from a person goes through this interface: the Qt program
// answers with real dialogs, the batch mode without asking anyone, tests from a script.
// New questions are added here as virtual functions with a safe default answer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CModulDef;

enum class EMsgIcon { None, Information, Question, Warning, Stop };

// The IO options dialog "Option": which of its controls the asking page lets the person change,
// and their values (shown on opening, taken back on "OK").
struct SIoOptions {
    enum EActive : unsigned { kSv1030 = 1, k3IOs = 2, kAnalog = 4, kIoBusChoice = 8 };
    unsigned nActive = 0;
    bool bSv1030 = false; // "SV1030 (Y-Stück) Unterstützung"
    bool b3IOs = false;   // "3 IOs"
    bool bAnalog = false; // "Analog Input"
    int nIoBus = 0;       // 0 "Tessaronyx", 1 "IO-Bus"
};

enum EMsgButtons { kMsgOk = 0, kMsgOkCancel = 1, kMsgYesNo = 4, kMsgYesNoCancel = 3 };

// Results as the system numbers them.
enum EMsgResult { kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7 };

class CUiHost {
public:
    virtual ~CUiHost() = default;

    // A message box; a host that cannot ask answers with the safe choice (No / Cancel).
    virtual int MessageBox(const std::string& text, EMsgIcon icon = EMsgIcon::Stop,
                           int buttons = kMsgOk, const std::string& caption = {}) = 0;

    // The "SV-Bus" dialog of the Profibus adapter: own station address 0..126 and the
    // baud-rate code 1..5. False = cancelled.
    virtual bool AskProfibusBus(int& ownAddress, int& baudCode) {
        (void)ownAddress;
        (void)baudCode;
        return true;
    }

    // Password entry (at most 8 characters, hidden). False = cancelled.
    virtual bool AskPassword(const std::string& caption, std::string& password) {
        (void)caption;
        (void)password;
        return false;
    }

    // The "Passwort ändern" dialog: old, new and confirmed password (each at most 8
    // characters, hidden). False = cancelled.
    virtual bool AskChangePassword(std::string& oldPassword, std::string& newPassword,
                                   std::string& confirmation) {
        (void)oldPassword;
        (void)newPassword;
        (void)confirmation;
        return false;
    }

    // Choice of one drive from the list ("Antrieb wählen"); -1 = cancelled.
    virtual int ChooseDrive(const std::vector<std::string>& entries) {
        (void)entries;
        return -1;
    }

    // The save prompt "Änderungen speichern" (caption replaced when not empty):
    // kSaveYes, kSaveNo (discard) or kSaveCancel. A host that cannot ask cancels.
    enum ESaveAnswer { kSaveYes = 1, kSaveCancel = 2, kSaveNo = 3 };
    virtual int SavePrompt(const std::string& caption) {
        (void)caption;
        return kSaveCancel;
    }

    // The warning before a changed resolver offset goes to the drive ("Warnung", the three
    // lines of `text`, "Ja"/"Nein", Escape = "Nein"). True = "Ja".
    virtual bool AskResolverWarning(const std::string& text) {
        return MessageBox(text, EMsgIcon::Warning, kMsgYesNo, "Warnung") == kIdYes;
    }

    // The options of the Regler page ("Option"): "Lageregler" and "Max. Rampenwerte", the
    // second greyed unless `rampenChangeable`. False = cancelled, nothing changes.
    virtual bool AskReglerOptions(bool& lageRegler, bool& rampen, bool rampenChangeable) {
        (void)lageRegler, (void)rampen, (void)rampenChangeable;
        return false;
    }

    // The open-file dialog. `filter` is given as "text|pattern|text|pattern||" (the patterns
    // separated by ";"). False = cancelled; a host that cannot ask cancels.
    virtual bool AskOpenFile(const std::string& filter, std::string& path) {
        (void)filter;
        (void)path;
        return false;
    }

    // The update-time dialog "Option" ("Updatezeit:" in ms, 50 to 1000; a value outside is
    // refused with the range message and the dialog stays). Opens with `period_ms`; true = OK
    // with the value in `period_ms`, false = cancelled.
    virtual bool AskUpdateTime(uint32_t& period_ms) {
        (void)period_ms;
        return false;
    }

    // The IO options dialog. False = cancelled.
    virtual bool AskIoOptions(SIoOptions& options) {
        (void)options;
        return false;
    }

    // The "Modul" dialog on a definition of an IO-bus module. False = cancelled (the
    // definition unchanged).
    virtual bool AskModulDef(CModulDef& def) {
        (void)def;
        return false;
    }
    // A byte or bit picker over the process image of two modules (either may be null):
    // `variant` is an EModulPick (io/ModulByte.h), `ref` the reference to start at and the one
    // picked; `title` replaces the caption when not empty. False = nothing picked.
    virtual bool PickModulRef(int variant, const CModulDef* def1, const CModulDef* def2, int& ref,
                              const std::string& title) {
        (void)variant, (void)def1, (void)def2, (void)ref, (void)title;
        return false;
    }

    // Wait cursor around a long operation.
    virtual void BeginWait() {}
    virtual void EndWait() {}

    // Lets the window paint while the GUI thread is inside a long exchange.
    virtual void KeepAlive() {}

    // Runs `action` once the current event is done, no exchange runs and no dialog is open:
    // for an action that may rebuild the window that asked for it. Without a window at once.
    virtual void WhenIdle(std::function<void()> action) { action(); }
};

// RAII wait cursor.
class CWaitCursor {
public:
    explicit CWaitCursor(CUiHost* host) : m_pHost(host) {
        if (m_pHost) m_pHost->BeginWait();
    }
    ~CWaitCursor() {
        if (m_pHost) m_pHost->EndWait();
    }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

private:
    CUiHost* m_pHost;
};
