// The comparison of a file with the drive: one row per key the load would take, the file's
// value beside the drive's, the rows that differ highlighted. From here the technician goes
// on to load the file (the normal load with its questions) or closes.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "config/ConfigCompare.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

class CCompareDlg : public QDialog {
    Q_OBJECT
public:
    // `canLoad`: whether a load is allowed now ("&Laden..." enabled).
    CCompareDlg(const std::vector<SConfigDiff>& rows, int level, const QString& file, bool canLoad,
                QWidget* parent = nullptr);

    QTableWidget* Table() const { return m_pTable; }
    QCheckBox* OnlyDifferences() const { return m_pOnly; }
    QPushButton* LoadButton() const { return m_pLoad; }
    QLabel* Summary() const { return m_pSummary; }
    // Rows not hidden by "nur Unterschiede".
    int ShownRows() const;

private:
    void Filter();

    std::vector<bool> m_abDiffers;
    QTableWidget* m_pTable;
    QCheckBox* m_pOnly;
    QPushButton* m_pLoad;
    QLabel* m_pSummary;
};
