/*
 * Builds the Service page's Qt window and moves values between its widgets and CPageHard. The
 * constructor lays out the identification, drive, gear, brake and fieldbus groups. It registers
 * each input under its EHardControl so that Edit, Check and Combo can find it, then calls Bind.
 * ShowFields copies the page's controls structure into the widgets while m_bShowing is set.
 * TakeFields reads the widgets back, passing only edits typed since the last show, and hands them
 * to CPageHard::TakeControls, which may refuse one control. Choosing a fieldbus runs a
 * take-then-show round, so the baud list, address label and enabling follow the new kind.
 */
#include "pages/PageHardView.h"

#include "drivelink/RefusalView.h"
#include "pages/PageHard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Makes an edit for texts that are only shown: it is read-only and takes no focus, so tabbing
// passes over it.
QLineEdit* ReadOnly() {
    auto* edit = new QLineEdit;
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    return edit;
}

// The number edits: control, label, unit.
struct SEditSpec {
    EHardControl m_eControl;
    const char* m_pszLabel;
    const char* m_pszUnit;
};

// Row order of the drive group grid; an empty unit string gives an empty unit label that still
// occupies column 2.
constexpr SEditSpec kDriveEdits[] = {
    {EHardControl::MaxMoment, "max. Moment:", "mNm"},
    {EHardControl::Stromfaktor, "Stromfaktor:", ""},
    {EHardControl::MaxDrehzahl, "max. Drehzahl:", "/min"},
    {EHardControl::Stromreglerzeit, "Stromreglerzeitkonstante:", "µs"},
    {EHardControl::Resolveroffset, "Resolveroffset:", ""},
};
// Gear edits take rows 0 and 1, leaving row 2 for the direction reversal check box.
constexpr SEditSpec kGearEdits[] = {{EHardControl::Eingang, "Eingang", ""},
                                    {EHardControl::Abtrieb, "Abtrieb", ""}};
// Placed from row 1, below the brake check box.
constexpr SEditSpec kBrakeEdits[] = {{EHardControl::Trennzeit, "Trennzeit:", "ms"},
                                     {EHardControl::Verknuepfzeit, "Verknüpfzeit:", "ms"}};

// Number edits of the block, in the order the controls structure carries them.
struct SEditBinding {
    EHardControl m_eControl;
    // Pointer to the optional text member of SHardControls that belongs to the control. ShowFields
    // and TakeFields both walk kBindings, so this one table drives both directions.
    std::optional<std::string> SHardControls::*m_pText;
};
// Adresse is listed here but in no spec array, because its edit is built by hand in the fieldbus
// group. Every control named here must be registered as a QLineEdit, since Edit() is used on it
// directly.
constexpr SEditBinding kBindings[] = {
    {EHardControl::MaxMoment, &SHardControls::strMaxMoment},
    {EHardControl::Eingang, &SHardControls::strEingang},
    {EHardControl::Abtrieb, &SHardControls::strAbtrieb},
    {EHardControl::Resolveroffset, &SHardControls::strResolveroffset},
    {EHardControl::Stromfaktor, &SHardControls::strStromfaktor},
    {EHardControl::MaxDrehzahl, &SHardControls::strMaxDrehzahl},
    {EHardControl::Stromreglerzeit, &SHardControls::strStromreglerzeit},
    {EHardControl::Trennzeit, &SHardControls::strTrennzeit},
    {EHardControl::Verknuepfzeit, &SHardControls::strVerknuepfzeit},
    {EHardControl::Adresse, &SHardControls::strAdresse},
};

// Clears first, so a second call replaces the list instead of appending to it. Each item's index
// equals its position in the array, and ShowFields and TakeFields use that index as the stored
// value.
template <size_t N> void Fill(QComboBox* combo, const std::array<const char*, N>& names) {
    combo->clear();
    for (const char* name : names)
        combo->addItem(QString::fromUtf8(name));
}

} // namespace

