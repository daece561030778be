// The options of the Regler page ("Option", template 224): whether the drive has a position
// controller ("Lageregler") and the extended controller data ("Max. Rampenwerte").
#pragma once

#include <QDialog>

class QCheckBox;

class CReglerOptionDlg : public QDialog {
    Q_OBJECT
public:
    // `rampenChangeable` false greys "Max. Rampenwerte": it follows the drive online.
    CReglerOptionDlg(bool lageRegler, bool rampen, bool rampenChangeable,
                     QWidget* parent = nullptr);

    QCheckBox* LageRegler() const { return m_pLageRegler; }
    QCheckBox* Rampen() const { return m_pRampen; }

    // Shows the dialog modally; false = cancelled, the flags unchanged.
    static bool Ask(bool& lageRegler, bool& rampen, bool rampenChangeable, QWidget* parent);

private:
    QCheckBox* m_pLageRegler;
    QCheckBox* m_pRampen;
};
