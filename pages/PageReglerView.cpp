/*
 * Builds the Regler page's Qt window and moves values between it and CPageRegler. The constructor
 * lays out the speed controller, the position controller, the signal box and the limits grid, and
 * registers every widget under its EReglerControl id. ShowFields fills the edits, unit labels and
 * combos from the edited set through the page's unit conversion. TakeFields gathers only what the
 * user changed into an SReglerControls for CPageRegler::TakeControls. Enable applies the page's
 * enable table with its Selector() and level, and runs at the end of every ShowFields.
 */
#include "pages/PageReglerView.h"

#include "pages/PageRegler.h"
#include "pages/Umrechnung.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace {

using C = EReglerControl;

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// A unit of revolutions has no text of its own: "/min" reads "1/min".
QString UnitText(const std::string& unit) {
    // Empty units stay empty, "/min" becomes "1/min", and any other unit such as "mm" is shown
    // unchanged.
    return Text(!unit.empty() && unit.front() == '/' ? "1" + unit : unit);
}

// Items follow the order of kReaktionNamen, so a combo index equals the reaction number the set
// stores and TakeControls range-checks.
QComboBox* ReaktionCombo() {
    auto* combo = new QComboBox;
    for (const char* name : kReaktionNamen)
        combo->addItem(QString::fromUtf8(name));
    return combo;
}

// One row of a grid: label, edit, unit.
struct SRow {
    EReglerControl id;
    const char* label;
    const char* unit; // nullptr: the unit follows the conversion
};

} // namespace

PageReglerView::PageReglerView(CPageRegler& page, QWidget* parent)
    : CPageSvxView(page, parent), m_regler(page) {
    // Appends each row below the grid's current rows, records the edit's id in m_edits and its
    // unit label in m_units, and passes the label and unit to Register together with the edit.
    const auto addRows = [this](QGridLayout* grid, std::initializer_list<SRow> rows) {
        for (const SRow& r : rows) {
            const int line = grid->rowCount();
            auto* label = new QLabel(QString::fromUtf8(r.label));
            auto* edit = new QLineEdit;
            edit->setMaximumWidth(110);
            // Rows with a null unit get an empty label here; ShowFields sets their text from the
            // conversion, while rows given "" keep it empty.
            auto* unit = new QLabel(r.unit ? QString::fromUtf8(r.unit) : QString());
            m_units[r.id] = unit;
            m_edits.push_back(r.id);
            grid->addWidget(label, line, 0);
            grid->addWidget(edit, line, 1);
            grid->addWidget(unit, line, 2);
            Register(r.id, edit, {label, unit});
        }
    };

    auto* drehzahl = new QGroupBox(QStringLiteral("Drehzahlregler"));
    auto* drehzahlGrid = new QGridLayout(drehzahl);
    addRows(drehzahlGrid,
            {{C::KP, "KP:", ""}, {C::TN, "TN:", "µs"}, {C::TV, "TV:", "µs"}, {C::TA, "TA:", "µs"}});

    auto* lage = new QGroupBox(QStringLiteral("Lageregler"));
    auto* lageGrid = new QGridLayout(lage);
    addRows(lageGrid, {{C::KL, "KL:", ""}});

    m_pSignal = new QComboBox;
    m_pSignal->setEditable(true);
    // A typed code is not added as an entry, so findText in TakeFields fails for it and
    // TakeControls parses the text instead.
    m_pSignal->setInsertPolicy(QComboBox::NoInsert);

    // One grid, so the extended rows line up with the others when they are shown.
    auto* limits = new QGridLayout;
    addRows(limits, {{C::MaxDrehzahl, "max. Geschwindigkeit", nullptr},
                     {C::MaxMoment, "max. Moment", nullptr},
                     {C::PosFenster, "Positionierfenster:", nullptr},
                     {C::SchleppFenster, "Schleppfehlerfenster:", nullptr},
                     {C::Endzeit, "Lageregelungsendezeit:", "ms"},
                     {C::RampePositiv, "max. positive Rampe:", nullptr},
                     {C::RampeNegativ, "max. negative Rampe:", nullptr},
                     {C::RampeStopp, "Schnellstopp Rampe:", nullptr}});
    m_pStoppOption = ReaktionCombo();
    m_pStromlos = new QCheckBox(QStringLiteral("Stromlos im Stillstand"));
    m_pStoerung = ReaktionCombo();
    auto* stoppLabel = new QLabel(QStringLiteral("Schnellstopp Option:"));
    auto* stoerungLabel = new QLabel(QStringLiteral("Störungs Reaktion:"));
    // The quick-stop option, the Stromlos checkbox spanning columns 1 and 2, and the fault
    // reaction continue the limits grid below the rows addRows placed.
    const int line = limits->rowCount();
    limits->addWidget(stoppLabel, line, 0);
    limits->addWidget(m_pStoppOption, line, 1);
    limits->addWidget(m_pStromlos, line + 1, 1, 1, 2);
    limits->addWidget(stoerungLabel, line + 2, 0);
    limits->addWidget(m_pStoerung, line + 2, 1);

    auto* left = new QVBoxLayout;
    left->addWidget(drehzahl);
    left->addWidget(lage);
    left->addWidget(m_pSignal);
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->addLayout(limits);
    right->addStretch();
    // Passing this makes top the window's layout, so the widgets in the nested layouts are
    // reparented to the window, which then owns them.
    auto* top = new QHBoxLayout(this);
    top->addLayout(left);
    top->addSpacing(16);
    top->addLayout(right);
    top->addStretch();

    Register(C::LageGroup, lage);
    Register(C::Signal, m_pSignal);
    Register(C::StoppOption, m_pStoppOption, {stoppLabel});
    Register(C::Stromlos, m_pStromlos);
    Register(C::Stoerung, m_pStoerung, {stoerungLabel});
    // Bind runs only after the last Register, once every control id is known.
    Bind();
}

