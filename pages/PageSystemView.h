// The System page's window (template 164): the axis settings and the "Umrechnung" group,
// read left to right as "that many user units / that many drive units".
#pragma once

#include "drivelink/PageSvxView.h"

class CPageSystem;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
enum class ESystemControl;

class PageSystemView : public CPageSvxView {
    Q_OBJECT
public:
    explicit PageSystemView(CPageSystem& page, QWidget* parent = nullptr);

    // CPageView
    void ShowFields() override;
    bool TakeFields() override;

    // The controls, for the tests.
    QRadioButton* Ohne() const { return m_pOhne; }
    QRadioButton* Mit() const { return m_pMit; }
    QCheckBox* Modulo() const { return m_pModulo; }
    QRadioButton* Rechts() const { return m_pRechts; }
    QRadioButton* Links() const { return m_pLinks; }
    QComboBox* Einheit() const { return m_pEinheit; }
    QComboBox* Zeit() const { return m_pZeit; }
    QLineEdit* EndschalterLinks() const { return m_pEndLinks; }
    QLineEdit* EndschalterRechts() const { return m_pEndRechts; }
    QLineEdit* ReferenzOffset() const { return m_pOffset; }
    QLineEdit* AnwenderMenge() const { return m_pAnwenderMenge; }
    QComboBox* AnwenderEinheit() const { return m_pAnwenderEinheit; }
    QLineEdit* AntriebMenge() const { return m_pAntriebMenge; }
    QComboBox* AntriebEinheit() const { return m_pAntriebEinheit; }

private:
    void Enable();
    // A unit changed: the positions are shown again in the new units.
    void OnUnitsChanged();

    CPageSystem& m_system;
    bool m_bShowing = false;

    QRadioButton* m_pOhne;
    QRadioButton* m_pMit;
    QCheckBox* m_pModulo;
    QRadioButton* m_pRechts;
    QRadioButton* m_pLinks;
    QComboBox* m_pEinheit;
    QComboBox* m_pZeit;
    QLineEdit* m_pEndLinks;
    QLineEdit* m_pEndRechts;
    QLineEdit* m_pOffset;
    QLineEdit* m_pAnwenderMenge;
    QComboBox* m_pAnwenderEinheit;
    QLineEdit* m_pAntriebMenge;
    QComboBox* m_pAntriebEinheit;
    QLabel* m_apUnit[3];
};
