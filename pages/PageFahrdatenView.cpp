/*
 * Builds the Qt widgets of the motion records page, registers each under its EFahrdatenControl id
 * and routes their signals to CPageFahrdaten. ShowFields fills every widget from Controls() and
 * binds the sliders to the edit buffer. TakeFields gathers the widgets into SFahrdatenControls,
 * hands them to TakeControls and shows a refusal at the named control. The modified flags of the
 * position and ramp edits mark typed input: they are cleared after each show and each successful
 * read, and only set ones are read back. m_bShowing keeps OnMode idle while ShowFields fills the
 * widgets.
 */
#include "pages/PageFahrdatenView.h"

#include "app/ControlsWidget.h"
#include "drivelink/RefusalView.h"
#include "pages/PageFahrdaten.h"
#include "pages/Umrechnung.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using C = EFahrdatenControl;

// The mode radios in dialog order, with their controls.
struct SModeSpec {
    C control;
    const char* caption;
};
// The entry at index i is the radio with button id i, which is also the mode value stored in the
// record, so the order must follow the mode numbers.
constexpr SModeSpec kModes[kArtCount] = {
    {C::Schleppfehler, "Schleppfehler"},
    {C::Geschwindigkeit, "Geschwindigkeit"},
    {C::Moment, "Moment"},
    {C::Absolut, "absolute Position"},
    {C::Relativ, "relative Position"},
    {C::Modulo, "modulo Position"},
    {C::Tippen, "Tippen"},
};

QLineEdit* NumberEdit(int width) {
    auto* edit = new QLineEdit;
    edit->setMaximumWidth(width);
    return edit;
}

QComboBox* RampCombo() {
    auto* combo = new QComboBox;
    combo->addItem(QStringLiteral("linear"));
    // The item index is the combo value of the ramp fields: 0 is stored as 0 and 1 as 2.
    combo->addItem(QStringLiteral("sin quadrat"));
    return combo;
}

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

