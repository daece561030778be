/*
 * Shows a CTracevalues as a modeless list with one item per row and the row title in column 0. The
 * dialog registers itself as the values' window, so each Fill or Clear calls ShowValues.
 * ShowValues copies columns 1 to 3 into the items and widens those columns to fit their texts.
 */
#include "trace/TracevaluesDlg.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

TracevaluesDlg::TracevaluesDlg(CTracevalues& values, QWidget* parent)
    : QDialog(parent), m_values(values) {
    setWindowTitle(QStringLiteral("Aufzeichnungsdaten"));
    setModal(false);
    m_pList = new QTreeWidget;
    m_pList->setRootIsDecorated(false);
    m_pList->setColumnCount(CTracevalues::kColumns);
    QStringList titles;
    for (int c = 0; c < CTracevalues::kColumns; ++c)
        titles << QString::fromUtf8(CTracevalues::ColumnTitle(c));
    m_pList->setHeaderLabels(titles);
    m_pList->header()->setDefaultAlignment(Qt::AlignCenter);
    m_pList->header()->setStretchLastSection(false);
    for (int r = 0; r < CTracevalues::kRows; ++r) {
        auto* item = new QTreeWidgetItem(m_pList);
        item->setText(0, QString::fromUtf8(CTracevalues::RowTitle(r)));
        for (int c = 0; c < CTracevalues::kColumns; ++c)
            item->setTextAlignment(c, Qt::AlignCenter);
    }
    // Four centred columns, 80 wide, wider where a text needs it.
    for (int c = 0; c < CTracevalues::kColumns; ++c)
        m_pList->setColumnWidth(c, 80);
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(4, 4, 4, 4);
    top->addWidget(m_pList);
    // The width fits four 80-pixel columns plus margins, giving 344. The height fits the header
    // and five rows of the font's height plus 6.
    resize(4 * 80 + 24, m_pList->header()->sizeHint().height() +
                            CTracevalues::kRows * (fontMetrics().height() + 6) + 16);
    m_values.SetWindow(this);
    ShowValues();
}

TracevaluesDlg::~TracevaluesDlg() {
    // Unregisters only while it is still the registered window, so a dialog that registered
    // afterwards is not detached.
    if (m_values.Window() == this) m_values.SetWindow(nullptr);
}

void TracevaluesDlg::ShowValues() {
    for (int r = 0; r < CTracevalues::kRows; ++r) {
        // Relies on the constructor having made exactly kRows items in row order.
        QTreeWidgetItem* item = m_pList->topLevelItem(r);
        for (int c = 1; c < CTracevalues::kColumns; ++c)
            item->setText(c, QString::fromStdString(m_values.Cell(r, c)));
    }
    // A long value widens its column rather than being cut.
    for (int c = 1; c < CTracevalues::kColumns; ++c) {
        // Each update starts again from 80, so a column shrinks back once its long text is gone.
        // E.g. a text 100 pixels wide makes the column 116.
        int width = 80;
        for (int r = 0; r < CTracevalues::kRows; ++r)
            width = std::max(
                width,
                m_pList->fontMetrics().horizontalAdvance(m_pList->topLevelItem(r)->text(c)) + 16);
        m_pList->setColumnWidth(c, width);
    }
}