QLineEdit* PageReglerView::Edit(EReglerControl id) const {
    return Control<QLineEdit>(id);
}

// Null for ids that addRows never built, such as the combos and the checkbox.
QLabel* PageReglerView::UnitLabel(EReglerControl id) const {
    auto it = m_units.find(id);
    return it == m_units.end() ? nullptr : it->second;
}

// Shows the edited set, not the active one, so changes not yet saved stay visible.
void PageReglerView::ShowFields() {
    const SReglerSet& s = m_regler.Edited();
    CUmrechnung fallback;
    const CUmrechnung& u = m_regler.Umrechnung() ? *m_regler.Umrechnung() : fallback;
    const struct {
        EReglerControl id;
        std::string text;
    } edits[] = {
        {C::KP, KpText(s[kReglerKP])},
        {C::TN, std::to_string(s[kReglerTn])},
        {C::TV, std::to_string(s[kReglerTv])},
        {C::TA, std::to_string(s[kReglerTa])},
        {C::KL, KlText(s[kReglerKL])},
        {C::MaxDrehzahl, u.SpeedText(s[kReglerMaxDrehzahl])},
        {C::MaxMoment, u.TorqueText(s[kReglerMaxMoment])},
        {C::PosFenster, u.PositionText(s[kReglerPosFenster])},
        {C::SchleppFenster, u.PositionText(s[kReglerSchleppFenster])},
        {C::Endzeit, std::to_string(s[kReglerEndzeit])},
        // Ramps are unsigned in the drive.
        {C::RampePositiv, u.SpeedText(uint32_t(s[kReglerRampePositiv]))},
        {C::RampeNegativ, u.SpeedText(uint32_t(s[kReglerRampeNegativ]))},
        {C::RampeStopp, u.SpeedText(uint32_t(s[kReglerRampeStopp]))},
    };
    // QLineEdit::setText clears the modified flag, which TakeFields relies on to skip edits the
    // user has not touched since.
    for (const auto& e : edits)
        Edit(e.id)->setText(Text(e.text));

    const struct {
        EReglerControl id;
        std::string unit;
    } units[] = {
        {C::MaxDrehzahl, u.SpeedUnit()},         {C::MaxMoment, u.TorqueUnit()},
        {C::PosFenster, u.PositionUnit()},       {C::SchleppFenster, u.PositionUnit()},
        {C::RampePositiv, u.AccelerationUnit()}, {C::RampeNegativ, u.AccelerationUnit()},
        {C::RampeStopp, u.AccelerationUnit()},
    };
    // Every id in this table got its label from addRows, so the lookup always finds one.
    for (const auto& e : units)
        m_units[e.id]->setText(UnitText(e.unit));

    const SStoppOption stopp = ShowStoppOption(s[kReglerStoppOption]);
    // An option index past the combo's items shows no selection instead of a wrong entry.
    m_pStoppOption->setCurrentIndex(stopp.nIndex < m_pStoppOption->count() ? stopp.nIndex : -1);
    m_pStromlos->setChecked(stopp.bStromlos);
    const int stoerung = s[kReglerStoerung];
    m_pStoerung->setCurrentIndex(stoerung >= 0 && stoerung < m_pStoerung->count() ? stoerung : -1);
    ShowSignals();
    Enable();
}

