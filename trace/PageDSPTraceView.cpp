/*
 * Builds the DSP trace window: the plot, with the controller group, the Trigger and Lesen buttons,
 * the time readout and a progress bar to its right, and the channel grid below. Every control is
 * registered under its template id, so Edit, Check and the enabling table reach it by that id. A
 * channel field or box is taken into the page as soon as it is edited, and the plot is redrawn
 * only when that changed something. Controller fields are taken only through TakeFields, which the
 * page calls before Trigger and Read. ShowFields sets m_bShowing, which makes ChannelEdited return
 * at once, so the toggled signals that ShowFields itself causes are not taken back in as edits.
 */
#include "trace/PageDSPTraceView.h"

#include "trace/PageDSPTrace.h"
#include "trace/TracePlotWidget.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Label colours for the four channel names, in channel order.
constexpr const char* kChannelColours[kDspChannels] = {"#b0a000", "#00a000", "#e00000", "#00a0a0"};
// Controller fields in the order of the window, with their place in the values.
constexpr struct {
    EDspControl id;
    const char* label;
    EDspValue value;
} kRegler[] = {{EDspControl::KP, "KP:", kDspKP},
               {EDspControl::TN, "TN:", kDspTN},
               {EDspControl::Ud, "Ud:", kDspUd},
               {EDspControl::Ue, "Ue:", kDspUe}};

QLineEdit* NumberEdit(int width) {
    auto* edit = new QLineEdit;
    edit->setMaximumWidth(width);
    return edit;
}

} // namespace

PageDSPTraceView::PageDSPTraceView(CPageDSPTrace& page, QWidget* parent)
    : CPageSvxView(page, parent), m_dsp(page) {
    m_pPlot = new TracePlotWidget;

    auto* regler = new QGroupBox(QStringLiteral("Regler"));
    auto* reglerGrid = new QGridLayout(regler);
    // Each label is registered together with its edit field.
    for (int i = 0; i < int(std::size(kRegler)); ++i) {
        auto* label = new QLabel(QString::fromUtf8(kRegler[i].label));
        auto* edit = NumberEdit(80);
        reglerGrid->addWidget(label, i, 0);
        reglerGrid->addWidget(edit, i, 1);
        Register(kRegler[i].id, edit, {label});
    }

    auto* trigger = new QPushButton(QStringLiteral("Trigger"));
    auto* lesen = new QPushButton(QStringLiteral("Lesen"));
    Register(EDspControl::Trigger, trigger);
    Register(EDspControl::Lesen, lesen);
    auto* time = new QLineEdit;
    time->setReadOnly(true);
    time->setMaximumWidth(80);
    auto* timeLabel = new QLabel(QStringLiteral("Zeit:"));
    // The time field's label and unit are registered together with the field.
    auto* timeUnit = new QLabel(QStringLiteral("µs"));
    Register(EDspControl::ReadTime, time, {timeLabel, timeUnit});
    m_pProgress = new QProgressBar;
    m_pProgress->setTextVisible(false);
    m_pProgress->setMaximumWidth(120);
    // The progress bar starts hidden.
    m_pProgress->hide();

    // The channels: address, range, boxes, value under the mouse.
    auto* channels = new QGridLayout;
    // There are seven header columns: the channel name, address, min and max, two unlabelled
    // columns for the boxes, and the value under the mouse.
    const char* titles[] = {"", "Adresse", "Min", "Max", "", "", "Wert"};
    for (int col = 0; col < int(std::size(titles)); ++col)
        channels->addWidget(new QLabel(QString::fromUtf8(titles[col])), 0, col);
    for (int c = 0; c < kDspChannels; ++c) {
        const SDspChannelIds& ids = kDspChannelIds[c];
        auto* name = new QLabel(QStringLiteral("Kanal %1").arg(c + 1));
        name->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(kChannelColours[c]));
        auto* address = NumberEdit(60);
        // Four characters hold the four hex digits of an address.
        address->setMaxLength(4);
        auto* min = NumberEdit(70);
        auto* max = NumberEdit(70);
        auto* visible = new QCheckBox(QStringLiteral("sichtbar"));
        auto* sign = new QCheckBox(QStringLiteral("mit Vorzeichen"));
        auto* value = NumberEdit(70);
        value->setReadOnly(true);
        const int row = c + 1;
        channels->addWidget(name, row, 0);
        channels->addWidget(address, row, 1);
        channels->addWidget(min, row, 2);
        channels->addWidget(max, row, 3);
        channels->addWidget(visible, row, 4);
        channels->addWidget(sign, row, 5);
        channels->addWidget(value, row, 6);
        Register(ids.address, address, {name});
        Register(ids.min, min);
        Register(ids.max, max);
        Register(ids.visible, visible);
        Register(ids.sign, sign);
        Register(ids.readout, value);
        // Leaving any text field of a channel and toggling either of its boxes both call
        // ChannelEdited with that channel's index, which the lambda captures by value.
        for (QLineEdit* e : {address, min, max})
            connect(e, &QLineEdit::editingFinished, this, [this, c] { ChannelEdited(c); });
        for (QCheckBox* b : {visible, sign})
            connect(b, &QCheckBox::toggled, this, [this, c] { ChannelEdited(c); });
    }

    // Stretching the column past the last one keeps the grid packed to the left.
    channels->setColumnStretch(int(std::size(titles)), 1);

    auto* side = new QVBoxLayout;
    side->addWidget(regler);
    side->addWidget(trigger);
    side->addWidget(lesen);
    auto* timeRow = new QHBoxLayout;
    timeRow->addWidget(timeLabel);
    timeRow->addWidget(time);
    timeRow->addWidget(timeUnit);
    side->addLayout(timeRow);
    side->addWidget(m_pProgress);
    side->addStretch();
    auto* plotRow = new QHBoxLayout;
    plotRow->addWidget(m_pPlot, 1);
    plotRow->addLayout(side);
    auto* top = new QVBoxLayout(this);
    top->addLayout(plotRow, 1);
    top->addLayout(channels);

    // The return values are not used here. The page reports failed requests itself, and refusals
    // come through TakeFields.
    connect(trigger, &QPushButton::clicked, this, [this] { m_dsp.Trigger(); });
    connect(lesen, &QPushButton::clicked, this, [this] { m_dsp.Read(); });
    connect(m_pPlot, &TracePlotWidget::SampleHovered, this, [this](int k) { OnHover(k); });
    Bind();
    Redraw();
}

