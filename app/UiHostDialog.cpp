#include "app/UiHostDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/SmallDlg.h"
#include "config/ChangePassDlg.h"
#include "config/EnterPassDlg.h"
#include "config/SaveDlg.h"
#include "pages/WarningDlg.h"

namespace {

QMessageBox::Icon ToQt(EMsgIcon icon) {
    switch (icon) {
    case EMsgIcon::Information:
        return QMessageBox::Information;
    case EMsgIcon::Question:
        return QMessageBox::Question;
    case EMsgIcon::Warning:
        return QMessageBox::Warning;
    case EMsgIcon::Stop:
        return QMessageBox::Critical;
    default:
        return QMessageBox::NoIcon;
    }
}

// A wait cursor must not hide behind a question.
class CCursorPause {
public:
    CCursorPause() : m_bActive(QApplication::overrideCursor() != nullptr) {
        if (m_bActive) QApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~CCursorPause() {
        if (m_bActive) QApplication::restoreOverrideCursor();
    }

private:
    bool m_bActive;
};

} // namespace

int CQtUiHost::MessageBox(const std::string& text, EMsgIcon icon, int buttons,
                          const std::string& caption) {
    CCursorPause pause;
    QMessageBox box(ToQt(icon), caption.empty() ? m_strTitle : QString::fromStdString(caption),
                    QString::fromStdString(text), QMessageBox::NoButton, m_pParent);
    struct CButton {
        int result;
        const char* text;
        QMessageBox::ButtonRole role;
    };
    std::vector<CButton> list;
    switch (buttons) {
    case kMsgOkCancel:
        list = {{kIdOk, "OK", QMessageBox::AcceptRole},
                {kIdCancel, "Abbrechen", QMessageBox::RejectRole}};
        break;
    case kMsgYesNo:
        list = {{kIdYes, "Ja", QMessageBox::YesRole}, {kIdNo, "Nein", QMessageBox::NoRole}};
        break;
    case kMsgYesNoCancel:
        list = {{kIdYes, "Ja", QMessageBox::YesRole},
                {kIdNo, "Nein", QMessageBox::NoRole},
                {kIdCancel, "Abbrechen", QMessageBox::RejectRole}};
        break;
    default:
        list = {{kIdOk, "OK", QMessageBox::AcceptRole}};
    }
    std::vector<std::pair<QAbstractButton*, int>> map;
    for (const CButton& b : list)
        map.emplace_back(box.addButton(b.text, b.role), b.result);
    // Escape gives the safe answer: Cancel, else No, else OK.
    box.setEscapeButton(map.back().first);
    box.exec();
    for (auto& [button, result] : map)
        if (box.clickedButton() == button) return result;
    return map.back().second;
}

bool CQtUiHost::AskProfibusBus(int& ownAddress, int& baudCode) {
    CCursorPause pause;
    QDialog dlg(m_pParent);
    dlg.setWindowTitle("SV-Bus");
    auto* address = new QSpinBox(&dlg);
    address->setRange(0, 126);
    address->setValue(std::clamp(ownAddress, 0, 126));
    auto* baud = new QComboBox(&dlg);
    baud->addItems({"9k6", "19k2", "93k75", "187k5", "500k"});
    baud->setCurrentIndex(std::clamp(baudCode - 1, 0, 4));
    auto* form = new QFormLayout;
    form->addRow("Busadresse:", address);
    form->addRow("Baudrate:", baud);
    auto* layout = new QVBoxLayout(&dlg);
    layout->addLayout(form);
    layout->addWidget(MakeOkCancel(&dlg));
    if (dlg.exec() != QDialog::Accepted) return false;
    ownAddress = address->value();
    baudCode = baud->currentIndex() + 1;
    return true;
}

bool CQtUiHost::AskPassword(const std::string& caption, std::string& password) {
    CCursorPause pause;
    CEnterPassDlg dlg(m_pParent, QString::fromStdString(caption));
    if (dlg.exec() != QDialog::Accepted) return false;
    password = dlg.Password().toStdString();
    return true;
}

bool CQtUiHost::AskChangePassword(std::string& oldPassword, std::string& newPassword,
                                  std::string& confirmation) {
    CCursorPause pause;
    CChangePassDlg dlg(m_pParent);
    if (dlg.exec() != QDialog::Accepted) return false;
    oldPassword = dlg.OldPassword().toStdString();
    newPassword = dlg.NewPassword().toStdString();
    confirmation = dlg.Confirmation().toStdString();
    return true;
}

int CQtUiHost::ChooseDrive(const std::vector<std::string>& entries) {
    CCursorPause pause;
    CDriveChoiceDlg dlg(entries, m_pParent);
    return dlg.exec() == QDialog::Accepted ? dlg.Chosen() : -1;
}

int CQtUiHost::SavePrompt(const std::string& caption) {
    CCursorPause pause;
    return RunSavePrompt(m_pParent, caption);
}

bool CQtUiHost::AskResolverWarning(const std::string& text) {
    (void)text; // the warning window carries its own three lines
    CCursorPause pause;
    return WarningDlg::Ask(m_pParent);
}

void CQtUiHost::BeginWait() {
    if (m_nWait++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
}

void CQtUiHost::EndWait() {
    if (m_nWait > 0 && --m_nWait == 0) QApplication::restoreOverrideCursor();
}

void CQtUiHost::KeepAlive() {
    ++m_nKeepAlive;
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    --m_nKeepAlive;
}
