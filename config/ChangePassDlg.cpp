/*
 * Builds the "Passwort ändern" dialog with fields for the old password, the new one and its
 * repetition, laid out as a form above an OK/Cancel row. The getters return the raw texts, and
 * nothing here checks that the new password matches its confirmation.
 */
#include "config/ChangePassDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "config/EnterPassDlg.h"

CChangePassDlg::CChangePassDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Passwort ändern");
    m_pOld = MakePasswordField(this);
    m_pNew = MakePasswordField(this);
    m_pConfirm = MakePasswordField(this);
    // The object names let code find each field by name, for example with findChild.
    m_pOld->setObjectName("old");
    m_pNew->setObjectName("new");
    m_pConfirm->setObjectName("confirm");
    auto* form = new QFormLayout;
    form->addRow("altes Passwort eingeben:", m_pOld);
    form->addRow("neues Passwort eingeben:", m_pNew);
    form->addRow("neues Passwort bestätigen:", m_pConfirm);
    // Passing this installs the layout on the dialog, and addLayout makes the form a child of that
    // layout.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(MakeOkCancel(this));
}

QString CChangePassDlg::OldPassword() const {
    return m_pOld->text();
}
QString CChangePassDlg::NewPassword() const {
    return m_pNew->text();
}
QString CChangePassDlg::Confirmation() const {
    return m_pConfirm->text();
}
