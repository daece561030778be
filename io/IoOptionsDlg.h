// The IO options dialog "Option": SV1030 support, "3 IOs", "Analog Input" and the IO-bus
// choice "Tessaronyx" / "IO-Bus". The asking page says which of them can be changed; the
// others are shown greyed.
#pragma once

#include <QDialog>

#include "drivelink/UiHost.h"

class QCheckBox;
class QRadioButton;

class CIoOptionsDlg : public QDialog {
    Q_OBJECT
public:
    explicit CIoOptionsDlg(const SIoOptions& options, QWidget* parent = nullptr);
    // The values as the dialog holds them now.
    SIoOptions Options() const;

    QCheckBox* Sv1030() const { return m_pSv1030; }
    QCheckBox* ThreeIOs() const { return m_p3IOs; }
    QCheckBox* Analog() const { return m_pAnalog; }
    QRadioButton* Tessaronyx() const { return m_pTessaronyx; }
    QRadioButton* IoBus() const { return m_pIoBus; }

private:
    SIoOptions m_options;
    QCheckBox* m_pSv1030;
    QCheckBox* m_p3IOs;
    QCheckBox* m_pAnalog;
    QRadioButton* m_pTessaronyx;
    QRadioButton* m_pIoBus;
};