PageFahrdatenView::PageFahrdatenView(CPageFahrdaten& page, QWidget* parent)
    : CPageSvxView(page, parent), m_fahr(page) {
    // --- "aktueller Fahrdatensatz" with the commands ---
    m_pNummer = NumberEdit(48);
    // OnNummerText clamps whatever is typed to 0..99.
    m_pNummer->setMaxLength(3);
    m_pUp = new QToolButton;
    m_pUp->setArrowType(Qt::UpArrow);
    m_pDown = new QToolButton;
    m_pDown->setArrowType(Qt::DownArrow);
    m_pStart = new QPushButton(QStringLiteral("Start"));
    m_pStop = new QPushButton(QStringLiteral("Stop"));
    m_pEinzelschritt = new QCheckBox(QStringLiteral("Einzelschritt:"));
    // Right-to-left places the caption before the box.
    m_pEinzelschritt->setLayoutDirection(Qt::RightToLeft);
    auto* recordBox = new QGroupBox(QStringLiteral("aktueller Fahrdatensatz"));
    auto* recordRow = new QHBoxLayout(recordBox);
    auto* spin = new QVBoxLayout;
    spin->setSpacing(0);
    spin->addWidget(m_pUp);
    spin->addWidget(m_pDown);
    recordRow->addWidget(m_pNummer);
    recordRow->addLayout(spin);
    recordRow->addSpacing(16);
    recordRow->addWidget(m_pStart);
    recordRow->addWidget(m_pStop);
    recordRow->addSpacing(16);
    recordRow->addWidget(m_pEinzelschritt);
    recordRow->addStretch();

    // --- mode, direction, brake ---
    m_pModes = new QButtonGroup(this);
    auto* modeBox = new QGroupBox(QStringLiteral("Reglerart"));
    auto* modeGrid = new QGridLayout(modeBox);
    // The times on the left, the positions on the right.
    for (int art = 0, times = 0, positions = 0; art < kArtCount; ++art) {
        auto* radio = new QRadioButton(QString::fromUtf8(kModes[art].caption));
        m_pModes->addButton(radio, art);
        if (IsPositionMode(art))
            modeGrid->addWidget(radio, positions++, 1);
        else
            modeGrid->addWidget(radio, times++, 0);
    }
    // Row 4 takes the spare height, keeping the radios packed at the top.
    modeGrid->setRowStretch(4, 1);
    m_pRichtung = new QButtonGroup(this);
    auto* positiv = new QRadioButton(QStringLiteral("Positiv"));
    auto* negativ = new QRadioButton(QStringLiteral("Negativ"));
    // The ids are the stored direction values: 0 positive, 1 negative.
    m_pRichtung->addButton(positiv, 0);
    m_pRichtung->addButton(negativ, 1);
    m_pBremse = new QCheckBox(QStringLiteral("Bremse"));
    auto* dirBox = new QGroupBox(QStringLiteral("Richtung"));
    auto* dirColumn = new QVBoxLayout(dirBox);
    dirColumn->addWidget(positiv);
    dirColumn->addWidget(negativ);
    dirColumn->addSpacing(8);
    dirColumn->addWidget(m_pBremse);
    dirColumn->addStretch();
    auto* modeRow = new QHBoxLayout;
    modeRow->addWidget(modeBox, 3);
    modeRow->addWidget(dirBox, 1);

    // --- values ---
    m_pPositionLabel = new QLabel;
    m_pPosition = NumberEdit(120);
    m_pIstposition = new QPushButton(QStringLiteral("Istposition übernehmen"));
    m_pDrehzahlName = new QLabel;
    m_pMomentName = new QLabel;
    m_pDrehzahlQuelle = new QComboBox;
    m_pMomentQuelle = new QComboBox;
    m_pDrehzahlSlider = new CSvxSliderCtrl;
    m_pMomentSlider = new CSvxSliderCtrl;
    for (CSvxSliderCtrl* slider : {m_pDrehzahlSlider, m_pMomentSlider}) {
        slider->setTickPosition(QSlider::TicksBelow);
        slider->setMinimumWidth(180);
    }
    m_pDrehzahl = NumberEdit(90);
    m_pMoment = NumberEdit(90);
    m_pDrehzahlUnit = new QLabel;
    m_pMomentUnit = new QLabel;
    m_pBeschleunigung = NumberEdit(90);
    m_pVerzoegerung = NumberEdit(90);
    m_pBeschleunigungUnit = new QLabel;
    m_pVerzoegerungUnit = new QLabel;
    m_pBRampe = RampCombo();
    m_pVRampe = RampCombo();
    m_pWartezeit = NumberEdit(90);
    m_pFolgesatz = NumberEdit(48);
    auto* wartezeitLabel = new QLabel(QStringLiteral("Wartezeit:"));
    auto* wartezeitUnit = new QLabel(QStringLiteral("ms"));
    auto* folgesatzLabel = new QLabel(QStringLiteral("Folgesatz:"));
    auto* bLabel = new QLabel(QStringLiteral("Beschleunigung:"));
    auto* vLabel = new QLabel(QStringLiteral("Verzögerung:"));
    auto* bRampeLabel = new QLabel(QStringLiteral("Beschleunigungsrampe:"));
    auto* vRampeLabel = new QLabel(QStringLiteral("Verzögerungsrampe:"));

    auto* valueBox = new QGroupBox(QStringLiteral("Sollwerte"));
    auto* grid = new QGridLayout(valueBox);
    grid->addWidget(m_pPositionLabel, 0, 0);
    grid->addWidget(m_pPosition, 0, 3);
    grid->addWidget(m_pIstposition, 0, 4, 1, 3);
    grid->addWidget(m_pDrehzahlName, 1, 0);
    grid->addWidget(m_pDrehzahlQuelle, 1, 1);
    grid->addWidget(m_pDrehzahlSlider, 1, 2);
    grid->addWidget(m_pDrehzahl, 1, 3);
    grid->addWidget(m_pDrehzahlUnit, 1, 4);
    grid->addWidget(m_pMomentName, 2, 0);
    grid->addWidget(m_pMomentQuelle, 2, 1);
    grid->addWidget(m_pMomentSlider, 2, 2);
    grid->addWidget(m_pMoment, 2, 3);
    grid->addWidget(m_pMomentUnit, 2, 4);
    grid->addWidget(bLabel, 3, 0, 1, 3, Qt::AlignRight);
    grid->addWidget(m_pBeschleunigung, 3, 3);
    grid->addWidget(m_pBeschleunigungUnit, 3, 4);
    grid->addWidget(bRampeLabel, 3, 5);
    grid->addWidget(m_pBRampe, 3, 6);
    grid->addWidget(vLabel, 4, 0, 1, 3, Qt::AlignRight);
    grid->addWidget(m_pVerzoegerung, 4, 3);
    grid->addWidget(m_pVerzoegerungUnit, 4, 4);
    grid->addWidget(vRampeLabel, 4, 5);
    grid->addWidget(m_pVRampe, 4, 6);
    grid->addWidget(wartezeitLabel, 5, 0, 1, 3, Qt::AlignRight);
    grid->addWidget(m_pWartezeit, 5, 3);
    grid->addWidget(wartezeitUnit, 5, 4);
    grid->addWidget(folgesatzLabel, 6, 0, 1, 3, Qt::AlignRight);
    grid->addWidget(m_pFolgesatz, 6, 3);
    grid->setColumnStretch(2, 1);

    auto* top = new QVBoxLayout(this);
    top->addWidget(recordBox);
    top->addLayout(modeRow);
    top->addWidget(valueBox);
    top->addStretch();

    // --- handlers ---
    connect(m_pNummer, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_fahr.OnNummerText(text.toStdString()); });
    connect(m_pUp, &QToolButton::clicked, this, [this] { m_fahr.Step(+1); });
    connect(m_pDown, &QToolButton::clicked, this, [this] { m_fahr.Step(-1); });
    connect(m_pStart, &QPushButton::clicked, this, [this] { m_fahr.OnStart(); });
    connect(m_pStop, &QPushButton::clicked, this, [this] { m_fahr.OnStop(); });
    connect(m_pEinzelschritt, &QCheckBox::clicked, this,
            [this](bool on) { m_fahr.OnEinzelschritt(on); });
    connect(m_pIstposition, &QPushButton::clicked, this, [this] { m_fahr.OnIstposition(); });
    connect(m_pModes, &QButtonGroup::idClicked, this, [this](int art) { OnMode(art); });
    // Speed and torque move their slider with each keystroke; the ramps are checked only when
    // editing finishes.
    connect(m_pDrehzahl, &QLineEdit::textEdited, this, [this] { OnValueTyped(true); });
    connect(m_pMoment, &QLineEdit::textEdited, this, [this] { OnValueTyped(false); });
    connect(m_pBeschleunigung, &QLineEdit::editingFinished, this,
            [this] { OnRampFinished(m_pBeschleunigung, kFdBeschleunigung); });
    connect(m_pVerzoegerung, &QLineEdit::editingFinished, this,
            [this] { OnRampFinished(m_pVerzoegerung, kFdVerzoegerung); });

    // Refuse and ApplyEnabling address widgets by these ids.
    const std::pair<C, QWidget*> controls[] = {
        {C::Nummer, m_pNummer},
        {C::Start, m_pStart},
        {C::Stop, m_pStop},
        {C::Einzelschritt, m_pEinzelschritt},
        {C::Istposition, m_pIstposition},
        {C::Position, m_pPosition},
        {C::Folgesatz, m_pFolgesatz},
        {C::Wartezeit, m_pWartezeit},
        {C::Positiv, positiv},
        {C::Negativ, negativ},
        {C::Bremse, m_pBremse},
        {C::DrehzahlQuelle, m_pDrehzahlQuelle},
        {C::MomentQuelle, m_pMomentQuelle},
        {C::Beschleunigung, m_pBeschleunigung},
        {C::BRampe, m_pBRampe},
        {C::Verzoegerung, m_pVerzoegerung},
        {C::VRampe, m_pVRampe},
        {C::Drehzahl, m_pDrehzahl},
        {C::MomentWert, m_pMoment},
        {C::DrehzahlSlider, m_pDrehzahlSlider},
        {C::MomentSlider, m_pMomentSlider},
    };
    for (const auto& [id, widget] : controls)
        Register(id, widget);
    // Each mode radio gets its own control id, so the enable table can hide the modulo and Tippen
    // radios.
    for (int art = 0; art < kArtCount; ++art)
        Register(kModes[art].control, m_pModes->button(art));
    // These registrations add the labels that belong beside each field.
    Register(C::Position, m_pPosition, {m_pPositionLabel});
    Register(C::Beschleunigung, m_pBeschleunigung, {bLabel, m_pBeschleunigungUnit});
    Register(C::Verzoegerung, m_pVerzoegerung, {vLabel, m_pVerzoegerungUnit});
    Register(C::BRampe, m_pBRampe, {bRampeLabel});
    Register(C::VRampe, m_pVRampe, {vRampeLabel});
    Register(C::Wartezeit, m_pWartezeit, {wartezeitLabel, wartezeitUnit});
    Register(C::Folgesatz, m_pFolgesatz, {folgesatzLabel});
    Bind();
}

