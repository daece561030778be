/*
 * Builds the System page's controls and moves values between them and CPageSystem's edited
 * settings. ShowFields writes the edited settings into the controls and formats the three
 * positions through the page's conversion. TakeFields reads every control back into an
 * SSystemControls and lets TakeControls accept or refuse it. When the user changes a unit,
 * TakeFields then ShowFields runs, so the positions reappear in the new units. m_bShowing marks a
 * refresh in progress: while it is set, signals raised by the view's own setters must not start
 * Enable or another take.
 */
#include "pages/PageSystemView.h"

#include "drivelink/RefusalView.h"
#include "pages/PageSystem.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Items are added in array order, so a combo's index is the index into its name list, the same
// number the settings store and currentIndex() hands back; in the Einheit combo, for example,
// index 4 is "Increment".
template <size_t N> QComboBox* MakeCombo(const std::array<const char*, N>& names) {
    auto* combo = new QComboBox;
    for (const char* name : names)
        combo->addItem(QString::fromUtf8(name));
    return combo;
}

} // namespace

// Runs in a fixed order: widgets, button groups, layout, signal connections, registration of every
// control id, and Bind last, once every control exists and is registered.
PageSystemView::PageSystemView(CPageSystem& page, QWidget* parent)
    : CPageSvxView(page, parent), m_system(page) {
    m_pOhne = new QRadioButton(QStringLiteral("ohne"));
    m_pMit = new QRadioButton(QStringLiteral("mit"));
    m_pModulo = new QCheckBox(QStringLiteral("Rundachse/Modulo"));
    m_pRechts = new QRadioButton(QStringLiteral("rechts"));
    m_pLinks = new QRadioButton(QStringLiteral("links"));
    m_pEinheit = MakeCombo(kEinheitNamen);
    m_pZeit = MakeCombo(kZeitbasisNamen);
    m_pEndLinks = new QLineEdit;
    m_pEndRechts = new QLineEdit;
    m_pOffset = new QLineEdit;
    m_pAnwenderMenge = new QLineEdit;
    m_pAnwenderEinheit = MakeCombo(kAnwenderEinheitNamen);
    m_pAntriebMenge = new QLineEdit;
    m_pAntriebEinheit = MakeCombo(kAntriebEinheitNamen);
    for (QLabel*& unit : m_apUnit)
        unit = new QLabel;

    // Radios of one question exclude each other only within their own group.
    auto* endGroup = new QButtonGroup(this);
    endGroup->addButton(m_pOhne);
    endGroup->addButton(m_pMit);
    auto* dirGroup = new QButtonGroup(this);
    dirGroup->addButton(m_pRechts);
    dirGroup->addButton(m_pLinks);

    auto* endBox = new QGroupBox(QStringLiteral("Software Endschalter"));
    auto* endGrid = new QGridLayout(endBox);
    endGrid->addWidget(m_pOhne, 0, 0);
    endGrid->addWidget(m_pMit, 0, 1);
    endGrid->addWidget(new QLabel(QStringLiteral("links")), 1, 0);
    endGrid->addWidget(m_pEndLinks, 1, 1);
    endGrid->addWidget(m_apUnit[0], 1, 2);
    endGrid->addWidget(new QLabel(QStringLiteral("rechts")), 2, 0);
    endGrid->addWidget(m_pEndRechts, 2, 1);
    endGrid->addWidget(m_apUnit[1], 2, 2);
    endGrid->addWidget(m_pModulo, 3, 0, 1, 3);

    auto* dirBox = new QGroupBox(QStringLiteral("Richtung positiv"));
    auto* dirRow = new QHBoxLayout(dirBox);
    dirRow->addWidget(m_pRechts);
    dirRow->addWidget(m_pLinks);

    auto* offsetRow = new QHBoxLayout;
    offsetRow->addWidget(new QLabel(QStringLiteral("Referenz Offset:")));
    offsetRow->addWidget(m_pOffset);
    offsetRow->addWidget(m_apUnit[2]);

    auto* unitBox = new QGroupBox(QStringLiteral("Einheit"));
    auto* unitGrid = new QGridLayout(unitBox);
    unitGrid->addWidget(new QLabel(QStringLiteral("Position")), 0, 0);
    unitGrid->addWidget(m_pEinheit, 0, 1);
    unitGrid->addWidget(new QLabel(QStringLiteral("Zeit")), 1, 0);
    unitGrid->addWidget(m_pZeit, 1, 1);

    auto* convBox = new QGroupBox(QStringLiteral("Umrechnung"));
    auto* convRow = new QHBoxLayout(convBox);
    convRow->addWidget(m_pAnwenderMenge);
    convRow->addWidget(m_pAnwenderEinheit);
    convRow->addWidget(new QLabel(QStringLiteral("/")));
    convRow->addWidget(m_pAntriebMenge);
    convRow->addWidget(m_pAntriebEinheit);
    // With five characters, the largest quantity the user can type is 99999.
    for (QLineEdit* edit : {m_pAnwenderMenge, m_pAntriebMenge}) {
        edit->setMaxLength(5);
        edit->setMaximumWidth(70);
    }

    auto* top = new QVBoxLayout(this);
    top->addWidget(endBox);
    top->addWidget(dirBox);
    top->addLayout(offsetRow);
    top->addWidget(unitBox);
    top->addWidget(convBox);
    top->addStretch();

    // setChecked in ShowFields also emits toggled. The guard skips that call, and ShowFields runs
    // Enable once at its end.
    connect(m_pModulo, &QCheckBox::toggled, this, [this] {
        if (!m_bShowing) Enable();
    });
    // activated is emitted only by a user's choice, not by setCurrentIndex, so ShowFields and
    // TakeFields setting the combos cannot start another round.
    for (QComboBox* combo : {m_pEinheit, m_pZeit, m_pAnwenderEinheit, m_pAntriebEinheit})
        connect(combo, &QComboBox::activated, this, [this] { OnUnitsChanged(); });
    for (QLineEdit* edit : {m_pAnwenderMenge, m_pAntriebMenge})
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
            // The edit also finishes when it loses the focus to the refusal of its own text.
            if (edit->isModified() && !svx::RefusalShown()) OnUnitsChanged();
        });

    // Each id a refusal from TakeControls can name, and each id Enable locks, needs its widget
    // registered here so that Refuse and Control<QWidget>(id) can reach it.
    const std::pair<ESystemControl, QWidget*> controls[] = {
        {ESystemControl::AntriebMenge, m_pAntriebMenge},
        {ESystemControl::AnwenderMenge, m_pAnwenderMenge},
        {ESystemControl::Links, m_pEndLinks},
        {ESystemControl::Rechts, m_pEndRechts},
        {ESystemControl::Offset, m_pOffset},
        {ESystemControl::Ohne, m_pOhne},
        {ESystemControl::Mit, m_pMit},
        {ESystemControl::Modulo, m_pModulo},
        {ESystemControl::RichtungRechts, m_pRechts},
        {ESystemControl::RichtungLinks, m_pLinks},
        {ESystemControl::Einheit, m_pEinheit},
        {ESystemControl::Zeit, m_pZeit},
        {ESystemControl::AnwenderEinheit, m_pAnwenderEinheit},
        {ESystemControl::AntriebEinheit, m_pAntriebEinheit},
    };
    for (const auto& [id, widget] : controls)
        Register(id, widget);
    Bind();
}

