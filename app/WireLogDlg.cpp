/*
 * Shows the link's wire log in a table window that refreshes on a timer. A table model keeps
 * copies of the entries, oldest first, and trims them to the log's capacity. Update reads the
 * log's sequence numbers from m_nNext up to NextSeq, copies each entry the log still holds and
 * appends the copies to the model. Pause stops the timer. Clear empties both the log and the
 * model. Copy and save both build their text from the model rows through LinesText.
 */
#include "app/WireLogDlg.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <deque>
#include <set>
#include <vector>

#include "drivelink/StringTable.h"
#include "drivelink/WireLog.h"

namespace {

using namespace svx;

QString Text(unsigned id) {
    return QString::fromUtf8(svx::LoadString(id));
}

} // namespace

// The entries shown, oldest first, at most as many as the log keeps. The texts of a row are
// made when the view paints it.
class CWireLogModel : public QAbstractTableModel {
public:
    enum EColumn { kTime, kDir, kCode, kLine, kColumns };

    explicit CWireLogModel(QObject* parent) : QAbstractTableModel(parent) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : kColumns;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // A row past the end yields an empty value, the same as any role or column not handled
        // below.
        if (!index.isValid() || size_t(index.row()) >= m_rows.size()) return {};
        const SWireEntry& e = m_rows[size_t(index.row())];
        if (role == Qt::DisplayRole) {
            switch (index.column()) {
            case kTime:
                return QString::fromStdString(svx::WireTime(e.time, false));
            case kDir:
                return QString::fromLatin1(svx::WireDirText(e.dir));
            case kCode:
                return QString::fromStdString(svx::WireCodeText(e));
            default:
                return QString::fromStdString(svx::WireLineText(e));
            }
        }
        if (role == Qt::TextAlignmentRole && index.column() == kDir) return int(Qt::AlignCenter);
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
        // Header text ids in EColumn order; a section outside 0..kColumns-1 gets no header text.
        static const unsigned ids[kColumns] = {kIdWireTime, kIdWireDirection, kIdWireCode,
                                               kIdWireRecord};
        return section >= 0 && section < kColumns ? Text(ids[section]) : QVariant();
    }

    // Keeps the model at no more than CWireLog::kCapacity rows. If the capacity were 10, with 8
    // rows shown: 5 fresh entries drop the 3 oldest rows and append all 5. 12 fresh entries drop
    // all 8 rows and keep only the last 10 fresh ones.
    void Append(std::vector<SWireEntry> fresh) {
        if (fresh.empty()) return;
        // What the log no longer keeps leaves the view too.
        const size_t total = m_rows.size() + fresh.size();
        if (total > CWireLog::kCapacity) {
            // Limited to the existing rows, because the fresh batch alone may exceed the capacity;
            // that excess is cut from the batch's front just below.
            const size_t drop = std::min(m_rows.size(), total - CWireLog::kCapacity);
            if (drop > 0) {
                beginRemoveRows({}, 0, int(drop) - 1);
                m_rows.erase(m_rows.begin(), m_rows.begin() + long(drop));
                endRemoveRows();
            }
            if (fresh.size() > CWireLog::kCapacity)
                fresh.erase(fresh.begin(), fresh.end() - long(CWireLog::kCapacity));
        }
        // The last index is inclusive, so the range covers exactly fresh.size() new rows after the
        // current end.
        beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + fresh.size()) - 1);
        for (SWireEntry& e : fresh)
            m_rows.push_back(std::move(e));
        endInsertRows();
    }
    void Clear() {
        beginResetModel();
        m_rows.clear();
        endResetModel();
    }
    // No bounds check: row must lie in 0..rowCount()-1.
    const SWireEntry& Row(int row) const { return m_rows[size_t(row)]; }

private:
    std::deque<SWireEntry> m_rows;
};

// Qt::Window makes the dialog a window of its own, not a frame kept above its parent.
CWireLogDlg::CWireLogDlg(CWireLog& log, QWidget* parent) : QDialog(parent, Qt::Window), m_log(log) {
    setObjectName("CWireLogDlg");
    setWindowTitle(Text(kIdWireCaption));
    auto* layout = new QVBoxLayout(this);
    m_pModel = new CWireLogModel(this);
    m_pView = new QTableView(this);
    m_pView->setModel(m_pModel);
    m_pView->verticalHeader()->hide();
    m_pView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pView->setWordWrap(false);
    m_pView->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Rows of one height: the view need not measure 2000 of them.
    m_pView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A fixed row height of the font height plus 4 pixels.
    m_pView->verticalHeader()->setDefaultSectionSize(m_pView->fontMetrics().height() + 4);
    QHeaderView* header = m_pView->horizontalHeader();
    header->setStretchLastSection(true);
    // Column widths in widths of the digit '0': 14 for the time, 9 for the direction, 18 for the
    // code. The record column takes the rest.
    const int digit = m_pView->fontMetrics().horizontalAdvance('0');
    header->resizeSection(CWireLogModel::kTime, digit * 14);
    header->resizeSection(CWireLogModel::kDir, digit * 9);
    header->resizeSection(CWireLogModel::kCode, digit * 18);
    m_pView->setFocusPolicy(Qt::ClickFocus); // no cell framed before the user picks one
    layout->addWidget(m_pView, 1);

    auto* row = new QHBoxLayout;
    m_pPause = new QPushButton(Text(kIdWirePause), this);
    m_pPause->setCheckable(true);
    connect(m_pPause, &QPushButton::toggled, this, [this](bool on) { SetPaused(on); });
    auto* clear = new QPushButton(Text(kIdWireClear), this);
    connect(clear, &QPushButton::clicked, this, [this] { Clear(); });
    auto* copy = new QPushButton(Text(kIdWireCopy), this);
    connect(copy, &QPushButton::clicked, this, [this] { OnCopy(); });
    auto* save = new QPushButton(Text(kIdWireSave), this);
    connect(save, &QPushButton::clicked, this, [this] { OnSave(); });
    auto* close = new QPushButton(Text(kIdClose), this);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    m_pCount = new QLabel(this);
    for (QWidget* w : {static_cast<QWidget*>(m_pPause), static_cast<QWidget*>(clear),
                       static_cast<QWidget*>(copy), static_cast<QWidget*>(save)})
        row->addWidget(w);
    row->addWidget(m_pCount, 1);
    row->addWidget(close);
    layout->addLayout(row);

    m_pTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, [this] { Update(); });
    m_pTimer->start(kPollPeriod_ms);
    // What the log holds from before the window opened is shown at once.
    m_nNext = m_log.FirstSeq();
    Update();
    resize(900, 480);
}