QRadioButton* PageFahrdatenView::Mode(int art) const {
    return qobject_cast<QRadioButton*>(m_pModes->button(art));
}

QLineEdit* PageFahrdatenView::Edit(EFahrdatenControl id) const {
    return Control<QLineEdit>(id);
}

QComboBox* PageFahrdatenView::Combo(EFahrdatenControl id) const {
    return Control<QComboBox>(id);
}

void PageFahrdatenView::ShowFields() {
    // The flag stays set for the whole fill and is cleared before Enable.
    m_bShowing = true;
    const SFahrdatenControls c = m_fahr.Controls();
    const CUmrechnung& u = *m_fahr.Conversion();
    SFahrdatensatz& r = m_fahr.Buffer();

    m_pNummer->setText(Q(c.strNummer));
    m_pEinzelschritt->setChecked(c.bEinzelschritt);
    m_pPositionLabel->setText(Q(m_fahr.PositionLabel()));
    // Controls always fills the position and both ramp texts, so these dereferences have values.
    m_pPosition->setText(Q(*c.strPosition));
    m_pFolgesatz->setText(Q(c.strFolgesatz));
    m_pWartezeit->setText(Q(c.strWartezeit));
    m_pModes->button(c.nReglerart)->setChecked(true);
    m_pRichtung->button(c.nRichtung)->setChecked(true);
    m_pBremse->setChecked(c.bBremse);

    // The quantity names follow the units: "Drehzahl"/"Moment" or "Geschwindigkeit"/"Kraft".
    m_pModes->button(kArtGeschwindigkeit)->setText(QString::fromUtf8(u.SpeedName()));
    m_pModes->button(kArtMoment)->setText(QString::fromUtf8(u.TorqueName()));
    m_pDrehzahlName->setText(QString::fromUtf8(u.SpeedName()));
    m_pMomentName->setText(QString::fromUtf8(u.TorqueName()));
    m_pDrehzahlUnit->setText(Q(u.SpeedUnit()));
    m_pMomentUnit->setText(Q(u.TorqueUnit()));
    m_pBeschleunigungUnit->setText(Q(u.AccelerationUnit()));
    m_pVerzoegerungUnit->setText(Q(u.AccelerationUnit()));

    // The sources: "100%", then one "A%d*" for each analog input present.
    const std::vector<int> inputs = m_fahr.AnalogInputs();
    for (QComboBox* combo : {m_pDrehzahlQuelle, m_pMomentQuelle}) {
        // The combos are refilled on each show because the inputs present can change; a source
        // index of -1 from Controls leaves no entry selected.
        combo->clear();
        combo->addItem(QStringLiteral("100%"));
        for (int n : inputs)
            combo->addItem(QStringLiteral("A%1*").arg(n));
    }
    m_pDrehzahlQuelle->setCurrentIndex(c.nDrehzahlQuelle);
    m_pMomentQuelle->setCurrentIndex(c.nMomentQuelle);

    m_pBeschleunigung->setText(Q(*c.strBeschleunigung));
    m_pVerzoegerung->setText(Q(*c.strVerzoegerung));
    m_pBRampe->setCurrentIndex(c.nBRampe);
    m_pVRampe->setCurrentIndex(c.nVRampe);

    // The sliders write the edit buffer themselves when they are moved.
    const SFahrdatensatz& max = m_fahr.Maximum();
    // The slider ranges run 0..maximum in drive units. Binding points each slider at the field of
    // the current buffer, which OnInitPage rebuilds, so it is bound again on each show.
    m_pDrehzahlSlider->setRange(0, max[kFdDrehzahl]);
    m_pDrehzahlSlider->setTickInterval(500);
    m_pDrehzahlSlider->setPageStep(500);
    m_pDrehzahlSlider->Bind(&r[kFdDrehzahl], 1.0, m_pDrehzahl,
                            [&u](int32_t v, double) { return u.SpeedText(v); });
    m_pMomentSlider->setRange(0, max[kFdMoment]);
    m_pMomentSlider->setTickInterval(100);
    m_pMomentSlider->setPageStep(100);
    m_pMomentSlider->Bind(&r[kFdMoment], 1.0, m_pMoment,
                          [&u](int32_t v, double) { return u.TorqueText(v); });
    m_pDrehzahlSlider->Update(0);
    m_pMomentSlider->Update(0);

    // Typed since shown: only then are these read back.
    for (QLineEdit* edit : {m_pPosition, m_pBeschleunigung, m_pVerzoegerung})
        edit->setModified(false);
    m_bShowing = false;
    Enable();
}

