/*
 * Builds the homing page window: three radio groups, speed and torque sliders each paired with an
 * edit, a resolver position edit, and four command buttons with the reference position edit.
 * ShowFields fills the widgets from CPageReferenz::Controls and binds each slider directly to its
 * field in the edited set. TakeFields collects the widgets into SReferenzControls for TakeControls
 * and reports a refusal on the named control. Typing a speed or torque moves the matching slider,
 * and the slider then writes the stored value and the text.
 */
#include "pages/PageReferenzView.h"

#include "app/ControlsWidget.h"
#include "drivelink/StringTable.h"
#include "pages/PageReferenz.h"
#include "pages/Umrechnung.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <array>

namespace {

using C = EReferenzControl;
constexpr unsigned kStrReferenz = 129; // "Referenz ", with its blank

// Shown texts in the same order as kReferenzArtNamen, so a radio's position is its stored value.
constexpr std::array<const char*, 7> kArtCaptions = {"Keine",
                                                     "Marke",
                                                     "Flanke",
                                                     "Endschalter links",
                                                     "Endschalter rechts",
                                                     "Endanschlag links",
                                                     "Endanschlag rechts"};
constexpr std::array<const char*, 4> kStartCaptions = {"Powerup", "Erster Start", "Manuell",
                                                       "Input"};
constexpr std::array<const char*, 4> kStartPositionCaptions = {
    "Keine", "Softwareendschalter rechts", "Softwareendschalter links", "Referenzoffset"};

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

QLineEdit* NumberEdit(int width) {
    auto* edit = new QLineEdit;
    edit->setMaximumWidth(width);
    return edit;
}

} // namespace

PageReferenzView::PageReferenzView(CPageReferenz& page, QWidget* parent)
    : CPageSvxView(page, parent), m_ref(page) {
    // One radio group per choice; each radio is registered as its control + value.
    const auto radios = [this](const char* title, const auto& captions, C first,
                               QButtonGroup*& group) {
        // The group is owned by the view; its ids are what TakeFields reads back.
        group = new QButtonGroup(this);
        auto* box = new QGroupBox(QString::fromUtf8(title));
        auto* column = new QVBoxLayout(box);
        for (int i = 0; i < int(captions.size()); ++i) {
            auto* radio = new QRadioButton(QString::fromUtf8(captions[size_t(i)]));
            // The button id is the choice's value, so checkedId() returns it directly.
            group->addButton(radio, i);
            column->addWidget(radio);
            // The registered id int(first) + i matches the page's enable rows, such as Row(C::Art,
            // i).
            Register(int(first) + i, radio);
        }
        column->addStretch();
        return box;
    };
    auto* choices = new QHBoxLayout;
    choices->addWidget(radios("Referenz Art", kArtCaptions, C::Art, m_pArt));
    choices->addWidget(radios("Referenz Start", kStartCaptions, C::StartArt, m_pStart));
    choices->addWidget(
        radios("Startposition", kStartPositionCaptions, C::StartPosition, m_pStartPosition));

    m_pDrehzahlName = new QLabel;
    m_pMomentName = new QLabel;
    m_pDrehzahlUnit = new QLabel;
    m_pMomentUnit = new QLabel;
    m_pPositionUnit = new QLabel;
    m_pDrehzahlSlider = new CSvxSliderCtrl;
    m_pMomentSlider = new CSvxSliderCtrl;
    for (CSvxSliderCtrl* slider : {m_pDrehzahlSlider, m_pMomentSlider}) {
        slider->setTickPosition(QSlider::TicksBelow);
        slider->setMinimumWidth(220);
    }
    m_pDrehzahl = NumberEdit(90);
    m_pMoment = NumberEdit(90);
    m_pResolverlage = NumberEdit(70);
    m_pReferenzposition = NumberEdit(120);
    auto* resolverLabel = new QLabel(QStringLiteral("absolute Resolverlage:"));

    auto* values = new QGridLayout;
    values->addWidget(m_pDrehzahlName, 0, 0, 1, 3);
    values->addWidget(m_pDrehzahlSlider, 1, 0);
    values->addWidget(m_pDrehzahl, 1, 1);
    values->addWidget(m_pDrehzahlUnit, 1, 2);
    values->addWidget(m_pMomentName, 2, 0, 1, 3);
    values->addWidget(m_pMomentSlider, 3, 0);
    values->addWidget(m_pMoment, 3, 1);
    values->addWidget(m_pMomentUnit, 3, 2);
    values->addWidget(resolverLabel, 4, 0, Qt::AlignRight);
    values->addWidget(m_pResolverlage, 4, 1);
    values->setColumnStretch(0, 1);

    auto* start = new QPushButton(QStringLiteral("Start"));
    auto* marke = new QPushButton(QStringLiteral("Marke"));
    auto* position = new QPushButton(QStringLiteral("Position"));
    auto* berechnen = new QPushButton(QStringLiteral("Berechnen"));
    auto* refBox = new QGroupBox(QStringLiteral("Referenz"));
    auto* refGrid = new QGridLayout(refBox);
    refGrid->addWidget(start, 0, 0);
    refGrid->addWidget(marke, 0, 1);
    refGrid->addWidget(position, 1, 0);
    refGrid->addWidget(berechnen, 1, 1);
    auto* refRow = new QHBoxLayout;
    refRow->addWidget(m_pReferenzposition);
    refRow->addWidget(m_pPositionUnit);
    refGrid->addLayout(refRow, 2, 0, 1, 2);

    auto* lower = new QHBoxLayout;
    lower->addLayout(values, 2);
    lower->addWidget(refBox, 1);
    auto* top = new QVBoxLayout(this);
    top->addLayout(choices);
    top->addLayout(lower);
    top->addStretch();

    connect(start, &QPushButton::clicked, this, [this] { m_ref.OnStart(); });
    connect(marke, &QPushButton::clicked, this, [this] { m_ref.OnMarke(); });
    connect(position, &QPushButton::clicked, this, [this] { m_ref.OnPosition(); });
    connect(berechnen, &QPushButton::clicked, this, [this] { m_ref.OnBerechnen(); });
    // A value typed moves its slider; the slider writes the value and its text itself.
    connect(m_pDrehzahl, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Converts the typed text to a stored value; the slider then updates the field and the
        // text.
        m_pDrehzahlSlider->MoveTo(m_ref.Conversion()->SpeedFromText(text.toStdString()));
    });
    connect(m_pMoment, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_pMomentSlider->MoveTo(m_ref.Conversion()->TorqueFromText(text.toStdString()));
    });

    Register(C::Start, start);
    Register(C::Marke, marke);
    Register(C::Position, position);
    Register(C::Berechnen, berechnen);
    Register(C::Referenzposition, m_pReferenzposition, {m_pPositionUnit});
    Register(C::Drehzahl, m_pDrehzahl, {m_pDrehzahlUnit});
    Register(C::Moment, m_pMoment, {m_pMomentUnit});
    Register(C::DrehzahlSlider, m_pDrehzahlSlider);
    Register(C::MomentSlider, m_pMomentSlider);
    Register(C::Resolverlage, m_pResolverlage, {resolverLabel});
    // Called after all Register calls, so every control exists when binding runs.
    Bind();
}

