/*
 * Builds the Qt widgets for the Status page and the status monitor. CStatusPanel lays out the nine
 * value rows in kRows order (label, read-only field, unit) and the three indicator groups: Warnung
 * sits under the values, and Status and Störung are columns to the right. Show copies labels,
 * units, value texts and lamp states from any CStatusDisplay. PageStatusView adds the Anzeigen and
 * Schnellstopp buttons and installs a poll dispatcher that runs OnPoll on the GUI thread; its
 * destructor removes the dispatcher and suspends polling. PageShowStatusView initialises the
 * monitor, shows that empty state, and only then registers itself as the monitor's view.
 */
#include "pages/PageStatusView.h"

#include "app/ControlsWidget.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// The values in the order they are read: the motion first, then supply and temperatures.
struct SValueRow {
    EStatusValue value;
    const char* label; // null: the quantity name of the conversion
    const char* unit;  // null: the unit of the conversion
};
// Rows go in reading order, not wire order. Fields are stored by EStatusValue, so row 0
// (kPositionIst) lands in slot 6 of m_apValue.
constexpr SValueRow kRows[] = {
    {kPositionIst, "Positionsistwert:", nullptr},
    {kGeschwindigkeit, nullptr, nullptr},
    {kMoment, nullptr, nullptr},
    {kRegeldifferenz, "Regeldifferenz:", nullptr},
    {kFahrdatensatz, "Aktiver Fahrdatensatz:", ""},
    {kZwischenkreis, "Zwischenkreisspannung:", "V"},
    {kBremsspannung, "Spannung f. Bremse:", "V"},
    {kTempElektronik, "Temperatur Elektronik:", "°C"},
    {kTempMotor, "Temperatur Motor:", "°C"},
};
// Nine rows for the nine shown values; any other row count fails to compile.
static_assert(std::size(kRows) == size_t(kStatusShown));

// Lamps are indexed by their position in kStatusLamps, not by bit. The three calls for the three
// groups fill disjoint slots of the shared array.
QGroupBox* LampGroup(EStatusGroup group, CStatusPanel::EKind kind,
                     std::array<CIndicator*, kStatusLampCount>& lamps) {
    auto* box = new QGroupBox(QString::fromUtf8(StatusGroupCaption(group)));
    auto* column = new QVBoxLayout(box);
    column->setSpacing(2);
    for (size_t i = 0; i < kStatusLamps.size(); ++i) {
        const SStatusLamp& l = kStatusLamps[i];
        if (l.group != group) continue;
        // The monitor uses its own wording for the same bit.
        const char* text = kind == CStatusPanel::EKind::Monitor ? l.monitorText : l.text;
        lamps[i] = new CIndicator(box, QString::fromUtf8(text));
        lamps[i]->setEnabled(false); // as the drive has said nothing yet
        column->addWidget(lamps[i]);
    }
    column->addStretch();
    return box;
}

} // namespace

CStatusPanel::CStatusPanel(EKind kind, QWidget* buttons, QWidget* parent) : QWidget(parent) {
    auto* values = new QGridLayout;
    int row = 0;
    for (const SValueRow& r : kRows) {
        auto* label = new QLabel(r.label ? QString::fromUtf8(r.label) : QString());
        // The speed and torque labels start empty because their rows have a null label. They are
        // kept so that Show can set the quantity names from the conversion.
        if (r.value == kGeschwindigkeit) m_pSpeedLabel = label;
        if (r.value == kMoment) m_pTorqueLabel = label;
        auto* field = new QLineEdit;
        field->setReadOnly(true);
        field->setFocusPolicy(Qt::NoFocus);
        field->setAlignment(Qt::AlignRight);
        field->setFixedWidth(90);
        auto* unit = new QLabel(r.unit ? QString::fromUtf8(r.unit) : QString());
        unit->setMinimumWidth(40);
        // Indexed by value, not by row, so Show and Value() can address a field by its
        // EStatusValue.
        m_apValue[size_t(r.value)] = field;
        m_apUnit[size_t(r.value)] = unit;
        values->addWidget(label, row, 0);
        values->addWidget(field, row, 1);
        values->addWidget(unit, row, 2);
        ++row;
    }

    auto* left = new QVBoxLayout;
    left->addLayout(values);
    // Warnung goes in the left column, between the values and the optional buttons.
    left->addWidget(LampGroup(EStatusGroup::Warnung, kind, m_apLamp));
    if (buttons) left->addWidget(buttons);
    left->addStretch();

    auto* columns = new QHBoxLayout(this);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->addLayout(left);
    columns->addWidget(LampGroup(EStatusGroup::Status, kind, m_apLamp), 0, Qt::AlignTop);
    columns->addWidget(LampGroup(EStatusGroup::Stoerung, kind, m_apLamp), 0, Qt::AlignTop);
    columns->addStretch();
}

