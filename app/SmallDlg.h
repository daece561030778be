// The small dialogs of the program shell: drive choice, polling period, about box.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class CUiHost;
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

// "Option" (template 246), the update-time dialog of the Status page and of the monitors:
// "Updatezeit:" in ms. A value outside 50 to 1000, or a text that is no number, is refused
// with the framework's message (through `ui` when given) and the dialog stays open.
class CStatusOptionen : public QDialog {
    Q_OBJECT
public:
    CStatusOptionen(unsigned period_ms, CUiHost* ui = nullptr, QWidget* parent = nullptr);
    unsigned Period() const { return m_nPeriod; }
    QLineEdit* Field() const { return m_pPeriod; }
    void accept() override;

private:
    CUiHost* m_pUi;
    QLineEdit* m_pPeriod;
    unsigned m_nPeriod;
};

// "Info über ..." with the program's version block.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    CAboutDlg(const CVersionInfo& version, QWidget* parent = nullptr);
};
