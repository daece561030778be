/*
 * Builds the shell's three small dialogs in code, with layouts, labels and buttons. The drive
 * choice reports the combo box index. The period dialog checks its field in accept before closing
 * and keeps the last accepted value for Period(). The about box only shows version fields, with
 * doubled ampersands undone.
 */
#include "app/SmallDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/EnterPassDlg.h"
#include "drivelink/InputCheck.h"
#include "drivelink/PolledPageSvx.h"
#include "drivelink/UiHost.h"
#include "platform/VersionInfo.h"

namespace {

// The version texts double "&" for labels that take it as a mnemonic; ours show it as is.
QString Plain(const std::string& text) {
    // For example, "A && B" becomes "A & B"; a single "&" is left alone.
    return QString::fromStdString(text).replace("&&", "&");
}

} // namespace

CDriveChoiceDlg::CDriveChoiceDlg(const std::vector<std::string>& entries, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle("Antrieb wählen");
    m_pList = new QComboBox(this);
    m_pList->setObjectName("drives");
    for (const std::string& e : entries)
        m_pList->addItem(QString::fromStdString(e));
    // With no entries nothing is selected, and Chosen returns -1, as an empty QComboBox reports.
    if (!entries.empty()) m_pList->setCurrentIndex(0);
    auto* ok = new QPushButton("OK", this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pList);
    layout->addWidget(ok, 0, Qt::AlignRight);
}

int CDriveChoiceDlg::Chosen() const {
    return m_pList->currentIndex();
}

CStatusOptionen::CStatusOptionen(unsigned period_ms, CUiHost* ui, QWidget* parent)
    : QDialog(parent), m_pUi(ui), m_nPeriod(period_ms) {
    setWindowTitle("Option");
    // Starts with the current period, selected in full so that typing replaces it. The field takes
    // at most 10 characters.
    m_pPeriod = new QLineEdit(QString::number(period_ms), this);
    m_pPeriod->setObjectName("period");
    m_pPeriod->setMaxLength(10);
    m_pPeriod->setMaximumWidth(90);
    m_pPeriod->selectAll();
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Updatezeit:", this));
    row->addWidget(m_pPeriod);
    row->addWidget(new QLabel("ms", this));
    row->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(MakeOkCancel(this));
}

void CStatusOptionen::accept() {
    // value starts at the current period and is used only if TakeInteger accepts the text within
    // kMinPeriod_ms to kMaxPeriod_ms.
    int64_t value = m_nPeriod;
    std::string refusal;
    if (!svx::TakeInteger(m_pPeriod->text().toStdString(), CPolledPageSvx::kMinPeriod_ms,
                          CPolledPageSvx::kMaxPeriod_ms, value, refusal)) {
        // The refusal text comes from TakeInteger. The UI host shows it when one was given,
        // otherwise a plain Qt warning does.
        if (m_pUi)
            m_pUi->MessageBox(refusal, EMsgIcon::Warning, kMsgOk);
        else
            QMessageBox::warning(this, QString(), QString::fromStdString(refusal));
        // Returning without QDialog::accept keeps the dialog open. Focus and selection go back to
        // the field, so the next keystrokes replace the bad text.
        m_pPeriod->setFocus();
        m_pPeriod->selectAll();
        return;
    }
    // The period changes only here, so a cancelled or refused dialog leaves Period() at its
    // starting value.
    m_nPeriod = unsigned(value);
    QDialog::accept();
}

CAboutDlg::CAboutDlg(const CVersionInfo& v, QWidget* parent) : QDialog(parent) {
    // The title and each line pass through Plain, so a company name containing "&&" shows one
    // ampersand.
    setWindowTitle("Info über " + Plain(v.m_strComments));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(
        Plain(v.m_strOriginalFilename) + ", Version " + Plain(v.m_strFileVersion), this));
    layout->addWidget(new QLabel(Plain(v.m_strCompanyName), this));
    layout->addWidget(new QLabel(Plain(v.m_strLegalCopyright), this));
    auto* ok = new QPushButton("OK", this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignRight);
}
