/*
 * Builds the IO box page's form, moves its values between the page's edited SIoBox and the
 * controls, and keeps their enabling in step with the page's flags. The constructor creates every
 * widget, registers each under its EIoBoxControl id and calls Bind. ShowFields and TakeFields then
 * reach the controls only through those ids, and both walk the same polarity and combo tables, so
 * each direction reads the same fields. ShowFields refills the function lists before it selects
 * entries, and it ends by calling Enable. A click on the second IO's Output or Input radio takes
 * all fields back into the edited copy and runs Enable again.
 */
#include "io/PageIOBoxView.h"

#include "drivelink/InputCheck.h"
#include "io/IoFunctions.h"
#include "io/PageIOBox.h"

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
#include <QVBoxLayout>

namespace {

using C = EIoBoxControl;

// A signal with a polarity: its label, its radio pair and the setting behind it.
struct SPolarity {
    const char* label;
    C high;
    C low;
    EIoBoxField field;
};
// Table order is grid row order: the inputs fill rows 1 to 4, so the last entry's row also holds
// the box input function combo.
constexpr SPolarity kBoxInputs[] = {
    {"Endschalter links", C::EndLinksHigh, C::EndLinksLow, kPolEndLinks},
    {"Endschalter rechts", C::EndRechtsHigh, C::EndRechtsLow, kPolEndRechts},
    {"Schnellstop", C::SchnellHigh, C::SchnellLow, kPolSchnell},
    {"Eingang", C::BoxInHigh, C::BoxInLow, kPolBoxIn},
};
constexpr SPolarity kBoxOutputs[] = {
    {"Störung", C::StoerungHigh, C::StoerungLow, kPolStoerung},
    {"Bearb. Datensatz", C::BearbHigh, C::BearbLow, kPolBearb},
    {"Sollwert erreicht", C::SollwertHigh, C::SollwertLow, kPolSollwert},
    {"Ausgang", C::BoxOutHigh, C::BoxOutLow, kPolBoxOut},
};
// The second entry has no label, so addPair leaves the label cell empty inside the second IO's
// titled group.
constexpr SPolarity kDrivePolarities[] = {
    {"Eingang", C::DriveInHigh, C::DriveInLow, kPolDriveIn},
    {"", C::DriveOutHigh, C::DriveOutLow, kPolDriveOut},
};

// Combos whose stored value is the combo position.
struct SCombo {
    C id;
    EIoBoxField field;
};
// ShowFields and TakeFields walk this table, so a combo listed here is read and written with no
// further code, as long as its control is registered.
constexpr SCombo kCombos[] = {
    {C::BoxInFunction, kBoxInPos},        {C::BoxOutFunction, kBoxOutCode},
    {C::DriveInFunction, kDriveInPos},    {C::SecondInFunction, kSecondInPos},
    {C::DriveOutFunction, kDriveOutCode},
};

// Clears first so that a refill replaces the list instead of appending to it; an empty name list
// leaves the combo with no entries.
void Fill(QComboBox* combo, const std::vector<std::string>& names) {
    combo->clear();
    for (const std::string& n : names)
        combo->addItem(QString::fromStdString(n));
}

} // namespace