bool PageFahrdatenView::TakeFields() {
    SFahrdatenControls c;
    const auto typed = [](QLineEdit* edit) {
        // An untouched edit gives nullopt, so TakeControls keeps the stored value instead of the
        // one its shown text converts to.
        return edit->isModified() ? std::optional(edit->text().toStdString()) : std::nullopt;
    };
    c.bEinzelschritt = m_pEinzelschritt->isChecked();
    c.strPosition = typed(m_pPosition);
    c.strFolgesatz = m_pFolgesatz->text().toStdString();
    c.strWartezeit = m_pWartezeit->text().toStdString();
    // checkedId is -1 with no button checked, and that becomes 0. Source indexes pass as they are;
    // TakeControls turns -1 into 0, "100%".
    c.nReglerart = std::max(m_pModes->checkedId(), 0);
    c.nRichtung = std::max(m_pRichtung->checkedId(), 0);
    c.bBremse = m_pBremse->isChecked();
    c.nDrehzahlQuelle = m_pDrehzahlQuelle->currentIndex();
    c.nMomentQuelle = m_pMomentQuelle->currentIndex();
    c.strBeschleunigung = typed(m_pBeschleunigung);
    c.strVerzoegerung = typed(m_pVerzoegerung);
    c.nBRampe = std::max(m_pBRampe->currentIndex(), 0);
    c.nVRampe = std::max(m_pVRampe->currentIndex(), 0);
    c.strDrehzahl = m_pDrehzahl->text().toStdString();
    c.strMoment = m_pMoment->text().toStdString();
    SFahrdatenRefusal refusal;
    // On a refusal the modified flags stay set, so the typed text is read again next time.
    if (!m_fahr.TakeControls(c, refusal)) {
        Refuse(refusal.eControl, refusal.strText);
        return false;
    }
    // What was read back counts as shown from now on.
    for (QLineEdit* edit : {m_pPosition, m_pBeschleunigung, m_pVerzoegerung})
        edit->setModified(false);
    return true;
}

