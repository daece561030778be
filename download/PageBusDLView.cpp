#include "download/PageBusDLView.h"

#include "download/PageBusDL.h"
#include "drivelink/SvxHost.h"
#include "drivelink/UiHost.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using C = EBusDLControl;

struct SButton {
    C id;
    const char* text;
    void (*action)(CPageBusDL& page);
};
constexpr SButton kButtons[] = {
    {C::Status, "Status", [](CPageBusDL& p) { p.OnStatus(); }},
    {C::Start, "Start", [](CPageBusDL& p) { p.OnStart(); }},
    {C::Stop, "Stop", [](CPageBusDL& p) { p.OnStop(); }},
    {C::Load, "Load", [](CPageBusDL& p) { p.OnLoad(); }},
    {C::Test, "Test", [](CPageBusDL& p) { p.OnTest(); }},
};

} // namespace

PageBusDLView::PageBusDLView(CPageBusDL& page, QWidget* parent)
    : CPageSvxView(page, parent), m_dl(page) {
    m_pModul = new QGroupBox;
    m_pAdresse = new QSpinBox;
    // The arrows stop at the ends of the range, and nothing outside it can be typed.
    m_pAdresse->setRange(0, CPageBusDL::kMaxAddress);
    m_pAdresse->setWrapping(false);
    m_pProgramm = new QLineEdit;
    m_pProgramm->setReadOnly(true);
    m_pProgress = new QProgressBar;
    m_pProgress->setFormat(QStringLiteral("%v von %m Blöcken"));
    m_pRemote = new QCheckBox(QStringLiteral("Remote"));
    auto* adresseLabel = new QLabel(QStringLiteral("Adresse:"));
    auto* programmLabel = new QLabel(QStringLiteral("Programm:"));
    adresseLabel->setBuddy(m_pAdresse);
    programmLabel->setBuddy(m_pProgramm);

    auto* grid = new QGridLayout(m_pModul);
    grid->addWidget(adresseLabel, 0, 0);
    grid->addWidget(m_pAdresse, 0, 1);
    grid->addWidget(programmLabel, 1, 0);
    grid->addWidget(m_pProgramm, 1, 1);
    grid->addWidget(m_pProgress, 2, 0, 1, 5);
    for (const SButton& b : kButtons) {
        auto* button = new QPushButton(QString::fromUtf8(b.text));
        const int i = int(&b - kButtons);
        // Status, Start and Stop act on the module, Load and Test on its program.
        grid->addWidget(button, i < 3 ? 0 : 1, i < 3 ? 2 + i : i);
        connect(button, &QPushButton::clicked, this, [this, action = b.action] { action(m_dl); });
        Register(b.id, button);
    }
    grid->setColumnStretch(1, 1);

    auto* top = new QVBoxLayout(this);
    top->addWidget(m_pModul);
    top->addWidget(m_pRemote);
    top->addStretch();

    // Going remote logs out, reads every page again and rebuilds the tabs: it runs once this
    // click is done, with nothing of this window on the stack.
    connect(m_pRemote, &QCheckBox::clicked, this, [this] {
        CPageBusDL& dl = m_dl;
        CSvxHost* host = dl.GetMainDlg();
        CUiHost* ui = host ? host->Ui() : nullptr;
        if (ui)
            ui->WhenIdle([&dl] { dl.OnRemote(); });
        else
            dl.OnRemote();
    });

    Register(C::Adresse, m_pAdresse, {adresseLabel});
    Register(C::Programm, m_pProgramm, {programmLabel});
    Register(C::Remote, m_pRemote);
    Bind();
}

QPushButton* PageBusDLView::Button(int id) const {
    return Control<QPushButton>(id);
}

void PageBusDLView::ShowFields() {
    m_pModul->setTitle(QString::fromStdString(m_dl.Label()));
    m_pAdresse->setValue(m_dl.Address());
    m_pProgramm->setText(QString::fromStdString(m_dl.StatusText()));
    m_pRemote->setChecked(m_dl.Remote());
    const int total = m_dl.BlocksTotal();
    m_pProgress->setVisible(total > 0);
    m_pProgress->setRange(0, std::max(total, 1));
    m_pProgress->setValue(m_dl.BlocksSent());
    Enable();
}

bool PageBusDLView::TakeFields() {
    std::string refusal;
    if (m_dl.TakeControls(m_pAdresse->value(), m_pRemote->isChecked(), refusal)) return true;
    Refuse(C::Adresse, refusal);
    return false;
}

void PageBusDLView::Enable() {
    ApplyEnabling(CPageBusDL::EnableTable(), kAlwaysVisible, m_dl.GetLevel());
    // The address and "Remote" stay as they are while the link talks to one bus address.
    if (m_dl.AddressLocked())
        for (int id = int(C::Adresse); id <= int(C::Remote); ++id)
            if (CPageBusDL::LockedWithBusAddress(C(id))) Control<QWidget>(id)->setEnabled(false);
    // Nothing is started or changed on top of a running download.
    if (m_dl.Downloading()) {
        for (const SButton& b : kButtons)
            Control<QWidget>(b.id)->setEnabled(false);
        m_pAdresse->setEnabled(false);
        m_pRemote->setEnabled(false);
    }
}
