/*
 * Builds the window of the local IO on X4 and keeps it in step with a CPageIO3Local page. A
 * "Digital-In" group holds, per input, a list of the targets its terms act on, and a "Digital-Out"
 * group holds, per output, a function combo and an "aktiv high" / "aktiv low" pair; each widget is
 * registered under its ELocalIoControl id. ShowFields fills the widgets from the page's edited
 * settings and TakeFields hands the outputs back through SetOutput. While the window exists a
 * timer polls the page for the live state, and the page's state listener calls ShowState to
 * refresh the two lamp rows.
 */
#include "io/PageIO3LocalView.h"

#include "app/ControlsWidget.h"
#include "io/IoFunctions.h"
#include "io/PageIO3Local.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Labels of the three IOs; index i is IO i in every per-IO array of the view, so columns, rows and
// lamps stay aligned.
constexpr const char* kNames[3] = {"X4.1", "X4.2", "X4.4"};

// A row of three lamps showing bits 0..2 of one state byte.
QWidget* LampRow(std::array<CIndicator*, 3>& lamps, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 3; ++i) {
        lamps[size_t(i)] = new CIndicator(row, kNames[i]);
        layout->addWidget(lamps[size_t(i)]);
        // Chains lamp i-1 to lamp i (0 to 1 to 2); ShowState hands each row's state only to lamp
        // 0, so this chain is what links the other two lamps to it.
        if (i > 0) lamps[size_t(i - 1)]->SetNext(lamps[size_t(i)]);
    }
    // The stretch keeps the three lamps packed at the left of the row.
    layout->addStretch();
    return row;
}

} // namespace

PageIO3LocalView::PageIO3LocalView(CPageIO3Local& page, QWidget* parent)
    : CPageSvxView(page, parent), m_local(page) {
    using C = ELocalIoControl;
    auto* in = new QGroupBox(QStringLiteral("Digital-In"), this);
    auto* inGrid = new QGridLayout(in);
    auto* out = new QGroupBox(QStringLiteral("Digital-Out"), this);
    auto* outGrid = new QGridLayout(out);
    // Control ids per IO, in the same order as kNames, so Register below gives IO i the ids of IO
    // i.
    const C targets[] = {C::Targets1, C::Targets2, C::Targets4};
    const C functions[] = {C::Function1, C::Function2, C::Function4};
    const C highs[] = {C::High1, C::High2, C::High4};
    const C lows[] = {C::Low1, C::Low2, C::Low4};
    for (int i = 0; i < 3; ++i) {
        const size_t k = size_t(i);
        inGrid->addWidget(new QLabel(kNames[i], in), 0, i);
        // Display only: the list shows targets and offers nothing to select.
        m_apTargets[k] = new QListWidget(in);
        m_apTargets[k]->setSelectionMode(QAbstractItemView::NoSelection);
        inGrid->addWidget(m_apTargets[k], 1, i);

        outGrid->addWidget(new QLabel(kNames[i], out), i, 0);
        m_apFunction[k] = new QComboBox(out);
        // Only codes with a non-empty name get an entry, and each entry carries its code as item
        // data, so a combo index need not equal a function code; ShowFields and TakeFields
        // therefore match by data.
        for (int code = 0; code < svx::io::kOutputFunctionsShown; ++code)
            if (const char* name = svx::io::OutputFunctionName(code); name && *name)
                m_apFunction[k]->addItem(QString::fromUtf8(name), code);
        outGrid->addWidget(m_apFunction[k], i, 1);
        m_apHigh[k] = new QRadioButton(QStringLiteral("aktiv high"), out);
        m_apLow[k] = new QRadioButton(QStringLiteral("aktiv low"), out);
        // Each pair gets its own exclusive group; all six radios share the parent `out`, and
        // without these groups Qt's auto-exclusivity would make them one set, allowing only one
        // checked radio over all three outputs.
        auto* pair = new QButtonGroup(this);
        pair->addButton(m_apHigh[k]);
        pair->addButton(m_apLow[k]);
        outGrid->addWidget(m_apHigh[k], i, 2);
        outGrid->addWidget(m_apLow[k], i, 3);

        Register(targets[i], m_apTargets[k]);
        Register(functions[i], m_apFunction[k]);
        Register(highs[i], m_apHigh[k]);
        Register(lows[i], m_apLow[k]);
    }
    QWidget* inLamps = LampRow(m_apIn, in);
    inGrid->addWidget(inLamps, 2, 0, 1, 3);
    QWidget* outLamps = LampRow(m_apOut, out);
    outGrid->addWidget(outLamps, 3, 0, 1, 4);
    // Each lamp row is registered as a whole, one id per row rather than per lamp.
    Register(C::StateIn, inLamps);
    Register(C::StateOut, outLamps);

    auto* top = new QVBoxLayout(this);
    top->addWidget(in);
    top->addWidget(out);
    top->addStretch();

    // The listener captures this; the destructor clears it again.
    m_local.SetStateListener([this] { ShowState(); });
    // At most one state request at a time: the next tick asks again only once this window
    // has handled the previous reply.
    m_pTimer = new QTimer(this);
    // PollState returning true means a request is out; StateDone is queued, so it runs from the
    // event loop after this handler returns, and only then can a later tick ask again.
    connect(m_pTimer, &QTimer::timeout, this, [this] {
        if (m_local.PollState())
            QMetaObject::invokeMethod(
                this, [this] { m_local.StateDone(); }, Qt::QueuedConnection);
    });
    // Monitoring starts before the first tick can fire, and Bind runs only once every control has
    // been registered.
    m_local.StartMonitoring();
    m_pTimer->start(CPageIO3Local::kStatePeriod_ms);
    Bind();
}

