// The Service page's window (template 135): identification texts (shown only), the hardware
// data with their range checks against the drive's limits, the fieldbus settings and the two
// buttons "Resolver justieren" and "Feldbus Anzeige".
#pragma once

#include "drivelink/PageSvxView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

class CPageHard;
class QLabel;
enum class EHardControl;

class PageHardView : public CPageSvxView {
    Q_OBJECT
public:
    explicit PageHardView(CPageHard& page, QWidget* parent = nullptr);

    // CPageView
    void ShowFields() override;
    bool TakeFields() override;

    // The controls, for the tests.
    QLineEdit* Edit(EHardControl control) const { return Control<QLineEdit>(control); }
    QCheckBox* Check(EHardControl control) const { return Control<QCheckBox>(control); }
    QComboBox* Combo(EHardControl control) const { return Control<QComboBox>(control); }
    QPushButton* Button(EHardControl control) const { return Control<QPushButton>(control); }
    QLineEdit* Kennung() const { return m_pKennung; }
    QLineEdit* Software() const { return m_pSoftware; }
    QLineEdit* Stunden() const { return m_pStunden; }
    QLabel* AdresseLabel() const { return m_pAdresseLabel; }

private:
    void Enable();
    void FillBaud(int kind);
    void OnFeldbusChosen();

    CPageHard& m_hard;
    bool m_bShowing = false;

    QLineEdit* m_pKennung;
    QLineEdit* m_pSoftware;
    QLineEdit* m_pStunden;
    QLabel* m_pAdresseLabel;
    int m_nBaudKind = -1; // which list the baud combo holds
};
