/*
 * Builds the two trigger dialogs over a CTrigger and a CTrigger1. Both take their starting values
 * from the model and write them back only in accept. The exception is the second dialog's "+" and
 * "-", which step the model's duration through More and Less and show the result. In that dialog,
 * each change of the duration moves the delay's minimum to minus the duration.
 */
#include "trace/TriggerDlg.h"

#include "trace/Trigger.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QComboBox* StateCombo(int index) {
    auto* combo = new QComboBox;
    for (const char* name : kTriggerStateNames)
        combo->addItem(QString::fromUtf8(name));
    // An out-of-range stored state shows the first entry, "Unbenutzt".
    combo->setCurrentIndex(index >= 0 && index < kTriggerStates ? index : 0);
    return combo;
}

QDialogButtonBox* Buttons(QDialog* dlg) {
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    QObject::connect(box, &QDialogButtonBox::accepted, dlg, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
    return box;
}

QSpinBox* Spin(int lo, int hi, int value, const QString& suffix = {}) {
    auto* spin = new QSpinBox;
    spin->setRange(lo, hi);
    // The value is set after the range, so a value outside lo..hi is clamped into it.
    spin->setValue(value);
    spin->setSuffix(suffix);
    // Without keyboard tracking, valueChanged fires only when typing is finished, not on each key.
    // This is why accept and Step call interpretText first, to take a text still being typed.
    spin->setKeyboardTracking(false);
    return spin;
}

} // namespace

// ---- "Trigger" (184) ---------------------------------------------------------------------------

CTriggerDlg::CTriggerDlg(CTrigger& trigger, QWidget* parent) : QDialog(parent), m_trigger(trigger) {
    setWindowTitle(QStringLiteral("Trigger"));
    m_pState = StateCombo(trigger.m_nState);
    m_pRecordLabel = new QLabel(QStringLiteral("Fahrdatensatz:"));
    m_pRecord = Spin(CTrigger::kRecordMin, CTrigger::kRecordMax, trigger.m_nRecord);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Status:"), m_pState);
    form->addRow(m_pRecordLabel, m_pRecord);
    auto* top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addWidget(Buttons(this));
    connect(m_pState, &QComboBox::currentIndexChanged, this, [this] { ShowRecord(); });
    // Sets the first visibility, because the connection above only follows later changes.
    ShowRecord();
}

void CTriggerDlg::ShowRecord() {
    // Reads the combo rather than the model, since only accept updates the model.
    const bool shown = m_pState->currentIndex() == 0;
    m_pRecordLabel->setVisible(shown);
    m_pRecord->setVisible(shown);
}

void CTriggerDlg::accept() {
    m_pRecord->interpretText();
    m_trigger.m_nState = m_pState->currentIndex();
    // The record is stored even while hidden, and CTrigger::RecordSent then sends -128 in its
    // place.
    m_trigger.m_nRecord = m_pRecord->value();
    QDialog::accept();
}

// ---- "Trigger" (220) ---------------------------------------------------------------------------

CTrigger1Dlg::CTrigger1Dlg(CTrigger1& trigger, QWidget* parent)
    : QDialog(parent), m_trigger(trigger) {
    setWindowTitle(QStringLiteral("Trigger"));
    m_pState = StateCombo(trigger.m_nState);
    m_pRecord = Spin(CTrigger1::kRecordMin, CTrigger1::kRecordMax, trigger.m_nRecord);
    m_pRising = new QCheckBox(QStringLiteral("steigende Flanke"));
    m_pFalling = new QCheckBox(QStringLiteral("fallende Flanke"));
    m_pUnd = new QCheckBox(QStringLiteral("Und"));
    m_pRising->setChecked(trigger.m_bRising);
    m_pFalling->setChecked(trigger.m_bFalling);
    m_pUnd->setChecked(trigger.m_bUnd);
    m_pDuration = Spin(trigger.MinDuration(), trigger.MaxDuration(), trigger.m_nDuration_ms,
                       QStringLiteral(" ms"));
    // The minimum is taken from the model's duration, and only later changes of the duration spin
    // box move it.
    m_pDelay = Spin(-trigger.m_nDuration_ms, trigger.MaxDuration(), trigger.m_nDelay_ms,
                    QStringLiteral(" ms"));
    m_pPlus = new QPushButton(QStringLiteral("+"));
    m_pMinus = new QPushButton(QStringLiteral("-"));
    for (QPushButton* b : {m_pPlus, m_pMinus}) {
        // Not auto-default, so neither button becomes the one that Enter presses.
        b->setAutoDefault(false);
        b->setFixedWidth(28);
    }

    auto* duration = new QHBoxLayout;
    duration->addWidget(m_pDuration);
    duration->addWidget(m_pMinus);
    duration->addWidget(m_pPlus);
    auto* edges = new QHBoxLayout;
    edges->addWidget(m_pRising);
    edges->addWidget(m_pFalling);
    edges->addWidget(m_pUnd);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Status:"), m_pState);
    form->addRow(QStringLiteral("Fahrdatensatz:"), m_pRecord);
    form->addRow(edges);
    form->addRow(QStringLiteral("Delay:"), m_pDelay);
    form->addRow(QStringLiteral("Aufzeichnungsdauer:"), duration);
    auto* top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addWidget(Buttons(this));

    connect(m_pPlus, &QPushButton::clicked, this, [this] { Step(true); });
    connect(m_pMinus, &QPushButton::clicked, this, [this] { Step(false); });
    connect(m_pDuration, &QSpinBox::valueChanged, this, [this] { DurationChanged(); });
}

void CTrigger1Dlg::Step(bool more) {
    // Takes a typed but unfinished value first, so the step starts from what the field shows.
    m_pDuration->interpretText();
    m_trigger.m_nDuration_ms = m_pDuration->value();
    if (more)
        m_trigger.More();
    else
        m_trigger.Less();
    // setValue emits valueChanged when the value changes, which moves the delay's minimum.
    m_pDuration->setValue(m_trigger.m_nDuration_ms);
}

void CTrigger1Dlg::DurationChanged() {
    // The delay may reach back over the whole recording, no further.
    m_pDelay->setMinimum(-m_pDuration->value());
}

void CTrigger1Dlg::accept() {
    // The duration is interpreted first, so its valueChanged sets the delay's minimum before the
    // delay's own text is clamped into that range.
    m_pDuration->interpretText();
    m_pDelay->interpretText();
    m_trigger.m_nState = m_pState->currentIndex();
    m_trigger.m_nRecord = m_pRecord->value();
    m_trigger.m_bRising = m_pRising->isChecked();
    m_trigger.m_bFalling = m_pFalling->isChecked();
    m_trigger.m_bUnd = m_pUnd->isChecked();
    m_trigger.m_nDuration_ms = m_pDuration->value();
    m_trigger.m_nDelay_ms = m_pDelay->value();
    QDialog::accept();
}