PageHardView::PageHardView(CPageHard& page, QWidget* parent)
    : CPageSvxView(page, parent), m_hard(page) {
    m_pKennung = ReadOnly();
    m_pSoftware = ReadOnly();
    m_pStunden = ReadOnly();
    auto* idBox = new QGroupBox;
    auto* idGrid = new QGridLayout(idBox);
    idGrid->addWidget(new QLabel(QStringLiteral("Gerätekennung:")), 0, 0);
    idGrid->addWidget(m_pKennung, 0, 1);
    idGrid->addWidget(new QLabel(QStringLiteral("Software Version")), 1, 0);
    idGrid->addWidget(m_pSoftware, 1, 1);
    idGrid->addWidget(new QLabel(QStringLiteral("Betriebsstunden:")), 2, 0);
    idGrid->addWidget(m_pStunden, 2, 1);

    // A grid of labelled number edits; each row's label and unit follow its edit's state.
    auto addEdits = [this](QGridLayout* grid, int row, const auto& specs) {
        for (const SEditSpec& s : specs) {
            auto* edit = new QLineEdit;
            edit->setMaximumWidth(90);
            auto* label = new QLabel(QString::fromUtf8(s.m_pszLabel));
            auto* unit = new QLabel(QString::fromUtf8(s.m_pszUnit));
            grid->addWidget(label, row, 0);
            grid->addWidget(edit, row, 1);
            grid->addWidget(unit, row, 2);
            // Registering label and unit with the edit lets the enabling code treat all three as
            // one row.
            Register(s.m_eControl, edit, {label, unit});
            ++row;
        }
        // Returns the next free row. For the two gear edits starting at row 0, it returns 2, where
        // the reversal check box goes.
        return row;
    };

    auto* driveBox = new QGroupBox;
    auto* driveGrid = new QGridLayout(driveBox);
    addEdits(driveGrid, 0, kDriveEdits);

    auto* gearBox = new QGroupBox(QStringLiteral("Getriebe"));
    auto* gearGrid = new QGridLayout(gearBox);
    int row = addEdits(gearGrid, 0, kGearEdits);
    auto* reversal = new QCheckBox(QStringLiteral("Richtungsumkehr"));
    gearGrid->addWidget(reversal, row, 0, 1, 3);
    Register(EHardControl::Richtungsumkehr, reversal);

    auto* brakeBox = new QGroupBox(QStringLiteral("Bremse"));
    auto* brakeGrid = new QGridLayout(brakeBox);
    auto* brake = new QCheckBox(QStringLiteral("Vorhanden"));
    brakeGrid->addWidget(brake, 0, 0, 1, 3);
    Register(EHardControl::Bremse, brake);
    addEdits(brakeGrid, 1, kBrakeEdits);

    auto* busBox = new QGroupBox;
    auto* busGrid = new QGridLayout(busBox);
    auto* kind = new QComboBox;
    // The combo index is nFeldbus − 1, so the first name stands for kind 1.
    Fill(kind, kFeldbusNamen);
    busGrid->addWidget(new QLabel(QStringLiteral("Feldbus:")), 0, 0);
    busGrid->addWidget(kind, 0, 1);
    Register(EHardControl::Feldbus, kind);
    auto* address = new QLineEdit;
    address->setMaximumWidth(90);
    // The label is created empty; ShowFields sets its text from CPageHard::AdresseLabel for the
    // current fieldbus kind.
    m_pAdresseLabel = new QLabel;
    busGrid->addWidget(m_pAdresseLabel, 1, 0);
    busGrid->addWidget(address, 1, 1);
    Register(EHardControl::Adresse, address, {m_pAdresseLabel});
    // The combo is left empty here. FillBaud fills it on the first ShowFields, because m_nBaudKind
    // starts at -1 and matches neither list.
    auto* baud = new QComboBox;
    auto* baudLabel = new QLabel(QStringLiteral("Baudrate:"));
    busGrid->addWidget(baudLabel, 2, 0);
    busGrid->addWidget(baud, 2, 1);
    Register(EHardControl::Baudrate, baud, {baudLabel});
    auto* mode = new QComboBox;
    Fill(mode, kBetriebsartNamen);
    auto* modeLabel = new QLabel(QStringLiteral("Betriebsart:"));
    busGrid->addWidget(modeLabel, 3, 0);
    busGrid->addWidget(mode, 3, 1);
    Register(EHardControl::Betriebsart, mode, {modeLabel});
    auto* diagnose = new QCheckBox(QStringLiteral("Diagnose"));
    auto* sperren = new QCheckBox(QStringLiteral("Führung sperren"));
    auto* endgeraet = new QCheckBox(QStringLiteral("Endgerät (Abschluß-R)"));
    busGrid->addWidget(diagnose, 4, 0, 1, 2);
    busGrid->addWidget(sperren, 5, 0, 1, 2);
    busGrid->addWidget(endgeraet, 6, 0, 1, 2);
    Register(EHardControl::Diagnose, diagnose);
    Register(EHardControl::FuehrungSperren, sperren);
    Register(EHardControl::Endgeraet, endgeraet);

    auto* justieren = new QPushButton(QStringLiteral("Resolver justieren"));
    auto* anzeige = new QPushButton(QStringLiteral("Feldbus Anzeige"));
    Register(EHardControl::Justieren, justieren);
    Register(EHardControl::Anzeige, anzeige);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(justieren);
    buttons->addWidget(anzeige);
    buttons->addStretch();

    auto* left = new QVBoxLayout;
    left->addWidget(idBox);
    left->addWidget(driveBox);
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(gearBox);
    right->addWidget(brakeBox);
    right->addWidget(busBox);
    right->addStretch();
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    auto* top = new QVBoxLayout(this);
    top->addLayout(columns);
    top->addLayout(buttons);
    top->addStretch();

    // activated fires only on a user's choice, not on setCurrentIndex. OnFeldbusChosen also
    // returns early while m_bShowing is set.
    connect(kind, &QComboBox::activated, this, [this] { OnFeldbusChosen(); });
    connect(justieren, &QPushButton::clicked, this, [this] { m_hard.OnResolverJustieren(); });
    connect(anzeige, &QPushButton::clicked, this, [this] { m_hard.OnFeldbusAnzeige(); });

    // Called after every Register, so all controls exist when binding runs.
    Bind();
}

