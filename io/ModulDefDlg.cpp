/*
 * Edits one CModulDef by reference. The combo lists a free "unbekannt" entry holding the
 * definition's current counts and number, then each catalogue entry that parses. Picking an entry
 * fills the count and number fields. Nothing reaches the definition until accept has checked all
 * six fields against their ranges. Then every field and the chosen entry's name are written back.
 */
#include "io/ModulDefDlg.h"

#include "config/EnterPassDlg.h"
#include "drivelink/InputCheck.h"
#include "drivelink/RefusalView.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

struct SFieldSpec {
    const char* label;
    int max;
};
// Indexed by EField, so the order must follow kE..kNummer. Max is the upper bound TakeInteger
// accepts, from 0.
constexpr SFieldSpec kSpecs[CModulDefDlg::kFields] = {
    {"#E:", CModulDef::kMaxBytes},    {"#E/A:", CModulDef::kMaxBytes},
    {"#A:", CModulDef::kMaxBytes},    {"#R:", CModulDef::kMaxBytes},
    {"Adr:", CModulDef::kMaxAddress}, {"Nummer:", CModulDef::kMaxNumber},
};

} // namespace

CModulDefDlg::CModulDefDlg(CModulDef& def, QWidget* parent) : QDialog(parent), m_def(def) {
    setWindowTitle("Modul");
    m_pType = new QComboBox(this);
    SModulType unknown{kModulUnknown, def.m_nE, def.m_nEA, def.m_nA, def.m_nR, def.m_nNummer};
    m_types.push_back(unknown);
    for (const char* text : ModulCatalogue())
        if (auto t = ParseModulType(text)) m_types.push_back(*t);
    int selected = 0;
    for (size_t i = 0; i < m_types.size(); ++i) {
        m_pType->addItem(QString::fromStdString(m_types[i].strName));
        // Preselects the first catalogue entry whose number equals the definition's. Without a
        // match, the free entry 0 stays selected.
        if (i > 0 && selected == 0 && m_types[i].nNummer == def.m_nNummer) selected = int(i);
    }
    auto* form = new QFormLayout;
    form->addRow("Type:", m_pType);
    for (int i = 0; i < kFields; ++i) {
        m_apFields[size_t(i)] = new QLineEdit(this);
        m_apFields[size_t(i)]->setMaxLength(5);
        form->addRow(kSpecs[i].label, m_apFields[size_t(i)]);
    }
    // Only the address is filled here. The other fields come from the direct OnType call below,
    // because setCurrentIndex does not emit activated.
    m_apFields[kAdr]->setText(QString::number(def.m_nAdresse));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(m_pType, &QComboBox::activated, this, &CModulDefDlg::OnType);
    m_pType->setCurrentIndex(selected);
    OnType(selected);
}

void CModulDefDlg::OnType(int item) {
    if (item < 0 || item >= int(m_types.size())) return;
    const SModulType& t = m_types[size_t(item)];
    const int32_t values[] = {t.nE, t.nEA, t.nA, t.nR};
    for (int i = 0; i < 4; ++i)
        m_apFields[size_t(i)]->setText(QString::number(values[i]));
    m_apFields[kNummer]->setText(QString::number(t.nNummer));
    // A catalogue type fixes its layout and number; only the free entry can be typed.
    for (int i : {int(kE), int(kEA), int(kA), int(kR), int(kNummer)})
        m_apFields[size_t(i)]->setEnabled(item == 0);
}

void CModulDefDlg::accept() {
    // The first field that fails stops the loop and has its refusal shown at that field. Neither
    // the definition nor the dialog changes.
    int64_t values[kFields] = {};
    for (int i = 0; i < kFields; ++i) {
        std::string refusal;
        if (!svx::TakeInteger(m_apFields[size_t(i)]->text().toStdString(), 0, kSpecs[i].max,
                              values[i], refusal)) {
            svx::RefuseInput(nullptr, this, m_apFields[size_t(i)], refusal);
            return;
        }
    }
    m_def.m_nE = int32_t(values[kE]);
    m_def.m_nEA = int32_t(values[kEA]);
    m_def.m_nA = int32_t(values[kA]);
    m_def.m_nR = int32_t(values[kR]);
    m_def.m_nAdresse = int32_t(values[kAdr]);
    m_def.m_nNummer = int32_t(values[kNummer]);
    // currentIndex is -1 on an empty combo. Clamping to 0 takes the free entry's name, which
    // m_types always holds.
    const int item = std::max(m_pType->currentIndex(), 0);
    m_def.m_strName = m_types[size_t(item)].strName;
    QDialog::accept();
}
