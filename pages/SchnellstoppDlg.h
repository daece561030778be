// The quick-stop window (template 223), a child of the Status page while the drive is in
// quick stop. "Schnellstopp" (the default button) and "Aus" send their value; Escape and the
// close box send the code without data and leave the window open. The Status page closes it.
#pragma once

#include <QDialog>

#include "drivelink/PageSvx.h"

class CSchnellstopp;
class QPushButton;

class SchnellstoppDlg : public QDialog, public CPageView {
    Q_OBJECT
public:
    explicit SchnellstoppDlg(CSchnellstopp& page, QWidget* parent = nullptr);
    ~SchnellstoppDlg() override;

    // CPageView: the window has no fields.
    void ShowFields() override {}
    bool TakeFields() override { return true; }

    QPushButton* Schnellstopp() const { return m_pSchnellstopp; }
    QPushButton* Aus() const { return m_pAus; }

    // Escape: the drive is told, the window stays.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CSchnellstopp& m_page;
    QPushButton* m_pSchnellstopp;
    QPushButton* m_pAus;
};
