#include "app/SmallDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "config/EnterPassDlg.h"
#include "drivelink/PolledPageSvx.h"
#include "platform/VersionInfo.h"

namespace {

// The version texts double "&" for labels that take it as a mnemonic; ours show it as is.
QString Plain(const std::string& text) {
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

CPeriodDlg::CPeriodDlg(unsigned period_ms, QWidget* parent) : QDialog(parent) {
    setWindowTitle("Option");
    m_pPeriod = new QSpinBox(this);
    m_pPeriod->setObjectName("period");
    m_pPeriod->setRange(int(CPolledPageSvx::kMinPeriod_ms), int(CPolledPageSvx::kMaxPeriod_ms));
    m_pPeriod->setSuffix(" ms");
    m_pPeriod->setValue(int(period_ms));
    auto* form = new QFormLayout;
    form->addRow("Updatezeit:", m_pPeriod);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(MakeOkCancel(this));
}

unsigned CPeriodDlg::Period() const {
    return unsigned(m_pPeriod->value());
}

CAboutDlg::CAboutDlg(const CVersionInfo& v, QWidget* parent) : QDialog(parent) {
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
