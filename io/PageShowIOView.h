// The contents of the two IO monitor windows: lamp rows for the drive's own IOs and the IO box
// (" I/O"), and the IO-bus values with position, speed and torque (" I/O-Bus").
#pragma once

#include <QWidget>

#include <array>

#include "drivelink/PageSvx.h"

class CIndicator;
class CPageShowIO;
class CPageShowIOBus;
class QLabel;
class QLineEdit;

class PageShowIOView : public QWidget, public CPageView {
    Q_OBJECT
public:
    PageShowIOView(CPageShowIO& monitor, QWidget* parent);
    ~PageShowIOView() override;

    void ShowFields() override;
    bool TakeFields() override { return true; }

    // The lamps in the order of the window: "Eingang", "Ausgang", "Bremse freigeschaltet" of
    // the drive; "Start" .. "Eingang" of the box inputs; "Ausgang" .. "Sollwert erreicht" of
    // the box outputs.
    static constexpr int kLamps = 13;
    CIndicator* Lamp(int i) const { return m_apLamps[size_t(i)]; }
    QLineEdit* Bcd() const { return m_pBcd; }

private:
    CPageShowIO& m_monitor;
    std::array<CIndicator*, kLamps> m_apLamps{};
    QLineEdit* m_pBcd;
};

class PageShowIOBusView : public QWidget, public CPageView {
    Q_OBJECT
public:
    PageShowIOBusView(CPageShowIOBus& monitor, QWidget* parent);
    ~PageShowIOBusView() override;

    void ShowFields() override;
    bool TakeFields() override { return true; }

    // "A1:", "A2:", "A3:", position, speed, torque, "Externe Position:", "Abweichung:".
    enum EField { kA1, kA2, kA3, kPosition, kSpeed, kTorque, kExternal, kDeviation, kFields };
    QLineEdit* Field(int i) const { return m_apFields[size_t(i)]; }

private:
    CPageShowIOBus& m_monitor;
    std::array<QLineEdit*, kFields> m_apFields{};
    std::array<QLabel*, kFields> m_apNames{};
    std::array<QLabel*, kFields> m_apUnits{};
};
