// The person in front of the Qt program: message boxes, password entry, drive choice, the
// save prompt, the Profibus bus dialog and the wait cursor.
#pragma once

#include <QString>
#include <QWidget>

#include "drivelink/UiHost.h"

class CQtUiHost : public CUiHost {
public:
    explicit CQtUiHost(QString appTitle) : m_strTitle(std::move(appTitle)) {}
    void SetParent(QWidget* parent) { m_pParent = parent; }

    int MessageBox(const std::string& text, EMsgIcon icon, int buttons,
                   const std::string& caption) override;
    bool AskProfibusBus(int& ownAddress, int& baudCode) override;
    bool AskPassword(const std::string& caption, std::string& password) override;
    bool AskChangePassword(std::string& oldPassword, std::string& newPassword,
                           std::string& confirmation) override;
    int ChooseDrive(const std::vector<std::string>& entries) override;
    int SavePrompt(const std::string& caption) override;
    bool AskResolverWarning(const std::string& text) override;
    void BeginWait() override;
    void EndWait() override;
    void KeepAlive() override;

    // True while KeepAlive lets the window paint inside an exchange: timers that would start
    // another exchange must wait.
    bool InExchange() const { return m_nKeepAlive > 0; }

private:
    QString m_strTitle;
    QWidget* m_pParent = nullptr;
    int m_nWait = 0;
    int m_nKeepAlive = 0;
};