void CStatusPanel::Show(const CStatusDisplay& display) {
    const SStatusLabels labels = display.Labels();
    // Labels and units are rewritten on every Show, so a unit change on the System page appears on
    // the next refresh.
    m_pSpeedLabel->setText(QString::fromStdString(labels.speed));
    m_pTorqueLabel->setText(QString::fromStdString(labels.torque));
    m_apUnit[kPositionIst]->setText(QString::fromStdString(labels.positionUnit));
    // The control difference is shown in the same unit as the position.
    m_apUnit[kRegeldifferenz]->setText(QString::fromStdString(labels.positionUnit));
    m_apUnit[kGeschwindigkeit]->setText(QString::fromStdString(labels.speedUnit));
    m_apUnit[kMoment]->setText(QString::fromStdString(labels.torqueUnit));
    for (int v = 0; v < kStatusShown; ++v) {
        const QString text = QString::fromStdString(display.ValueText(v));
        // The text is set only when it differs, so fields that did not change are not rewritten on
        // every poll.
        if (m_apValue[size_t(v)]->text() != text) m_apValue[size_t(v)]->setText(text);
    }
    // Lamp i matches entry i of Lamps(), since both follow kStatusLamps order.
    for (size_t i = 0; i < m_apLamp.size(); ++i)
        m_apLamp[i]->SetLamp(display.Lamps()[i].enabled, display.Lamps()[i].checked);
}

// ---- the page ---------------------------------------------------------------------------

PageStatusView::PageStatusView(CPageStatus& page, QWidget* parent)
    : CPageSvxView(page, parent), m_status(page) {
    m_pAnzeigen = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                  QStringLiteral("Anzeigen"));
    m_pAnzeigen->setToolTip(QStringLiteral("Den Status in einem eigenen Fenster anzeigen"));
    m_pSchnellstopp = new QPushButton(QStringLiteral("Schnellstopp"));
    auto* buttons = new QWidget;
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_pAnzeigen);
    row->addWidget(m_pSchnellstopp);
    row->addStretch();

    m_pPanel = new CStatusPanel(CStatusPanel::EKind::Page, buttons, this);
    auto* top = new QVBoxLayout(this);
    top->addWidget(m_pPanel);
    top->addStretch();

    connect(m_pAnzeigen, &QPushButton::clicked, this, [this] { m_status.OnAnzeigen(); });
    connect(m_pSchnellstopp, &QPushButton::clicked, this, [this] { m_status.OnSchnellstopp(); });
    // Binds the EnableTable ids to the buttons so that ApplyEnabling can reach them.
    Register(CPageStatus::kAnzeigen, m_pAnzeigen);
    Register(CPageStatus::kSchnellstopp, m_pSchnellstopp);
    Bind();

    // The page polls while it is shown. The poll runs on the GUI thread; the thread's call
    // goes through the application object, which outlives this window.
    QPointer<PageStatusView> self(this);
    CPageStatus* status = &m_status;
    // The dispatcher blocks the calling thread until the GUI thread has run OnPoll. The QPointer
    // check skips the poll when this view has been destroyed in the meantime.
    m_status.SetPollDispatcher([self, status] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, status] {
                if (self) status->OnPoll();
            },
            Qt::BlockingQueuedConnection);
    });
    m_status.SetPeriod(m_status.GetDefaultPeriod());
}

PageStatusView::~PageStatusView() {
    // The dispatcher holds a pointer to the page; clearing it and suspending the period stop
    // further polls from going through this view.
    m_status.SetPollDispatcher(nullptr);
    m_status.SetPeriod(CPolledPageSvx::kSuspended);
}

void PageStatusView::ShowFields() {
    m_pPanel->Show(m_status);
    // The level-based enabling runs first. Schnellstopp is then overridden, because it also needs
    // the drive's option bit 0x4000.
    ApplyEnabling(CPageStatus::EnableTable(), kAlwaysVisible, m_status.GetLevel());
    m_pSchnellstopp->setEnabled(m_status.SchnellstoppEnabled());
}

// ---- the monitor ------------------------------------------------------------------------

PageShowStatusView::PageShowStatusView(CPageShowStatus& monitor, QWidget* parent)
    : QWidget(parent), m_monitor(monitor) {
    setWindowTitle(QStringLiteral("Status"));
    m_pPanel = new CStatusPanel(CStatusPanel::EKind::Monitor, nullptr, this);
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(m_pPanel);
    // Index -1 resets the monitor to "nothing shown"; Show then draws that empty state.
    m_monitor.OnInitPage(-1);
    m_pPanel->Show(m_monitor);
    // The view is registered last, so a refresh the monitor posts never reaches a half-built
    // panel.
    m_monitor.SetView(this);
}

PageShowStatusView::~PageShowStatusView() {
    // The monitor is cleared only if it still points here, so a newer view stays registered.
    if (m_monitor.GetView() == this) m_monitor.SetView(nullptr);
}

void PageShowStatusView::ShowFields() {
    // Refresh turns the last received block into shown values and lamp states before the panel
    // reads them.
    m_monitor.Refresh();
    m_pPanel->Show(m_monitor);
}