void PageReferenzView::ShowFields() {
    const SReferenzControls c = m_ref.Controls();
    const CUmrechnung& u = *m_ref.Conversion();
    // Taken non-const because the sliders are bound to the addresses of fields inside this set.
    SReferenzdaten& s = m_ref.Edited();
    m_pArt->button(c.nArt)->setChecked(true);
    m_pStart->button(c.nStart)->setChecked(true);
    m_pStartPosition->button(c.nStartPosition)->setChecked(true);
    m_pResolverlage->setText(Q(c.strResolverlage));
    // Controls always fills the reference position. Clearing the modified flag means TakeFields
    // passes it on only after the user types into it.
    m_pReferenzposition->setText(Q(*c.strReferenzposition));
    m_pReferenzposition->setModified(false);

    // Prefixes the speed and torque names with the loaded text.
    const std::string referenz = svx::LoadString(kStrReferenz);
    m_pDrehzahlName->setText(Q(referenz + u.SpeedName()));
    m_pMomentName->setText(Q(referenz + u.TorqueName()));
    m_pDrehzahlUnit->setText(Q(u.SpeedUnit()));
    m_pMomentUnit->setText(Q(u.TorqueUnit()));
    m_pPositionUnit->setText(Q(u.PositionUnit()));

    const int32_t maxSpeed = m_ref.MaxDrehzahl();
    // Symmetric range: the sign of the speed is the search direction.
    m_pDrehzahlSlider->setRange(-maxSpeed, maxSpeed);
    m_pDrehzahlSlider->setTickInterval(1000);
    m_pDrehzahlSlider->setPageStep(500);
    // The text callback captures the conversion by reference and turns a stored speed into its
    // shown text.
    m_pDrehzahlSlider->Bind(&s[kRefMaximalDrehzahl], 1.0, m_pDrehzahl,
                            [&u](int32_t v, double) { return u.SpeedText(v); });
    m_pMomentSlider->setRange(0, m_ref.MaxMoment());
    m_pMomentSlider->setTickInterval(100);
    m_pMomentSlider->setPageStep(100);
    m_pMomentSlider->Bind(&s[kRefMaximalMoment], 1.0, m_pMoment,
                          [&u](int32_t v, double) { return u.TorqueText(v); });
    m_pDrehzahlSlider->Update(0);
    m_pMomentSlider->Update(0);

    // kAlwaysVisible matches the visibility bit of every row in the page's table, so only the
    // level decides enabling.
    ApplyEnabling(CPageReferenz::EnableTable(), kAlwaysVisible, m_ref.GetLevel());
}

bool PageReferenzView::TakeFields() {
    SReferenzControls c;
    // checkedId is -1 when no radio is checked, which becomes value 0.
    c.nArt = std::max(m_pArt->checkedId(), 0);
    c.nStart = std::max(m_pStart->checkedId(), 0);
    c.nStartPosition = std::max(m_pStartPosition->checkedId(), 0);
    c.strDrehzahl = m_pDrehzahl->text().toStdString();
    c.strMoment = m_pMoment->text().toStdString();
    c.strResolverlage = m_pResolverlage->text().toStdString();
    // Left empty unless typed, so TakeControls keeps the current position.
    if (m_pReferenzposition->isModified())
        c.strReferenzposition = m_pReferenzposition->text().toStdString();
    SReferenzRefusal refusal;
    if (!m_ref.TakeControls(c, refusal)) {
        Refuse(refusal.eControl, refusal.strText);
        return false;
    }
    // After acceptance, the same text is not passed again until it is typed anew.
    m_pReferenzposition->setModified(false);
    return true;
}