// Picks one of two lists: the CANopen kind gets kBaudCanNamen, every other kind gets
// kBaudBusNamen. The combo is refilled only when the list changes. Two CANopen shows in a row
// leave the combo and its selection untouched, while switching to another kind clears and refills
// it.
void PageHardView::FillBaud(int kind) {
    const int list = kind == kFeldbusCANOpen ? 1 : 0;
    if (list == m_nBaudKind) return;
    m_nBaudKind = list;
    if (list == 1)
        Fill(Combo(EHardControl::Baudrate), kBaudCanNamen);
    else
        Fill(Combo(EHardControl::Baudrate), kBaudBusNamen);
}

void PageHardView::ShowFields() {
    // Set for the whole copy, so a signal raised by a widget being set cannot start
    // OnFeldbusChosen.
    m_bShowing = true;
    m_pKennung->setText(QString::fromStdString(m_hard.GetKennung()));
    m_pSoftware->setText(QString::fromStdString(m_hard.GetSoftwareVersion()));
    m_pStunden->setText(QString::fromStdString(m_hard.GetBetriebsstunden()));

    const SHardControls c = m_hard.Controls();
    for (const auto& b : kBindings) {
        QLineEdit* edit = Edit(b.m_eControl);
        // An empty optional shows as an empty edit.
        edit->setText(QString::fromStdString((c.*b.m_pText).value_or(std::string())));
        edit->setModified(false); // read back only what is typed from now on
    }
    Check(EHardControl::Richtungsumkehr)->setChecked(c.bRichtungsumkehr);
    Check(EHardControl::Bremse)->setChecked(c.bBremse);
    // The stored kind counts from 1: nFeldbus 1 selects index 0.
    Combo(EHardControl::Feldbus)->setCurrentIndex(c.nFeldbus - 1);
    // Must come before the baud index is set, because c.nBaud indexes the list that belongs to
    // this kind.
    FillBaud(c.nFeldbus);
    Combo(EHardControl::Baudrate)->setCurrentIndex(c.nBaud);
    Check(EHardControl::Diagnose)->setChecked(c.bDiagnose);
    Combo(EHardControl::Betriebsart)->setCurrentIndex(c.nBetriebsart);
    Check(EHardControl::FuehrungSperren)->setChecked(c.bFuehrungSperren);
    Check(EHardControl::Endgeraet)->setChecked(c.bEndgeraet);
    m_pAdresseLabel->setText(QString::fromUtf8(CPageHard::AdresseLabel(c.nFeldbus)));
    m_bShowing = false;
    // Runs after m_bShowing is cleared, with enabling chosen by the kind now stored in the page.
    Enable();
}

bool PageHardView::TakeFields() {
    // Edits left untouched keep their optional empty, so TakeControls can tell a typed value from
    // one that was only shown.
    SHardControls c;
    for (const auto& b : kBindings) {
        QLineEdit* edit = Edit(b.m_eControl);
        if (edit->isModified()) c.*b.m_pText = edit->text().toStdString();
    }
    c.bRichtungsumkehr = Check(EHardControl::Richtungsumkehr)->isChecked();
    c.bBremse = Check(EHardControl::Bremse)->isChecked();
    // Converts the zero-based index back to the one-based kind.
    c.nFeldbus = Combo(EHardControl::Feldbus)->currentIndex() + 1;
    c.nBaud = Combo(EHardControl::Baudrate)->currentIndex();
    c.bDiagnose = Check(EHardControl::Diagnose)->isChecked();
    c.nBetriebsart = Combo(EHardControl::Betriebsart)->currentIndex();
    c.bFuehrungSperren = Check(EHardControl::FuehrungSperren)->isChecked();
    c.bEndgeraet = Check(EHardControl::Endgeraet)->isChecked();
    SHardRefusal refusal;
    // On a refusal, Refuse marks the named control with the text and the page keeps its values.
    if (!m_hard.TakeControls(c, refusal)) {
        Refuse(refusal.eControl, refusal.strText);
        return false;
    }
    return true;
}

void PageHardView::OnFeldbusChosen() {
    // Ignores the choice while ShowFields is filling the widgets.
    if (m_bShowing) return;
    // The new kind is taken alone; its own settings are shown afresh.
    if (TakeFields()) ShowFields();
}

// LevelBit turns the fieldbus kind into the visibility bit, which the enable table rows are
// matched against along with the page's level.
void PageHardView::Enable() {
    const int kind = m_hard.GetFeldbusKind();
    ApplyEnabling(CPageHard::EnableTable(), LevelBit(kind), m_hard.GetLevel());
}
