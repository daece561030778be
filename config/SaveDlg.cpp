/*
 * Builds a three-button save prompt whose exec result is the answer code itself. Each button ends
 * the dialog through done with its EResult value and reject is redirected to kCancel, so
 * RunSavePrompt returns exec directly, checked against CUiHost's save answers at compile time.
 */
#include "config/SaveDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "drivelink/UiHost.h"

// The prompt answers for the person behind CUiHost::SavePrompt.
static_assert(int(CSaveDlg::kYes) == int(CUiHost::kSaveYes));
static_assert(int(CSaveDlg::kNo) == int(CUiHost::kSaveNo));
static_assert(int(CSaveDlg::kCancel) == int(CUiHost::kSaveCancel));

CSaveDlg::CSaveDlg(QWidget* parent, const std::string& caption) : QDialog(parent) {
    const QString title =
        caption.empty() ? QStringLiteral("Änderungen speichern") : QString::fromStdString(caption);
    setWindowTitle(title);

    // The title is the question; it is repeated beside the icon because window managers may
    // shorten or hide titles.
    auto* icon = new QLabel(this);
    // The icon takes the style's message-box size so it matches standard message boxes.
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(size, size));
    auto* text = new QLabel(title, this);

    m_pYes = new QPushButton(QStringLiteral("Ja"), this);
    // Ja is the only default button, so Enter answers Ja.
    m_pYes->setDefault(true);
    m_pNo = new QPushButton(QStringLiteral("Nein"), this);
    m_pNo->setAutoDefault(false);
    m_pCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    m_pCancel->setAutoDefault(false);

    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_pYes);
    buttons->addWidget(m_pNo);
    buttons->addWidget(m_pCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);

    connect(m_pYes, &QPushButton::clicked, this, [this] { done(kYes); });
    connect(m_pNo, &QPushButton::clicked, this, [this] { done(kNo); });
    connect(m_pCancel, &QPushButton::clicked, this, [this] { done(kCancel); });
}

QPushButton* CSaveDlg::Button(EResult result) const {
    switch (result) {
    case kYes:
        return m_pYes;
    case kNo:
        return m_pNo;
    case kCancel:
        return m_pCancel;
    }
    // Reached only for a value outside the three enumerators.
    return nullptr;
}

// Escape and closing the window both come here, so they return 2 instead of QDialog::Rejected (0).
void CSaveDlg::reject() {
    done(kCancel);
}

int RunSavePrompt(QWidget* parent, const std::string& caption) {
    CSaveDlg dlg(parent, caption);
    return dlg.exec();
}
