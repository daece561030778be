// "Passwort eingeben": one hidden field of at most 8 characters.
#pragma once

#include <QDialog>

class QLineEdit;

class CEnterPassDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxChars = 8;
    explicit CEnterPassDlg(QWidget* parent = nullptr, const QString& caption = {});
    QString Password() const;
    QLineEdit* Field() const { return m_pEdit; }

private:
    QLineEdit* m_pEdit;
};

// A hidden password field limited to 8 characters, shared by both password dialogs.
QLineEdit* MakePasswordField(QWidget* parent);
// "OK" and "Abbrechen" wired to accept and reject.
class QDialogButtonBox;
QDialogButtonBox* MakeOkCancel(QDialog* dlg);
