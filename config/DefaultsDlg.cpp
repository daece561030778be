/*
 * Builds the factory-defaults dialog as the view of CDefaults: eight check boxes, OK, Abbrechen,
 * "Alle auswählen" and a hidden message label. The constructor registers the dialog through
 * SetView, so the model calls ShowFields after Ask or SelectAll and TakeFields inside Accept.
 * accept turns the model's result into closing or staying open. RunFactoryDefaults builds the
 * model and the dialog, asks the drive before exec so the boxes already show the offered groups,
 * and the destructor unregisters the view only while it is still the registered one.
 */
#include "config/DefaultsDlg.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "drivelink/StringTable.h"
#include "drivelink/SvxConnection.h"
#include "drivelink/SvxHost.h"
#include "drivelink/UiHost.h"

CDefaultsDlg::CDefaultsDlg(CDefaults& defaults, CSvxConnection& link, QWidget* parent)
    : QDialog(parent), m_defaults(defaults), m_link(link) {
    setWindowTitle(QStringLiteral("Werkseinstellung wiederherstellen"));

    auto* boxes = new QVBoxLayout;
    for (int slot = 0; slot < CDefaults::kSlots; ++slot) {
        // A box exists for every slot; ShowFields disables the ones the drive does not offer.
        m_apBox[size_t(slot)] =
            new QCheckBox(QString::fromUtf8(CDefaults::SlotCaption(slot)), this);
        boxes->addWidget(m_apBox[size_t(slot)]);
    }

    m_pSelectAll = new QPushButton(QStringLiteral("Alle auswählen"), this);
    // Neither this nor Abbrechen takes the default when focused, so Enter always goes to OK.
    m_pSelectAll->setAutoDefault(false);
    m_pOk = new QPushButton(QStringLiteral("OK"), this);
    m_pOk->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancel->setAutoDefault(false);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_pOk);
    buttons->addWidget(cancel);
    buttons->addSpacing(12);
    buttons->addWidget(m_pSelectAll);
    buttons->addStretch();

    // Why the drive refused the reset, readable while the dialog stays open.
    m_pMessage = new QLabel(this);
    m_pMessage->setObjectName("message");
    m_pMessage->setWordWrap(true);
    m_pMessage->setStyleSheet("color: rgb(255,0,0);");
    m_pMessage->hide();

    auto* row = new QHBoxLayout;
    row->addLayout(boxes);
    row->addSpacing(12);
    row->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(m_pMessage);

    // The model changes its mask and calls Show, which brings the boxes up to date through
    // ShowFields.
    connect(m_pSelectAll, &QPushButton::clicked, this, [this] { m_defaults.SelectAll(); });
    connect(m_pOk, &QPushButton::clicked, this, &CDefaultsDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CDefaultsDlg::reject);

    m_defaults.SetView(this);
    ShowFields();
}

CDefaultsDlg::~CDefaultsDlg() {
    // Another view may have been set since; only its own registration is removed.
    if (m_defaults.GetView() == this) m_defaults.SetView(nullptr);
}

QCheckBox* CDefaultsDlg::Box(int slot) const {
    return slot >= 0 && slot < CDefaults::kSlots ? m_apBox[size_t(slot)] : nullptr;
}

void CDefaultsDlg::ShowFields() {
    for (int slot = 0; slot < CDefaults::kSlots; ++slot) {
        // Right after Ask the chosen mask is 0, so every box starts unchecked.
        m_apBox[size_t(slot)]->setEnabled(m_defaults.IsOffered(slot));
        m_apBox[size_t(slot)]->setChecked(m_defaults.IsChosen(slot));
    }
}

bool CDefaultsDlg::TakeFields() {
    // Bit i is slot i. SetChosen drops slots not offered: boxes 0 and 3 checked with only slot 3
    // offered give a chosen mask of 0b1000.
    uint16_t mask = 0;
    for (int slot = 0; slot < CDefaults::kSlots; ++slot)
        if (m_apBox[size_t(slot)]->isChecked()) mask |= uint16_t(1u << slot);
    m_defaults.SetChosen(mask);
    return true;
}

void CDefaultsDlg::accept() {
    CSvxHost* host = m_link.GetMainDlg();
    CWaitCursor wait(host ? host->Ui() : nullptr);
    switch (m_defaults.Accept(m_link)) {
    case CDefaults::EResult::Ok:
        QDialog::accept();
        break;
    case CDefaults::EResult::Cancelled:
        QDialog::reject();
        break;
    case CDefaults::EResult::Open: {
        // OK may be tried again; the drive's answer stays in view until then.
        std::string text = host ? host->LastErrorText() : std::string();
        // The host has no text, or there is no host: string 210 is shown instead.
        if (text.empty()) text = svx::LoadString(210);
        m_pMessage->setText(QString::fromStdString(text));
        m_pMessage->show();
        break;
    }
    }
}

bool RunFactoryDefaults(QWidget* parent, CSvxConnection& link, int motionRecord) {
    CDefaults defaults;
    CSvxHost* host = link.GetMainDlg();
    defaults.SetMainDlg(host);
    // A number outside 0..99 is refused and record 0 stays.
    defaults.SetMotionRecord(motionRecord);
    CDefaultsDlg dlg(defaults, link, parent);
    {
        CWaitCursor wait(host ? host->Ui() : nullptr);
        // Without an answer nothing is offered, every box stays disabled and OK ends as Cancelled.
        defaults.Ask(link);
    }
    return dlg.exec() == QDialog::Accepted && defaults.GetResult() == CDefaults::EResult::Ok;
}
