/*
 * Builds a dialog that sets a file against the drive: a selectable label with the file's absolute
 * path and the level, a bold summary of how many rows differ, a read-only four-column table
 * (section, key, file value, drive value), a checkbox that hides the rows that agree, and Load and
 * Close buttons. The constructor fills the table and m_abDiffers together, one entry per row, and
 * Filter hides rows by reading that vector at the same index. Load accepts the dialog and Close
 * rejects it, so the caller acts on the dialog's result.
 */
#include "app/CompareDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "drivelink/StringTable.h"
#include "platform/Encoding.h"

namespace {

using namespace svx;

QString Text(unsigned id) {
    return QString::fromUtf8(svx::LoadString(id));
}

// Texts from the file or the drive, their control characters shown, not acted on.
QString Shown(const std::string& text) {
    return QString::fromStdString(svx::PrintableText(text));
}

// Zero and one have their own texts; any larger count, say 3, is formatted into
// kIdCompareDifferences.
QString SummaryText(size_t differences) {
    if (differences == 0) return Text(kIdCompareEqual);
    if (differences == 1) return Text(kIdCompareOneDifference);
    return QString::fromStdString(svx::FormatString(kIdCompareDifferences, (long long)differences));
}

} // namespace

CCompareDlg::CCompareDlg(const std::vector<SConfigDiff>& rows, int level, const QString& file,
                         bool canLoad, QWidget* parent)
    : QDialog(parent) {
    setObjectName("CCompareDlg");
    setWindowTitle(Text(kIdCompareCaption) + " – " + QFileInfo(file).fileName());
    auto* layout = new QVBoxLayout(this);
    auto* where = new QLabel(QFileInfo(file).absoluteFilePath() + "\n" +
                                 QString::fromStdString(svx::FormatString(kIdCompareLevel, level)),
                             this);
    where->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(where);

    // Counted before the table is built, because both the summary and the checkbox's starting
    // state depend on it.
    size_t differences = 0;
    for (const SConfigDiff& r : rows)
        differences += r.bDiffers ? 1 : 0;
    m_pSummary = new QLabel(SummaryText(differences), this);
    QFont bold = m_pSummary->font();
    bold.setBold(true);
    m_pSummary->setFont(bold);
    layout->addWidget(m_pSummary);

    m_pTable = new QTableWidget(int(rows.size()), 4, this);
    m_pTable->setHorizontalHeaderLabels({Text(kIdCompareSection), Text(kIdCompareKey),
                                         Text(kIdCompareFile), Text(kIdCompareDrive)});
    m_pTable->verticalHeader()->hide();
    m_pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTable->horizontalHeader()->setStretchLastSection(true);
    // A highlighted row reads the same in light and dark themes.
    const QColor differsBack(255, 214, 204), differsText(0, 0, 0);
    for (int i = 0; i < int(rows.size()); ++i) {
        const SConfigDiff& r = rows[size_t(i)];
        const QString cells[] = {Shown(r.strSection), Shown(r.strKey),
                                 Shown(CConfigCompare::FileText(r)), Shown(r.strDrive)};
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (r.bDiffers) {
                item->setBackground(differsBack);
                item->setForeground(differsText);
                // Only the file and drive columns (2 and 3) turn bold; section and key keep the
                // plain font.
                if (c >= 2) item->setFont(bold);
            }
            m_pTable->setItem(i, c, item);
        }
        // Pushed in row order, so entry i belongs to table row i; Filter indexes it by row number
        // without a bounds check.
        m_abDiffers.push_back(r.bDiffers);
    }
    m_pTable->verticalHeader()->setDefaultSectionSize(m_pTable->fontMetrics().height() + 8);
    m_pTable->resizeColumnsToContents();
    m_pTable->setCurrentItem(nullptr);
    layout->addWidget(m_pTable, 1);

    m_pOnly = new QCheckBox(Text(kIdCompareOnlyDifferences), this);
    // The differences are what the technician came for.
    m_pOnly->setChecked(differences != 0);
    connect(m_pOnly, &QCheckBox::toggled, this, [this] { Filter(); });
    layout->addWidget(m_pOnly);

    auto* buttons = new QDialogButtonBox(this);
    m_pLoad = buttons->addButton(Text(kIdCompareLoad), QDialogButtonBox::AcceptRole);
    m_pLoad->setEnabled(canLoad);
    QPushButton* close = buttons->addButton(Text(kIdClose), QDialogButtonBox::RejectRole);
    // Enter closes the dialog rather than starting a load.
    close->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Applies the checkbox's starting state once; after that, each toggle runs Filter again.
    Filter();
    resize(720, 480);
}

void CCompareDlg::Filter() {
    const bool only = m_pOnly->isChecked();
    for (int i = 0; i < m_pTable->rowCount(); ++i)
        m_pTable->setRowHidden(i, only && !m_abDiffers[size_t(i)]);
}

// Counts the rows Filter left visible; with the checkbox off this is every row.
int CCompareDlg::ShownRows() const {
    int n = 0;
    for (int i = 0; i < m_pTable->rowCount(); ++i)
        n += m_pTable->isRowHidden(i) ? 0 : 1;
    return n;
}
