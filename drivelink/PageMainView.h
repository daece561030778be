// The Setup page's window: "Betriebsart" radios, "Passwort ändern", "Werkseinstellung..." and
// the interface list.
#pragma once

#include <QWidget>
#include <array>

#include "drivelink/PageMain.h"

class QRadioButton;
class QComboBox;
class QPushButton;
class QButtonGroup;

// The Setup page's window, reached by its CPageMain only through the CPageView interface.
class CPageMainView : public QWidget, public CPageView {
    Q_OBJECT
public:
    CPageMainView(CPageMain& page, QWidget* parent = nullptr);
    ~CPageMainView() override;
    void ShowFields() override;
    // Level and port changes go to the page as they happen, so there is never pending input to
    // take back or refuse.
    bool TakeFields() override { return true; }

    // level must lie in 0..kLevels-1; it isn't range-checked.
    QRadioButton* Radio(int level) const { return m_apRadio[size_t(level)]; }
    QComboBox* PortList() const { return m_pPort; }
    QPushButton* ChangePasswordButton() const { return m_pChangePassword; }
    QPushButton* DefaultsButton() const { return m_pDefaults; }

private:
    void FillPorts();

    CPageMain& m_page;
    // Indexed by level, in the order the radios were created.
    std::array<QRadioButton*, CPageMain::kLevels> m_apRadio{};
    QButtonGroup* m_pGroup;
    QComboBox* m_pPort;
    QPushButton* m_pChangePassword;
    QPushButton* m_pDefaults;
    // Set while the view writes into its own widgets, so the resulting signals are ignored.
    bool m_bShowing = false;
};
