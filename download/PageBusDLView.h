// The download page's window (template 205): the module in the group "Modul" (its caption is the
// module's label), its address with a spin, the buttons, the state in "Programm:", the progress
// of a download and "Remote".
#pragma once

#include "drivelink/PageSvxView.h"

class CPageBusDL;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

class PageBusDLView : public CPageSvxView {
    Q_OBJECT
public:
    explicit PageBusDLView(CPageBusDL& page, QWidget* parent = nullptr);

    // CPageView
    void ShowFields() override;
    bool TakeFields() override;

    // The controls, for the tests.
    QGroupBox* Modul() const { return m_pModul; }
    QSpinBox* Adresse() const { return m_pAdresse; }
    QLineEdit* Programm() const { return m_pProgramm; }
    QProgressBar* Progress() const { return m_pProgress; }
    QCheckBox* RemoteBox() const { return m_pRemote; }
    QPushButton* Button(int id) const;

private:
    void Enable();

    CPageBusDL& m_dl;
    QGroupBox* m_pModul;
    QSpinBox* m_pAdresse;
    QLineEdit* m_pProgramm;
    QProgressBar* m_pProgress;
    QCheckBox* m_pRemote;
};
