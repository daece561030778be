// "Passwort ändern": old, new and confirmed password, each hidden and at most 8 characters.
#pragma once

#include <QDialog>

class QLineEdit;

class CChangePassDlg : public QDialog {
    Q_OBJECT
public:
    explicit CChangePassDlg(QWidget* parent = nullptr);
    QString OldPassword() const;
    QString NewPassword() const;
    QString Confirmation() const;

private:
    QLineEdit* m_pOld;
    QLineEdit* m_pNew;
    QLineEdit* m_pConfirm;
};
