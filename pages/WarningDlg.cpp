/*
 * Builds the modal Qt window for the resolver-offset warning from the texts CWarning holds: a
 * warning icon beside the three lines, with Ja and Nein right-aligned below. Ja accepts the dialog
 * and Nein rejects it; Ask runs the dialog and turns acceptance into true.
 */
#include "pages/WarningDlg.h"

#include "pages/Warning.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

WarningDlg::WarningDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromUtf8(CWarning::kCaption));
    setModal(true);

    auto* icon = new QLabel;
    // The icon is sized the way the style sizes message box icons.
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(size, size));
    auto* lines = new QVBoxLayout;
    for (const char* line : CWarning::kLines)
        lines->addWidget(new QLabel(QString::fromUtf8(line)));
    auto* body = new QHBoxLayout;
    body->addWidget(icon, 0, Qt::AlignTop);
    body->addLayout(lines);

    m_pJa = new QPushButton(QString::fromUtf8(CWarning::kJa));
    m_pNein = new QPushButton(QString::fromUtf8(CWarning::kNein));
    // Changing the offset can stop the drive: the safe answer is the default one.
    m_pNein->setDefault(true);
    // Dialog push buttons are auto-default, so a focused Ja would otherwise take over Enter and
    // accept.
    m_pJa->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_pJa);
    buttons->addWidget(m_pNein);

    auto* top = new QVBoxLayout(this);
    top->addLayout(body);
    top->addLayout(buttons);

    connect(m_pJa, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_pNein, &QPushButton::clicked, this, &QDialog::reject);
}

bool WarningDlg::Ask(QWidget* parent) {
    WarningDlg dlg(parent);
    // A QDialog rejects on Escape, so Escape answers false, like Nein.
    return dlg.exec() == QDialog::Accepted;
}
