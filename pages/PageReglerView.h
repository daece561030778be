// The Regler page's window (template 133): the speed controller, the position controller with
// the signal selection below it, the limits and windows, and the extended controller data.
#pragma once

#include "drivelink/PageSvxView.h"

#include <map>
#include <vector>

class CPageRegler;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
enum class EReglerControl;

class PageReglerView : public CPageSvxView {
    Q_OBJECT
public:
    explicit PageReglerView(CPageRegler& page, QWidget* parent = nullptr);

    // CPageView
    void ShowFields() override;
    bool TakeFields() override;

    // The controls, for the tests.
    QLineEdit* Edit(EReglerControl id) const;
    QComboBox* StoppOption() const { return m_pStoppOption; }
    QCheckBox* Stromlos() const { return m_pStromlos; }
    QComboBox* Stoerung() const { return m_pStoerung; }
    QComboBox* Signal() const { return m_pSignal; }
    QLabel* UnitLabel(EReglerControl id) const;

private:
    void Enable();
    void ShowSignals();

    CPageRegler& m_regler;

    QComboBox* m_pStoppOption;
    QCheckBox* m_pStromlos;
    QComboBox* m_pStoerung;
    QComboBox* m_pSignal;
    std::vector<EReglerControl> m_edits;       // in the order they are checked
    std::map<EReglerControl, QLabel*> m_units; // the unit shown behind an edit
};