void PageFahrdatenView::Enable() {
    ApplyEnabling(CPageFahrdaten::EnableTable(), m_fahr.EnableMask(), m_fahr.GetLevel());
    // Istposition has no row in the enable table and is set on its own.
    m_pIstposition->setEnabled(m_fahr.CanTakeIstposition());
}

void PageFahrdatenView::OnMode(int art) {
    // Mode clicks while ShowFields runs are ignored.
    if (m_bShowing) return;
    // The target changes its meaning (a position or a time): it is read in the old one and
    // shown in the new one.
    if (IsPositionMode(art) != IsPositionMode(m_fahr.Buffer()[kFdReglerart])) {
        // TakeFields reads the position under the old mode still in the buffer and takes the new
        // mode from the checked radio; ShowFields then redraws the target and its label. Within
        // one family only the mode field changes.
        if (TakeFields()) ShowFields();
    } else {
        m_fahr.Buffer()[kFdReglerart] = art;
    }
    // Taking the actual position depends on the mode, so the button is updated on every change.
    m_pIstposition->setEnabled(m_fahr.CanTakeIstposition());
}

void PageFahrdatenView::OnValueTyped(bool speed) {
    // The slider gets the typed value bounded to 0..maximum, so text beyond the maximum puts it at
    // the end.
    QLineEdit* edit = speed ? m_pDrehzahl : m_pMoment;
    const int field = speed ? kFdDrehzahl : kFdMoment;
    (speed ? m_pDrehzahlSlider : m_pMomentSlider)
        ->MoveTo(m_fahr.TypedValue(field, edit->text().toStdString()));
}

void PageFahrdatenView::OnRampFinished(QLineEdit* edit, int field) {
    // The edit also finishes when it loses the focus to a refusal of its own text.
    if (!edit->isModified() || svx::RefusalShown()) return;
    std::string text = edit->text().toStdString();
    // QLineEdit::setText clears the modified flag; setting it again makes TakeFields read the ramp
    // back, clamped or not.
    if (m_fahr.ClampRampText(field, text)) edit->setText(Q(text));
    edit->setModified(true);
}
