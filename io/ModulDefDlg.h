// The "Modul" dialog: the type of an IO-bus module from the catalogue (or "unbekannt" with
// free counts and number), its byte counts, bus address and ident number.
#pragma once

#include <QDialog>

#include <vector>

#include "io/ModulDef.h"

class QComboBox;
class QLineEdit;

class CModulDefDlg : public QDialog {
    Q_OBJECT
public:
    explicit CModulDefDlg(CModulDef& def, QWidget* parent = nullptr);

    QComboBox* Type() const { return m_pType; }
    QLineEdit* Field(int i) const { return m_apFields[size_t(i)]; }
    // Field order: #E, #E/A, #A, #R, Adr, Nummer.
    enum EField { kE, kEA, kA, kR, kAdr, kNummer, kFields };

    void accept() override;

private:
    void OnType(int item);

    CModulDef& m_def;
    std::vector<SModulType> m_types; // item 0 = "unbekannt" with the definition's values
    QComboBox* m_pType;
    std::array<QLineEdit*, kFields> m_apFields{};
};
