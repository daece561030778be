// The Service page's window (template 135): identification texts (shown only), the hardware
// data with their range checks against the drive's limits, the fieldbus settings and the two
// buttons "Resolver justieren" and "Feldbus Anzeige".
#pragma once

#include <QWidget>

#include "drivelink/PageSvx.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <map>

class CPageHard;
class QLabel;
enum class EHardControl;

class PageHardView : public QWidget, public CPageView {
    Q_OBJECT
public:
    explicit PageHardView(CPageHard& page, QWidget* parent = nullptr);
    ~PageHardView() override;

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
    template <class T> T* Control(EHardControl control) const {
        auto it = m_controls.find(control);
        return it == m_controls.end() ? nullptr : qobject_cast<T*>(it->second);
    }
    void Enable();
    void FillBaud(int kind);
    void OnFeldbusChosen();
    void Refuse(EHardControl control, const std::string& text);

    CPageHard& m_page;
    bool m_bShowing = false;

    QLineEdit* m_pKennung;
    QLineEdit* m_pSoftware;
    QLineEdit* m_pStunden;
    QLabel* m_pAdresseLabel;
    int m_nBaudKind = -1; // which list the baud combo holds
    // Every control that has a rule, with the widgets that go with it (labels, units).
    std::map<EHardControl, QWidget*> m_controls;
    std::multimap<EHardControl, QWidget*> m_companions;
};
