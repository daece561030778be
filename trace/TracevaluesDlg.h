// The window "Aufzeichnungsdaten" (dialog 249): a list view of the values at t1, t2 and
// between them. Modeless; it stays when the trace page's window goes and lives as long as the
// main window.
#pragma once

#include "trace/Tracevalues.h"

#include <QDialog>

class QTreeWidget;

class TracevaluesDlg : public QDialog, public CTracevaluesWindow {
    Q_OBJECT
public:
    TracevaluesDlg(CTracevalues& values, QWidget* parent = nullptr);
    ~TracevaluesDlg() override;

    void ShowValues() override;
    QTreeWidget* List() const { return m_pList; }

private:
    CTracevalues& m_values;
    QTreeWidget* m_pList;
};