PageIOBoxView::PageIOBoxView(CPageIOBox& page, QWidget* parent)
    : CPageSvxView(page, parent), m_box(page) {
    // Radio pairs: one exclusive group each, registered by their ids.
    auto addPair = [this](QGridLayout* grid, int row, const SPolarity& p, QWidget* owner) {
        // An empty label string places no label widget, and column 0 of that row stays free.
        if (*p.label) grid->addWidget(new QLabel(QString::fromUtf8(p.label), owner), row, 0);
        auto* high = new QRadioButton(QStringLiteral("aktiv high"), owner);
        auto* low = new QRadioButton(QStringLiteral("aktiv low"), owner);
        // The group makes the two radios exclusive, since a QButtonGroup is exclusive by default.
        // It belongs to the view, not to the widget that holds the buttons.
        auto* group = new QButtonGroup(this);
        group->addButton(high);
        group->addButton(low);
        grid->addWidget(high, row, 2);
        grid->addWidget(low, row, 3);
        Register(p.high, high);
        Register(p.low, low);
    };

    // The IO box.
    auto* box = new QGroupBox(QStringLiteral("Tessaronyx"), this);
    auto* boxGrid = new QGridLayout(box);
    auto* boxLabels = new QLabel(QStringLiteral("Eingänge"), box);
    boxGrid->addWidget(boxLabels, 0, 0, 1, 4);
    int row = 1;
    for (const SPolarity& p : kBoxInputs)
        addPair(boxGrid, row++, p, box);
    auto* boxIn = new QComboBox(box);
    Fill(boxIn, svx::io::OfferedNames(m_box.BoxMask()));
    // row - 1 is the last input row ("Eingang", row 4), so the function combo sits in column 1
    // beside that signal's polarity radios.
    boxGrid->addWidget(boxIn, row - 1, 1);
    auto* debounce = new QLineEdit(box);
    // Three characters cap typed values at 999 before TakeFields checks the range up to
    // CPageIOBox::kMaxDebounce.
    debounce->setMaxLength(3);
    debounce->setMaximumWidth(50);
    auto* sperren = new QCheckBox(QStringLiteral("sperren"), box);
    auto* startRow = new QHBoxLayout;
    startRow->addWidget(new QLabel(QStringLiteral("Entprellzeit:"), box));
    startRow->addWidget(debounce);
    startRow->addWidget(new QLabel(QStringLiteral("ms"), box));
    startRow->addWidget(sperren);
    startRow->addStretch();
    boxGrid->addWidget(new QLabel(QStringLiteral("Start"), box), row, 0);
    // Spans columns 1 to 3, the width of the combo and both radio columns.
    boxGrid->addLayout(startRow, row++, 1, 1, 3);
    boxGrid->addWidget(new QLabel(QStringLiteral("Ausgänge"), box), row++, 0, 1, 4);
    for (const SPolarity& p : kBoxOutputs)
        addPair(boxGrid, row++, p, box);
    auto* boxOut = new QComboBox(box);
    for (const char* text : svx::io::BoxOutputComboTexts())
        boxOut->addItem(QString::fromUtf8(text));
    // Like the input combo, it shares the row of the last output ("Ausgang").
    boxGrid->addWidget(boxOut, row - 1, 1);

    // The drive's own IOs.
    auto* drive = new QGroupBox(QStringLiteral("Servalonix"), this);
    auto* driveGrid = new QGridLayout(drive);
    addPair(driveGrid, 0, kDrivePolarities[0], drive);
    auto* driveIn = new QComboBox(drive);
    Fill(driveIn, svx::io::OfferedNames(m_box.DriveMask()));
    driveGrid->addWidget(driveIn, 0, 1);
    auto* asOutput = new QRadioButton(QStringLiteral("Output"), drive);
    auto* asInput = new QRadioButton(QStringLiteral("Input"), drive);
    auto* kind = new QButtonGroup(this);
    kind->addButton(asOutput);
    kind->addButton(asInput);
    auto* kindRow = new QHBoxLayout;
    kindRow->addWidget(asOutput);
    kindRow->addWidget(asInput);
    kindRow->addStretch();
    // The Output/Input choice spans all four columns, below the drive input row.
    driveGrid->addLayout(kindRow, 1, 0, 1, 4);
    auto* second = new QGroupBox(QStringLiteral("Output"), drive);
    auto* secondGrid = new QGridLayout(second);
    auto* driveOut = new QComboBox(second);
    for (const char* text : svx::io::BoxOutputComboTexts())
        driveOut->addItem(QString::fromUtf8(text));
    auto* secondIn = new QComboBox(second);
    Fill(secondIn, svx::io::OfferedNames(m_box.DriveMask()));
    secondGrid->addWidget(driveOut, 0, 1);
    secondGrid->addWidget(secondIn, 0, 1);
    addPair(secondGrid, 0, kDrivePolarities[1], second);
    driveGrid->addWidget(second, 2, 0, 1, 4);

    // The radios stand next to their signal; the rest of the width stays free.
    for (QGridLayout* grid : {boxGrid, driveGrid, secondGrid})
        grid->setColumnStretch(4, 1);

    auto* showBox = new QPushButton(QStringLiteral("I/O Anzeigen"), this);
    auto* showDrive = new QPushButton(QStringLiteral("I/O Anzeigen"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(showBox);
    buttons->addWidget(showDrive);

    auto* top = new QVBoxLayout(this);
    top->addWidget(box);
    top->addWidget(drive);
    top->addLayout(buttons);
    top->addStretch();

    Register(C::BoxGroup, box);
    Register(C::BoxLabels, boxLabels);
    Register(C::DriveGroup, drive);
    Register(C::SecondGroup, second);
    Register(C::BoxInFunction, boxIn);
    Register(C::BoxOutFunction, boxOut);
    Register(C::DriveInFunction, driveIn);
    Register(C::SecondInFunction, secondIn);
    Register(C::DriveOutFunction, driveOut);
    Register(C::Debounce, debounce);
    Register(C::StartDisabled, sperren);
    Register(C::SecondOutput, asOutput);
    Register(C::SecondInput, asInput);
    Register(C::ShowBox, showBox);
    Register(C::ShowDrive, showDrive);

    // Both buttons open the same monitor through the page.
    for (QPushButton* b : {showBox, showDrive})
        connect(b, &QPushButton::clicked, this, [this] { m_box.ShowMonitor(); });
    // A choice of Output or Input changes the page flags that Enable reads, so it is taken at once
    // rather than when the page is left.
    for (QRadioButton* r : {asOutput, asInput})
        connect(r, &QRadioButton::clicked, this, [this] { OnSecondIo(); });
    // Called last, after every control is registered and connected.
    Bind();
}

QRadioButton* PageIOBoxView::Radio(EIoBoxControl id) const {
    return Control<QRadioButton>(id);
}

void PageIOBoxView::ShowFields() {
    // Stays set for the whole fill, so OnSecondIo ignores any call while the controls are being
    // set.
    m_bShowing = true;
    const SIoBox& b = m_box.Edited();
    // The lists follow the functions the drive and the box offer now.
    Fill(Get<QComboBox>(C::DriveInFunction), svx::io::OfferedNames(m_box.DriveMask()));
    Fill(Get<QComboBox>(C::SecondInFunction), svx::io::OfferedNames(m_box.DriveMask()));
    Fill(Get<QComboBox>(C::BoxInFunction), svx::io::OfferedNames(m_box.BoxMask()));
    // A stored 1 checks the low radio and any other value checks the high one. TakeFields writes
    // back only 0 or 1, so a stored 2 shows as high and becomes 0.
    for (const auto* table : {&kBoxInputs, &kBoxOutputs})
        for (const SPolarity& p : *table)
            Radio(b[p.field] == 1 ? p.low : p.high)->setChecked(true);
    for (const SPolarity& p : kDrivePolarities)
        Radio(b[p.field] == 1 ? p.low : p.high)->setChecked(true);
    for (const SCombo& c : kCombos) {
        QComboBox* combo = Get<QComboBox>(c.id);
        const int v = b[c.field];
        // A stored value outside the list shows no selection (index -1), for example 7 in a
        // five-entry list; TakeFields then keeps the 7 instead of overwriting it.
        combo->setCurrentIndex(v >= 0 && v < combo->count() ? v : -1);
    }
    Get<QLineEdit>(C::Debounce)->setText(QString::number(b[kDebounce]));
    Get<QCheckBox>(C::StartDisabled)->setChecked(b[kStartDisabled] != 0);
    // Any nonzero value selects Input; 0 selects Output.
    Radio(b[kSecondInput] ? C::SecondInput : C::SecondOutput)->setChecked(true);
    m_bShowing = false;
    // Enabling is applied once all values are shown, and it is worked out from the page's flags
    // rather than from the controls.
    Enable();
}

bool PageIOBoxView::TakeFields() {
    // Works on a copy: when the debounce text is refused, nothing reaches the page, so the edited
    // data changes only as a whole.
    SIoBox b = m_box.Edited();
    int64_t debounce = 0;
    std::string refusal;
    // Accepts an integer from 0 to kMaxDebounce. Otherwise refusal holds the message that Refuse
    // shows against the debounce field.
    if (!svx::TakeInteger(Get<QLineEdit>(C::Debounce)->text().toStdString(), 0,
                          CPageIOBox::kMaxDebounce, debounce, refusal)) {
        Refuse(C::Debounce, refusal);
        return false;
    }
    b[kDebounce] = int32_t(debounce);
    for (const auto* table : {&kBoxInputs, &kBoxOutputs})
        for (const SPolarity& p : *table)
            b[p.field] = Radio(p.low)->isChecked() ? 1 : 0;
    for (const SPolarity& p : kDrivePolarities)
        b[p.field] = Radio(p.low)->isChecked() ? 1 : 0;
    // Index -1 means that no entry is selected, and the stored value stays as it was.
    for (const SCombo& c : kCombos)
        if (const int pos = Get<QComboBox>(c.id)->currentIndex(); pos >= 0) b[c.field] = pos;
    b[kStartDisabled] = Get<QCheckBox>(C::StartDisabled)->isChecked() ? 1 : 0;
    b[kSecondInput] = Radio(C::SecondInput)->isChecked() ? 1 : 0;
    m_box.SetEdited(b);
    return true;
}

void PageIOBoxView::OnSecondIo() {
    // Ignores clicks while ShowFields is filling the controls.
    if (m_bShowing) return;
    // If the fields cannot be taken, for example because the debounce was refused, the enabling
    // stays as it was.
    if (TakeFields()) Enable();
}

void PageIOBoxView::Enable() {
    const uint32_t flags = m_box.PageFlags();
    // Enabling comes from the page's table, checked against the current flags and the level mask.
    ApplyEnablingMask(CPageIOBox::EnableTable(), flags, m_box.LevelMask());
    // The second IO's group title follows kFlagSecondIn: "Input" while the flag is set, "Output"
    // otherwise.
    Get<QGroupBox>(C::SecondGroup)
        ->setTitle((flags & CPageIOBox::kFlagSecondIn) ? QStringLiteral("Input")
                                                       : QStringLiteral("Output"));
}
