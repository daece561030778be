// The window of the local IO on X4: per input the drive functions its terms act on, per output
// its function and polarity, and the live states while a drive is online (polled every 200 ms).
#pragma once

#include "drivelink/PageSvxView.h"

#include <array>

class CIndicator;
class CPageIO3Local;
class QButtonGroup;
class QComboBox;
class QListWidget;
class QRadioButton;
class QTimer;

class PageIO3LocalView : public CPageSvxView {
    Q_OBJECT
public:
    explicit PageIO3LocalView(CPageIO3Local& page, QWidget* parent = nullptr);
    ~PageIO3LocalView() override;

    // CPageView
    void ShowFields() override;
    bool TakeFields() override;
    // The live states as the page last read them.
    void ShowState();

    QListWidget* Targets(int input) const { return m_apTargets[size_t(input)]; }
    QComboBox* Function(int output) const { return m_apFunction[size_t(output)]; }
    QRadioButton* Low(int output) const { return m_apLow[size_t(output)]; }
    CIndicator* InputLamp(int input) const { return m_apIn[size_t(input)]; }
    CIndicator* OutputLamp(int output) const { return m_apOut[size_t(output)]; }

private:
    CPageIO3Local& m_local;
    std::array<QListWidget*, 3> m_apTargets{};
    std::array<QComboBox*, 3> m_apFunction{};
    std::array<QRadioButton*, 3> m_apHigh{};
    std::array<QRadioButton*, 3> m_apLow{};
    std::array<CIndicator*, 3> m_apIn{};
    std::array<CIndicator*, 3> m_apOut{};
    QTimer* m_pTimer;
};
