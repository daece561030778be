/*
 * Builds the contents of the two IO monitor windows and fills them from their monitors. Each view
 * registers itself with its monitor when it is built, shows the current values straight away, and
 * unregisters when it is destroyed. ShowFields reads the monitor's values again on every call, and
 * TakeFields has nothing to take back. The IO view keeps thirteen lamps indexed by ELamp plus a
 * BCD line edit. The IO-bus view keeps a name, a value field and a unit for each EField, and
 * renames speed and torque from the axis conversion on each refresh.
 */
#include "io/PageShowIOView.h"

#include "app/ControlsWidget.h"
#include "io/PageShowIO.h"
#include "pages/Umrechnung.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

enum ELamp {
    kDriveIn,
    kDriveOut,
    kBrake,
    kStart,      // box inputs: Start .. Eingang
    kBoxOut = 9, // box outputs: Ausgang .. Sollwert erreicht
};

constexpr const char* kBoxInputs[] = {
    "Start", "Stop", "Endschalter links", "Endschalter rechts", "Schnellstop", "Eingang"};
constexpr const char* kBoxOutputs[] = {"Ausgang", "Störung", "Bearb. Datensatz",
                                       "Sollwert erreicht"};

// The window title: the program's own followed by the monitor's caption.
void SetTitle(QWidget* frame, const char* caption) {
    // Without a frame there is no window to title.
    if (!frame) return;
    QWidget* main = frame->parentWidget();
    // With a parent, the title comes from the top-level window above the frame; without one, the
    // application name is used. The caption is appended as it is, so any separating blank must be
    // part of the caption.
    const QString title = main ? main->window()->windowTitle() : QApplication::applicationName();
    frame->setWindowTitle(title + QString::fromUtf8(caption));
}

// Value displays that the user can neither edit nor tab into, right-aligned like numbers.
QLineEdit* ReadOnly(QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    edit->setAlignment(Qt::AlignRight);
    return edit;
}

} // namespace

PageShowIOView::PageShowIOView(CPageShowIO& monitor, QWidget* parent)
    : QWidget(parent), m_monitor(monitor) {
    // The title goes on the parent frame, not on this widget.
    SetTitle(parent, CPageShowIO::kCaption);
    auto* drive = new QGroupBox(QStringLiteral("Servalonix"), this);
    auto* driveLayout = new QVBoxLayout(drive);
    const char* driveLamps[] = {"Eingang", "Ausgang", "Bremse freigeschaltet"};
    for (int i = 0; i < 3; ++i) {
        m_apLamps[size_t(i)] = new CIndicator(drive, QString::fromUtf8(driveLamps[i]));
        driveLayout->addWidget(m_apLamps[size_t(i)]);
    }
    auto* box = new QGroupBox(QStringLiteral("Tessaronyx"), this);
    auto* boxGrid = new QGridLayout(box);
    m_pBcd = ReadOnly(box);
    // The field holds at most two characters, the two BCD digits.
    m_pBcd->setMaxLength(2);
    m_pBcd->setMaximumWidth(36);
    auto* bcdRow = new QHBoxLayout;
    bcdRow->addWidget(m_pBcd);
    bcdRow->addWidget(new QLabel(QStringLiteral("-BCD"), box));
    bcdRow->addStretch();
    boxGrid->addLayout(bcdRow, 0, 0, 1, 2);
    // Each chain shows consecutive bits of one value: the first lamp gets the value.
    for (int i = 0; i < 6; ++i) {
        CIndicator* lamp = new CIndicator(box, QString::fromUtf8(kBoxInputs[i]));
        m_apLamps[size_t(kStart + i)] = lamp;
        // Each lamp after the first is linked from its predecessor, so ShowFields sets only kStart
        // and kBoxOut.
        if (i > 0) m_apLamps[size_t(kStart + i - 1)]->SetNext(lamp);
        boxGrid->addWidget(lamp, 1 + i, 0);
    }
    for (int i = 0; i < 4; ++i) {
        CIndicator* lamp = new CIndicator(box, QString::fromUtf8(kBoxOutputs[i]));
        m_apLamps[size_t(kBoxOut + i)] = lamp;
        if (i > 0) m_apLamps[size_t(kBoxOut + i - 1)]->SetNext(lamp);
        boxGrid->addWidget(lamp, 1 + i, 1);
    }
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(drive);
    layout->addWidget(box);
    // Registering and then filling at once means the window never shows blank lamps while it waits
    // for its first refresh.
    m_monitor.SetView(this);
    ShowFields();
}

