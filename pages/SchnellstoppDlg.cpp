#include "pages/SchnellstoppDlg.h"

#include "pages/Schnellstopp.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>

SchnellstoppDlg::SchnellstoppDlg(CSchnellstopp& page, QWidget* parent)
    : QDialog(parent), m_page(page) {
    setWindowTitle(QString::fromUtf8(CSchnellstopp::kCaption));
    m_pSchnellstopp = new QPushButton(QStringLiteral("Schnellstopp"));
    m_pAus = new QPushButton(QStringLiteral("Aus"));
    m_pSchnellstopp->setDefault(true);
    auto* row = new QHBoxLayout(this);
    row->addWidget(m_pSchnellstopp);
    row->addWidget(m_pAus);

    connect(m_pSchnellstopp, &QPushButton::clicked, this, [this] { m_page.OnSchnellstopp(); });
    connect(m_pAus, &QPushButton::clicked, this, [this] { m_page.OnAus(); });
    m_page.SetView(this);
}

SchnellstoppDlg::~SchnellstoppDlg() {
    if (m_page.GetView() == this) m_page.SetView(nullptr);
}

void SchnellstoppDlg::reject() {
    m_page.OnCancel();
}

void SchnellstoppDlg::closeEvent(QCloseEvent* event) {
    // Closing is the Status page's decision, made when the drive leaves quick stop; it
    // destroys the window without a close event.
    event->ignore();
    m_page.OnCancel();
}
