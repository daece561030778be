/*
 * Builds the modal "Option" dialog with two check boxes preset from the caller's flags. Ask writes
 * both boxes back into the caller's references only when the dialog is accepted.
 */
#include "pages/ReglerOptionDlg.h"

#include "config/EnterPassDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QVBoxLayout>

CReglerOptionDlg::CReglerOptionDlg(bool lageRegler, bool rampen, bool rampenChangeable,
                                   QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Option"));
    m_pLageRegler = new QCheckBox(QStringLiteral("Lageregler"), this);
    m_pLageRegler->setChecked(lageRegler);
    m_pRampen = new QCheckBox(QStringLiteral("Max. Rampenwerte"), this);
    m_pRampen->setChecked(rampen);
    // A greyed box still shows the value passed in, and the user cannot change it, so Ask hands
    // rampen back unchanged in that case.
    m_pRampen->setEnabled(rampenChangeable);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pLageRegler);
    layout->addWidget(m_pRampen);
    layout->addWidget(MakeOkCancel(this));
}

bool CReglerOptionDlg::Ask(bool& lageRegler, bool& rampen, bool rampenChangeable, QWidget* parent) {
    CReglerOptionDlg dlg(lageRegler, rampen, rampenChangeable, parent);
    if (dlg.exec() != QDialog::Accepted) return false;
    lageRegler = dlg.m_pLageRegler->isChecked();
    rampen = dlg.m_pRampen->isChecked();
    return true;
}