CWireLogDlg::~CWireLogDlg() = default;

int CWireLogDlg::Rows() const {
    return m_pModel->rowCount();
}

void CWireLogDlg::Update() {
    // Taking the larger value skips entries the log dropped since the last poll. Example: with
    // m_nNext 100, FirstSeq 150 and NextSeq 180, the entries 150..179 are read and m_nNext becomes
    // 180. An entry that At no longer returns is skipped.
    const uint64_t from = std::max(m_nNext, m_log.FirstSeq()), to = m_log.NextSeq();
    m_nNext = to;
    if (from < to) {
        std::vector<SWireEntry> fresh;
        fresh.reserve(size_t(to - from));
        for (uint64_t seq = from; seq < to; ++seq)
            if (const SWireEntry* e = m_log.At(seq)) fresh.push_back(*e);
        QScrollBar* bar = m_pView->verticalScrollBar();
        // Following the newest lines unless the user scrolled back to read.
        const bool follow = bar->value() == bar->maximum();
        m_pModel->Append(std::move(fresh));
        if (follow) m_pView->scrollToBottom();
    }
    // Refreshed on every call, so the count stays right after a Clear even when nothing new came.
    m_pCount->setText(
        QString::fromStdString(svx::FormatString(kIdWireEntries, (long long)m_pModel->rowCount())));
}

void CWireLogDlg::SetPaused(bool paused) {
    m_bPaused = paused;
    // Setting the button only when it differs lets outside callers keep the button in step. The
    // toggled signal then calls back in, finds the state equal and does not loop.
    if (m_pPause->isChecked() != paused) m_pPause->setChecked(paused);
    m_pPause->setText(Text(paused ? kIdWireResume : kIdWirePause));
    if (paused) {
        m_pTimer->stop();
    } else {
        // On resume, what came during the pause is taken at once, before the timer starts again.
        Update();
        m_pTimer->start(kPollPeriod_ms);
    }
}

void CWireLogDlg::Clear() {
    m_log.Clear();
    // Starting after the log's current end means no entry from before the clear comes back. The
    // Update call below then resets the count label.
    m_nNext = m_log.NextSeq();
    m_pModel->Clear();
    Update();
}

QString CWireLogDlg::LinesText(bool selectedOnly) const {
    // A std::set orders the rows and drops duplicates, so selected lines come out in log order
    // whatever order they were picked in. With no selection, every row is used.
    std::set<int> rows;
    if (selectedOnly)
        for (const QModelIndex& i : m_pView->selectionModel()->selectedRows())
            rows.insert(i.row());
    if (rows.empty())
        for (int r = 0; r < m_pModel->rowCount(); ++r)
            rows.insert(r);
    std::string text;
    for (int r : rows)
        text += svx::FormatWireEntry(m_pModel->Row(r)) + "\n";
    return QString::fromStdString(text);
}

bool CWireLogDlg::SaveTo(const QString& path, QString& error) const {
    // QSaveFile replaces the target only on commit, so a failed or short write leaves an existing
    // file as it was and reports the file's error text.
    QSaveFile file(path);
    const QByteArray bytes = LinesText(false).toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

void CWireLogDlg::OnCopy() {
    // Copies only the selected lines, or all of them when none is selected.
    QApplication::clipboard()->setText(LinesText(true));
}

void CWireLogDlg::OnSave() {
    // A chooser set through SetFileChooser replaces the dialog. The dialog suggests protokoll.txt
    // in the home folder.
    QString path = m_fnChooseFile
                       ? m_fnChooseFile()
                       : QFileDialog::getSaveFileName(this, Text(kIdWireSaveCaption),
                                                      QDir::home().filePath("protokoll.txt"),
                                                      Text(kIdWireFilter));
    // An empty path means the choice was cancelled: nothing is written and no message appears.
    if (path.isEmpty()) return;
    QString error;
    if (!SaveTo(path, error))
        QMessageBox::critical(this, windowTitle(),
                              Text(kIdWireNotSaved) + "\n" + path + "\n" + error);
}
