// The windows of the Status page (template 132) and of the status monitor (template 268):
// the nine values with their units and the 38 indicators in the groups "Status", "Störung"
// and "Warnung"; the page adds "Anzeigen" and "Schnellstopp".
#pragma once

#include <QWidget>
#include <array>

#include "drivelink/PageSvxView.h"
#include "pages/PageStatus.h"

class CIndicator;
class QLabel;
class QLineEdit;
class QPushButton;

// What both windows show: the values and the indicators of a CStatusDisplay.
class CStatusPanel : public QWidget {
    Q_OBJECT
public:
    enum class EKind { Page, Monitor };
    // `buttons` (may be null) goes below the values.
    CStatusPanel(EKind kind, QWidget* buttons, QWidget* parent = nullptr);

    // Labels and units from the conversion, then the values and the indicators.
    void Show(const CStatusDisplay& display);

    QLineEdit* Value(int value) const { return m_apValue[size_t(value)]; }
    CIndicator* Lamp(int index) const { return m_apLamp[size_t(index)]; }
    QLabel* SpeedLabel() const { return m_pSpeedLabel; }
    QLabel* TorqueLabel() const { return m_pTorqueLabel; }
    QLabel* Unit(int value) const { return m_apUnit[size_t(value)]; }

private:
    std::array<QLineEdit*, kStatusShown> m_apValue{};
    std::array<QLabel*, kStatusShown> m_apUnit{};
    std::array<CIndicator*, kStatusLampCount> m_apLamp{};
    QLabel* m_pSpeedLabel = nullptr;
    QLabel* m_pTorqueLabel = nullptr;
};

class PageStatusView : public CPageSvxView {
    Q_OBJECT
public:
    explicit PageStatusView(CPageStatus& page, QWidget* parent = nullptr);
    ~PageStatusView() override; // polling suspended: the page polls while it is shown

    // CPageView
    void ShowFields() override;
    bool TakeFields() override { return true; }

    CStatusPanel* Panel() const { return m_pPanel; }
    QPushButton* Anzeigen() const { return m_pAnzeigen; }
    QPushButton* Schnellstopp() const { return m_pSchnellstopp; }

private:
    CPageStatus& m_status;
    CStatusPanel* m_pPanel;
    QPushButton* m_pAnzeigen;
    QPushButton* m_pSchnellstopp;
};

// The content of the status monitor's window (the monitor frame adds "Optionen").
class PageShowStatusView : public QWidget, public CPageView {
    Q_OBJECT
public:
    explicit PageShowStatusView(CPageShowStatus& monitor, QWidget* parent = nullptr);
    ~PageShowStatusView() override;

    // CPageView: the refresh the monitor posted itself after new data.
    void ShowFields() override;
    bool TakeFields() override { return true; }

    CStatusPanel* Panel() const { return m_pPanel; }

private:
    CPageShowStatus& m_monitor;
    CStatusPanel* m_pPanel;
};
