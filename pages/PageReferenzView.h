// The homing page's window (template 165): the three choices as radio groups, homing speed and
// torque with their sliders, the absolute resolver position, and the group "Referenz" with its
// four buttons and the reference position.
#pragma once

#include "drivelink/PageSvxView.h"

class CPageReferenz;
class CSvxSliderCtrl;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;

class PageReferenzView : public CPageSvxView {
    Q_OBJECT
public:
    explicit PageReferenzView(CPageReferenz& page, QWidget* parent = nullptr);

    // CPageView
    void ShowFields() override;
    bool TakeFields() override;

    // The controls, for the tests.
    QLineEdit* Drehzahl() const { return m_pDrehzahl; }
    QLineEdit* Moment() const { return m_pMoment; }
    QLineEdit* Resolverlage() const { return m_pResolverlage; }
    QLineEdit* Referenzposition() const { return m_pReferenzposition; }
    QButtonGroup* Art() const { return m_pArt; }
    CSvxSliderCtrl* DrehzahlSlider() const { return m_pDrehzahlSlider; }

private:
    CPageReferenz& m_ref;

    QButtonGroup* m_pArt;
    QButtonGroup* m_pStart;
    QButtonGroup* m_pStartPosition;
    QLabel* m_pDrehzahlName;
    QLabel* m_pMomentName;
    QLabel* m_pDrehzahlUnit;
    QLabel* m_pMomentUnit;
    QLabel* m_pPositionUnit;
    CSvxSliderCtrl* m_pDrehzahlSlider;
    CSvxSliderCtrl* m_pMomentSlider;
    QLineEdit* m_pDrehzahl;
    QLineEdit* m_pMoment;
    QLineEdit* m_pResolverlage;
    QLineEdit* m_pReferenzposition;
};