void PageSystemView::ShowFields() {
    m_bShowing = true;
    const SSystemSettings& s = m_system.Edited();
    const CUmrechnung& u = m_system.Umrechnung();
    (s[kAchse] & 1 ? m_pOhne : m_pMit)->setChecked(true);
    m_pModulo->setChecked(s[kAchse] & 2);
    (s[kRichtung] == 1 ? m_pRechts : m_pLinks)->setChecked(true);
    m_pEinheit->setCurrentIndex(s[kEinheit]);
    m_pZeit->setCurrentIndex(s[kZeitbasis]);
    // The positions appear rounded to the conversion's digits. setText also clears each edit's
    // modified flag, and TakeFields relies on that flag.
    m_pEndLinks->setText(QString::fromStdString(u.PositionText(s[kEndschalterLinks])));
    m_pEndRechts->setText(QString::fromStdString(u.PositionText(s[kEndschalterRechts])));
    m_pOffset->setText(QString::fromStdString(u.PositionText(s[kReferenzOffset])));
    // The quantities are shown as plain integers, not through the conversion.
    m_pAnwenderMenge->setText(QString::number(s[kAnwenderMenge]));
    m_pAnwenderEinheit->setCurrentIndex(s[kAnwenderEinheit]);
    m_pAntriebMenge->setText(QString::number(s[kAntriebMenge]));
    m_pAntriebEinheit->setCurrentIndex(s[kAntriebEinheit]);
    for (QLabel* unit : m_apUnit)
        unit->setText(QString::fromStdString(u.PositionUnit()));
    m_bShowing = false;
    Enable();
}

// Returns false and leaves the edited settings as they were when TakeControls refuses; the refusal
// is then shown at the control it names.
bool PageSystemView::TakeFields() {
    SSystemControls c;
    c.bOhne = m_pOhne->isChecked();
    c.bModulo = m_pModulo->isChecked();
    c.bRechts = m_pRechts->isChecked();
    c.nEinheit = m_pEinheit->currentIndex();
    c.nZeitbasis = m_pZeit->currentIndex();
    c.strAntriebMenge = m_pAntriebMenge->text().toStdString();
    c.nAntriebEinheit = m_pAntriebEinheit->currentIndex();
    c.strAnwenderMenge = m_pAnwenderMenge->text().toStdString();
    c.nAnwenderEinheit = m_pAnwenderEinheit->currentIndex();
    // Positions are read back only when the user typed into them since the last refresh,
    // so a shown, rounded value never replaces the exact one.
    if (m_pEndLinks->isModified()) c.strLinks = m_pEndLinks->text().toStdString();
    if (m_pEndRechts->isModified()) c.strRechts = m_pEndRechts->text().toStdString();
    if (m_pOffset->isModified()) c.strOffset = m_pOffset->text().toStdString();
    SSystemRefusal refusal;
    // On a refusal the controls keep the user's input, so the text in question stays there to be
    // corrected.
    if (!m_system.TakeControls(c, refusal)) {
        Refuse(refusal.eControl, refusal.strText);
        return false;
    }
    // The display unit may have been replaced by the rule.
    if (m_pEinheit->currentIndex() != m_system.Edited()[kEinheit])
        m_pEinheit->setCurrentIndex(m_system.Edited()[kEinheit]);
    return true;
}

void PageSystemView::OnUnitsChanged() {
    // Ignored during a refresh. If the take is refused, no refresh follows, so the positions keep
    // their old units until the input is accepted.
    if (m_bShowing) return;
    if (TakeFields()) ShowFields();
}

void PageSystemView::Enable() {
    // The level table is applied first, so that the modulo lock below overrides whatever the table
    // enabled.
    ApplyEnabling(CPageSystem::EnableTable(), kAlwaysVisible, m_system.GetLevel());
    // A modulo axis has no "mit" and keeps its units; the box as ticked now decides.
    if (m_pModulo->isChecked())
        for (ESystemControl id :
             {ESystemControl::Mit, ESystemControl::AnwenderEinheit, ESystemControl::AntriebEinheit})
            Control<QWidget>(id)->setEnabled(false);
}
