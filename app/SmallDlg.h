// The small dialogs of the program shell: drive choice, polling period, about box.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QComboBox;
class QSpinBox;
class CVersionInfo;

// "Antrieb wählen": one entry per drive found on the bus; the first is preselected.
class CDriveChoiceDlg : public QDialog {
    Q_OBJECT
public:
    CDriveChoiceDlg(const std::vector<std::string>& entries, QWidget* parent = nullptr);
    int Chosen() const; // index of the chosen entry

private:
    QComboBox* m_pList;
};

// "Option": the monitor's update period in ms, 50 to 1000.
class CPeriodDlg : public QDialog {
    Q_OBJECT
public:
    CPeriodDlg(unsigned period_ms, QWidget* parent = nullptr);
    unsigned Period() const;

private:
    QSpinBox* m_pPeriod;
};

// "Info über ..." with the program's version block.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    CAboutDlg(const CVersionInfo& version, QWidget* parent = nullptr);
};