// After their text is set, the controller edits are marked unmodified. TakeFields then passes on
// only values the user typed afterwards, and every other value keeps what the page holds.
void PageDSPTraceView::ShowFields() {
    m_bShowing = true;
    const SDspRegler& r = m_dsp.Edited();
    for (const auto& e : kRegler) {
        Edit(int(e.id))->setText(QString::number(r.anValue[size_t(e.value)]));
        Edit(int(e.id))->setModified(false);
    }
    for (int c = 0; c < kDspChannels; ++c) {
        const SDspChannel& ch = m_dsp.Channel(c);
        const SDspChannelIds& ids = kDspChannelIds[c];
        Edit(ids.address)->setText(QString::fromStdString(CPageDSPTrace::AddressText(ch.nAddress)));
        Edit(ids.min)->setText(QString::number(ch.nShowMin));
        Edit(ids.max)->setText(QString::number(ch.nShowMax));
        Check(ids.visible)->setChecked(ch.bVisible);
        Check(ids.sign)->setChecked(ch.bSigned);
    }
    // Enabling follows the page's current level through the shared table.
    ApplyEnabling(CPageDSPTrace::EnableTable(), kAlwaysVisible, m_dsp.GetLevel());
    m_bShowing = false;
}

// On success the address field is rewritten from the page. Typed "1a2f" comes back as "1A2F", and
// text that does not parse shows the previous address again.
bool PageDSPTraceView::TakeChannel(int c, bool& changed) {
    const SDspChannelIds& ids = kDspChannelIds[c];
    SDspChannelInput in;
    in.strAddress = Edit(ids.address)->text().toStdString();
    in.strMin = Edit(ids.min)->text().toStdString();
    in.strMax = Edit(ids.max)->text().toStdString();
    in.bVisible = Check(ids.visible)->isChecked();
    in.bSigned = Check(ids.sign)->isChecked();
    std::string refusal;
    int refusedId = 0;
    if (!m_dsp.TakeChannel(c, in, changed, refusal, refusedId)) {
        Refuse(refusedId, refusal);
        return false;
    }
    // The address as the drive is given it: four digits, upper case.
    Edit(ids.address)
        ->setText(QString::fromStdString(CPageDSPTrace::AddressText(m_dsp.Channel(c).nAddress)));
    return true;
}

// The plot is redrawn only when the channel was taken and something in it actually changed.
void PageDSPTraceView::ChannelEdited(int c) {
    if (m_bShowing) return;
    bool changed = false;
    if (TakeChannel(c, changed) && changed) Redraw();
}

// Only edits the user modified are passed on. A refusal is marked on the field whose value slot
// matches `refused`. The channels are then taken in order, stopping at the first refusal.
bool PageDSPTraceView::TakeFields() {
    SDspReglerInput in;
    for (const auto& e : kRegler)
        if (QLineEdit* edit = Edit(int(e.id)); edit->isModified())
            in.astrValue[size_t(e.value)] = edit->text().toStdString();
    EDspValue refused = kDspKP;
    std::string refusal;
    if (!m_dsp.TakeRegler(in, refused, refusal)) {
        for (const auto& e : kRegler)
            if (e.value == refused) Refuse(e.id, refusal);
        return false;
    }
    for (int c = 0; c < kDspChannels; ++c) {
        bool changed = false;
        if (!TakeChannel(c, changed)) return false;
    }
    return true;
}

void PageDSPTraceView::ShowProgress(int done, int total) {
    ShowReadProgress(m_pProgress, done, total);
}

void PageDSPTraceView::Redraw() {
    m_pPlot->SetScene(m_dsp.BuildScene());
}

// A negative sample is ignored, and the readouts keep their last texts.
void PageDSPTraceView::OnHover(int sample) {
    if (sample < 0) return;
    const auto texts = m_dsp.ReadOut(sample);
    Edit(int(EDspControl::ReadTime))->setText(QString::fromStdString(texts[0]));
    for (int c = 0; c < kDspChannels; ++c)
        Edit(kDspChannelIds[c].readout)->setText(QString::fromStdString(texts[size_t(c + 1)]));
}