PageShowIOView::~PageShowIOView() {
    // The view unregisters only when the monitor still points at it, so a view registered later is
    // not unhooked.
    if (m_monitor.GetView() == this) m_monitor.SetView(nullptr);
}

void PageShowIOView::ShowFields() {
    m_apLamps[kDriveIn]->SetState(m_monitor.DriveInputs());
    m_apLamps[kDriveOut]->SetState(m_monitor.DriveOutputs());
    // The brake lamp gets 1 or 0; the other lamps take the monitor's value as it stands.
    m_apLamps[kBrake]->SetState(m_monitor.BrakeReleased() ? 1 : 0);
    // Only the chain heads get a value; the linked lamps follow from it.
    m_apLamps[kStart]->SetState(m_monitor.BoxInputs());
    m_apLamps[kBoxOut]->SetState(m_monitor.BoxOutputs());
    m_pBcd->setText(QString::fromStdString(m_monitor.BcdText()));
}

// ---- IO bus ----------------------------------------------------------------------------

PageShowIOBusView::PageShowIOBusView(CPageShowIOBus& monitor, QWidget* parent)
    : QWidget(parent), m_monitor(monitor) {
    SetTitle(parent, CPageShowIOBus::kCaption);
    // Speed and torque are named by the conversion ("Drehzahl"/"Moment" or
    // "Geschwindigkeit"/"Kraft"); the units stand beside the values.
    const char* names[kFields] = {
        "A1:",        "A2:", "A3:", "Position:", "Drehzahl:", "Moment:", "Externe Position:",
        "Abweichung:"};
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < kFields; ++i) {
        const size_t k = size_t(i);
        m_apNames[k] = new QLabel(QString::fromUtf8(names[i]), this);
        m_apFields[k] = ReadOnly(this);
        m_apFields[k]->setMinimumWidth(100);
        // Only A1..A3 have a fixed unit, "%"; the other units stay empty until a conversion
        // supplies them.
        m_apUnits[k] = new QLabel(i <= kA3 ? QStringLiteral("%") : QString(), this);
        m_apUnits[k]->setMinimumWidth(40);
        grid->addWidget(m_apNames[k], i, 0);
        grid->addWidget(m_apFields[k], i, 1);
        grid->addWidget(m_apUnits[k], i, 2);
    }
    m_monitor.SetView(this);
    ShowFields();
}

PageShowIOBusView::~PageShowIOBusView() {
    if (m_monitor.GetView() == this) m_monitor.SetView(nullptr);
}

void PageShowIOBusView::ShowFields() {
    // n runs 1..3 the way AnalogText counts, so n = 1 fills kA1 and n = 3 fills kA3.
    for (int n = 1; n <= 3; ++n)
        m_apFields[size_t(kA1 + n - 1)]->setText(QString::fromStdString(m_monitor.AnalogText(n)));
    m_apFields[kPosition]->setText(QString::fromStdString(m_monitor.PositionText()));
    m_apFields[kSpeed]->setText(QString::fromStdString(m_monitor.SpeedText()));
    m_apFields[kTorque]->setText(QString::fromStdString(m_monitor.TorqueText()));
    m_apFields[kExternal]->setText(QString::fromStdString(m_monitor.ExternalPositionText()));
    m_apFields[kDeviation]->setText(QString::fromStdString(m_monitor.DeviationText()));
    // The quantities are named and measured as the axis settings say.
    if (const CUmrechnung* u = m_monitor.Umrechnung()) {
        m_apNames[kSpeed]->setText(QString::fromUtf8(u->SpeedName()) + ":");
        m_apNames[kTorque]->setText(QString::fromUtf8(u->TorqueName()) + ":");
        const QString position = QString::fromStdString(u->PositionUnit());
        // Position, external position and deviation share the position unit.
        for (int i : {int(kPosition), int(kExternal), int(kDeviation)})
            m_apUnits[size_t(i)]->setText(position);
        m_apUnits[kSpeed]->setText(QString::fromStdString(u->SpeedUnit()));
        m_apUnits[kTorque]->setText(QString::fromStdString(u->TorqueUnit()));
    }
}