PageIO3LocalView::~PageIO3LocalView() {
    // Clears the listener set in the constructor, whose lambda points at this window.
    m_local.SetStateListener(nullptr);
}

void PageIO3LocalView::ShowFields() {
    const SLocalIo& io = m_local.Edited();
    for (int i = 0; i < 3; ++i) {
        const size_t k = size_t(i);
        // The list is rebuilt from scratch on every call, so stale targets never remain.
        m_apTargets[k]->clear();
        for (const std::string& name : io.terms.InputTargets(i))
            m_apTargets[k]->addItem(QString::fromStdString(name));
        const uint8_t b = io.anOutputs[k];
        // The low seven bits are the function code: b = 0x83 selects the entry whose data is 3. A
        // code with no entry makes findData return -1, which leaves the combo without a selection.
        m_apFunction[k]->setCurrentIndex(m_apFunction[k]->findData(int(b & 0x7F)));
        ((b & SLocalIo::kActiveLow) ? m_apLow[k] : m_apHigh[k])->setChecked(true);
    }
    // Lamps and enabling are refreshed with the fields, so the window never shows new settings
    // next to old states or enabling.
    ShowState();
    ApplyEnabling(CPageIO3Local::EnableTable(), m_local.Selector(), m_local.GetLevel());
}

bool PageIO3LocalView::TakeFields() {
    for (int i = 0; i < 3; ++i) {
        // currentData is invalid only when the combo has no selection.
        const QVariant code = m_apFunction[size_t(i)]->currentData();
        // A combo without a selection leaves the output without function.
        m_local.SetOutput(i, code.isValid() ? code.toInt() : svx::io::kOutputUnbenutzt,
                          m_apLow[size_t(i)]->isChecked());
    }
    // No field is checked here, so taking the fields never fails.
    return true;
}

void PageIO3LocalView::ShowState() {
    // Each row gets its whole state byte through lamp 0.
    m_apIn[0]->SetState(m_local.InputState());
    m_apOut[0]->SetState(m_local.OutputState());
}
