/*
 * Shows the options in check boxes and two radio buttons; each control is enabled only when its
 * bit in nActive is set. Options() puts the controls' current state over a copy of the options
 * passed in, so fields the dialog does not show pass through unchanged.
 */
#include "io/IoOptionsDlg.h"

#include "config/EnterPassDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

CIoOptionsDlg::CIoOptionsDlg(const SIoOptions& options, QWidget* parent)
    : QDialog(parent), m_options(options) {
    setWindowTitle("Option");
    m_pSv1030 = new QCheckBox(QStringLiteral("SV1030 (Y-Stück) Unterstützung"), this);
    m_p3IOs = new QCheckBox(QStringLiteral("3 IOs"), this);
    m_pAnalog = new QCheckBox(QStringLiteral("Analog Input"), this);
    m_pTessaronyx = new QRadioButton(QStringLiteral("Tessaronyx"), this);
    m_pIoBus = new QRadioButton(QStringLiteral("IO-Bus"), this);
    // The group is parented to the dialog and makes the two radio buttons exclusive.
    auto* choice = new QButtonGroup(this);
    choice->addButton(m_pTessaronyx);
    choice->addButton(m_pIoBus);

    m_pSv1030->setChecked(options.bSv1030);
    m_p3IOs->setChecked(options.b3IOs);
    m_pAnalog->setChecked(options.bAnalog);
    (options.nIoBus != 0 ? m_pIoBus : m_pTessaronyx)->setChecked(true);
    m_pSv1030->setEnabled(options.nActive & SIoOptions::kSv1030);
    m_p3IOs->setEnabled(options.nActive & SIoOptions::k3IOs);
    m_pAnalog->setEnabled(options.nActive & SIoOptions::kAnalog);
    // Both radio buttons share one enable bit.
    const bool busActive = options.nActive & SIoOptions::kIoBusChoice;
    m_pTessaronyx->setEnabled(busActive);
    m_pIoBus->setEnabled(busActive);

    auto* bus = new QGroupBox(QStringLiteral("IO-Bus"), this);
    auto* busRow = new QHBoxLayout(bus);
    busRow->addWidget(m_pTessaronyx);
    busRow->addWidget(m_pIoBus);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pSv1030);
    layout->addWidget(m_p3IOs);
    layout->addWidget(m_pAnalog);
    layout->addWidget(bus);
    layout->addWidget(MakeOkCancel(this));
}

SIoOptions CIoOptionsDlg::Options() const {
    // Starting from the stored copy keeps nActive and every other field the dialog does not edit.
    SIoOptions o = m_options;
    o.bSv1030 = m_pSv1030->isChecked();
    o.b3IOs = m_p3IOs->isChecked();
    o.bAnalog = m_pAnalog->isChecked();
    o.nIoBus = m_pIoBus->isChecked() ? 1 : 0;
    return o;
}
