/*
 * Builds the password prompt from two helpers: a masked line edit capped at kMaxChars and an
 * OK/Abbrechen button box wired to accept and reject.
 */
#include "config/EnterPassDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QLineEdit* MakePasswordField(QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setMaxLength(CEnterPassDlg::kMaxChars);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QDialogButtonBox* MakeOkCancel(QDialog* dlg) {
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dlg);
    // Set explicitly so the labels stay German whatever translation Qt has loaded.
    box->button(QDialogButtonBox::Ok)->setText("OK");
    box->button(QDialogButtonBox::Cancel)->setText("Abbrechen");
    QObject::connect(box, &QDialogButtonBox::accepted, dlg, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
    return box;
}

CEnterPassDlg::CEnterPassDlg(QWidget* parent, const QString& caption) : QDialog(parent) {
    // An empty caption falls back to the default title.
    setWindowTitle(caption.isEmpty() ? QString("Passwort eingeben") : caption);
    auto* form = new QFormLayout;
    m_pEdit = MakePasswordField(this);
    m_pEdit->setObjectName("password");
    form->addRow(new QLabel("Passwort eingeben:", this), m_pEdit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(MakeOkCancel(this));
}

QString CEnterPassDlg::Password() const {
    return m_pEdit->text();
}
