// The motion records page's window (template 136): the record number with its spin, the
// commands, the mode and direction, the target with its label, speed and torque with their
// sliders and sources, the ramps, the wait time and the next record.
#pragma once

#include "drivelink/PageSvxView.h"

class CPageFahrdaten;
class CSvxSliderCtrl;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
enum class EFahrdatenControl;

class PageFahrdatenView : public CPageSvxView {
    Q_OBJECT
public:
    explicit PageFahrdatenView(CPageFahrdaten& page, QWidget* parent = nullptr);

    // CPageView
    void ShowFields() override;
    bool TakeFields() override;

    // The controls, for the tests.
    QLineEdit* Nummer() const { return m_pNummer; }
    QToolButton* Up() const { return m_pUp; }
    QToolButton* Down() const { return m_pDown; }
    QLineEdit* Position() const { return m_pPosition; }
    QLabel* PositionLabel() const { return m_pPositionLabel; }
    QRadioButton* Mode(int art) const;
    QLineEdit* Edit(EFahrdatenControl id) const;
    QComboBox* Combo(EFahrdatenControl id) const;
    CSvxSliderCtrl* DrehzahlSlider() const { return m_pDrehzahlSlider; }
    CSvxSliderCtrl* MomentSlider() const { return m_pMomentSlider; }

private:
    void Enable();
    void OnMode(int art);
    void OnValueTyped(bool speed);
    void OnRampFinished(QLineEdit* edit, int field);

    CPageFahrdaten& m_fahr;
    bool m_bShowing = false;

    QLineEdit* m_pNummer;
    QToolButton* m_pUp;
    QToolButton* m_pDown;
    QPushButton* m_pStart;
    QPushButton* m_pStop;
    QCheckBox* m_pEinzelschritt;
    QPushButton* m_pIstposition;
    QLabel* m_pPositionLabel;
    QLineEdit* m_pPosition;
    QLineEdit* m_pFolgesatz;
    QLineEdit* m_pWartezeit;
    QButtonGroup* m_pModes;
    QButtonGroup* m_pRichtung;
    QCheckBox* m_pBremse;
    QComboBox* m_pDrehzahlQuelle;
    QComboBox* m_pMomentQuelle;
    CSvxSliderCtrl* m_pDrehzahlSlider;
    CSvxSliderCtrl* m_pMomentSlider;
    QLineEdit* m_pDrehzahl;
    QLineEdit* m_pMoment;
    QLabel* m_pDrehzahlName;
    QLabel* m_pMomentName;
    QLabel* m_pDrehzahlUnit;
    QLabel* m_pMomentUnit;
    QLineEdit* m_pBeschleunigung;
    QLineEdit* m_pVerzoegerung;
    QLabel* m_pBeschleunigungUnit;
    QLabel* m_pVerzoegerungUnit;
    QComboBox* m_pBRampe;
    QComboBox* m_pVRampe;
};