void PageReglerView::ShowSignals() {
    // One entry per code the drive offers, named as far as names go; the one chosen is
    // selected, or shown as its code when it is none of them.
    const std::vector<uint16_t>& codes = m_regler.SignalCodes();
    m_pSignal->clear();
    // Entries are named by position from kSignalNamen; past its end the code is shown as four
    // uppercase hex digits, so 42 becomes "002A".
    for (size_t i = 0; i < codes.size(); ++i)
        m_pSignal->addItem(i < kSignalNamen.size()
                               ? QString::fromUtf8(kSignalNamen[i])
                               : QStringLiteral("%1").arg(codes[i], 4, 16, QChar('0')).toUpper());
    const uint16_t selected = m_regler.SignalSelected();
    const auto it = std::find(codes.begin(), codes.end(), selected);
    if (it != codes.end()) {
        m_pSignal->setCurrentIndex(int(it - codes.begin()));
    } else {
        // With no entries the box is left blank instead of showing the code.
        m_pSignal->setCurrentIndex(-1);
        if (!codes.empty())
            m_pSignal->setEditText(QStringLiteral("%1").arg(selected, 4, 16, QChar('0')).toUpper());
    }
}

bool PageReglerView::TakeFields() {
    SReglerControls c;
    // Edits are read back only when the user typed into them since the last refresh, so a
    // shown, rounded value never replaces the exact one.
    for (EReglerControl id : m_edits)
        if (QLineEdit* edit = Edit(id); edit && edit->isModified())
            c.edits[id] = edit->text().toStdString();
    // An empty selection gives -1, and TakeControls keeps the old fault reaction for it.
    c.nStoppOption = m_pStoppOption->currentIndex();
    c.bStromlos = m_pStromlos->isChecked();
    c.nStoerung = m_pStoerung->currentIndex();
    // With no entries nSignal stays unset, and TakeControls keeps the current selection.
    if (m_pSignal->count() > 0) {
        // A text typed over an entry is no longer that entry.
        c.strSignal = m_pSignal->currentText().toStdString();
        c.nSignal = m_pSignal->findText(m_pSignal->currentText(), Qt::MatchExactly);
    }
    SReglerRefusal refusal;
    // On refusal nothing in the page has changed; Refuse gets the first control that failed and
    // the text TakeControls left in the refusal.
    if (!m_regler.TakeControls(c, refusal)) {
        Refuse(refusal.eControl, refusal.strText);
        return false;
    }
    return true;
}

void PageReglerView::Enable() {
    ApplyEnabling(CPageRegler::EnableTable(), m_regler.Selector(), m_regler.GetLevel());
}
