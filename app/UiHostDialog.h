// The person in front of the Qt program: message boxes, password entry, drive choice, the
// save prompt, the Profibus bus dialog and the wait cursor.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <utility>

#include "drivelink/UiHost.h"

class CInputGuard;

class CQtUiHost : public CUiHost {
public:
    explicit CQtUiHost(QString appTitle);
    ~CQtUiHost() override;
    CQtUiHost(const CQtUiHost&) = delete;
    CQtUiHost& operator=(const CQtUiHost&) = delete;
    void SetParent(QWidget* parent) { m_pParent = parent; }

    int MessageBox(const std::string& text, EMsgIcon icon, int buttons,
                   const std::string& caption) override;
    bool AskProfibusBus(int& ownAddress, int& baudCode) override;
    bool AskPassword(const std::string& caption, std::string& password) override;
    bool AskChangePassword(std::string& oldPassword, std::string& newPassword,
                           std::string& confirmation) override;
    bool AskUpdateTime(uint32_t& period_ms) override;
    int ChooseDrive(const std::vector<std::string>& entries) override;
    int SavePrompt(const std::string& caption) override;
    bool AskOpenFile(const std::string& filter, std::string& path) override;
    // The filter of the open-file dialog as Qt takes it: "text (patterns);;...".
    static QString FileFilter(const std::string& filter);
    bool AskResolverWarning(const std::string& text) override;
    bool AskReglerOptions(bool& lageRegler, bool& rampen, bool rampenChangeable) override;
    bool AskIoOptions(SIoOptions& options) override;
    bool AskModulDef(CModulDef& def) override;
    bool PickModulRef(int variant, const CModulDef* def1, const CModulDef* def2, int& ref,
                      const std::string& title) override;
    void BeginWait() override;
    void EndWait() override;
    void KeepAlive() override;

    // True while KeepAlive lets the window answer inside an exchange: timers and commands
    // that would start another exchange must wait.
    bool InExchange() const { return m_nKeepAlive > 0; }

    // While the window answers inside an exchange it paints, its menus open, dialogs that
    // come up meanwhile answer, and so does input to the widgets `pass` accepts (the tab bar
    // during a status poll). Any other click or key is held back and delivered, in order,
    // once the exchange is over; what was meant for a window behind a dialog that came up
    // meanwhile is dropped.
    void SetPassWhileBusy(std::function<bool(QWidget*)> pass);
    // Runs `action` once no exchange runs and no dialog is open.
    void WhenIdle(std::function<void()> action) override;
    // Called for every click and key press that reaches a window.
    void SetOnUserInput(std::function<void()> onInput);
    // True once after the save prompt was answered "Abbrechen" on its own, because the
    // changes could not be sent while another exchange waits.
    bool TakePromptRefused() { return std::exchange(m_bPromptRefused, false); }

private:
    friend class CInputGuard;

    QString m_strTitle;
    QWidget* m_pParent = nullptr;
    QString m_strOpenDir; // where the open-file dialog was last left
    int m_nWait = 0;
    int m_nKeepAlive = 0;
    QPointer<QWidget> m_pModalAtStart; // the dialog open when the exchange began
    bool m_bPromptRefused = false;
    std::unique_ptr<CInputGuard> m_pGuard;
};
