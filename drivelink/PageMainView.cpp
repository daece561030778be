/*
 * Builds the Setup page's window and keeps it in step with its CPageMain: a "Betriebsart" group
 * with one radio per access level plus the password and factory-defaults buttons, an editable
 * interface list, and a picture. The constructor registers the view with the page through SetView,
 * fills the list, then wires each widget to the matching page action. ShowFields and FillPorts
 * copy page state into the widgets while m_bShowing is set, so the signals they cause themselves
 * never reach the page. Only real user input calls OnLevelClicked or OnPortChanged.
 */
#include "drivelink/PageMainView.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "drivelink/SvxHost.h"

CPageMainView::CPageMainView(CPageMain& page, QWidget* parent) : QWidget(parent), m_page(page) {
    auto* levels = new QGroupBox("Betriebsart", this);
    auto* levelLayout = new QVBoxLayout(levels);
    m_pGroup = new QButtonGroup(this);
    for (int level = 0; level < CPageMain::kLevels; ++level) {
        auto* radio = new QRadioButton(CPageMain::kLevelCaptions[level], levels);
        radio->setObjectName(QString("level%1").arg(level));
        m_apRadio[size_t(level)] = radio;
        // The button id is the level itself, so idToggled reports the level without a lookup.
        m_pGroup->addButton(radio, level);
        levelLayout->addWidget(radio);
    }
    m_pChangePassword = new QPushButton("Passwort ändern", levels);
    m_pChangePassword->setObjectName("changePassword");
    levelLayout->addSpacing(8);
    levelLayout->addWidget(m_pChangePassword);
    m_pDefaults = new QPushButton("Werkseinstellung...", levels);
    m_pDefaults->setObjectName("defaults");
    levelLayout->addWidget(m_pDefaults);

    auto* iface = new QGroupBox("Schnittstelle", this);
    auto* ifaceLayout = new QVBoxLayout(iface);
    m_pPort = new QComboBox(iface);
    m_pPort->setObjectName("port");
    m_pPort->setEditable(true); // a device path can always be typed in
    m_pPort->setMinimumContentsLength(24);
    ifaceLayout->addWidget(m_pPort);
    ifaceLayout->addStretch();

    auto* picture = new QLabel(this);
    picture->setPixmap(QPixmap(":/pendravisor/pendravisor.png")
                           .scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    picture->setAlignment(Qt::AlignRight | Qt::AlignBottom);

    auto* right = new QVBoxLayout;
    right->addWidget(iface);
    right->addStretch();
    right->addWidget(picture);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(levels);
    layout->addLayout(right);
    // Only the right-hand column grows when the window widens; the level group keeps its natural
    // width.
    layout->setStretch(1, 1);

    // SetView comes before FillPorts and ShowFields, so the page's later ShowView calls reach this
    // window.
    m_page.SetView(this);
    FillPorts();

    // Only a button that is now checked acts.
    connect(m_pGroup, &QButtonGroup::idToggled, this, [this](int level, bool checked) {
        // idToggled fires twice per click, once for the radio losing its check and once for the
        // one gaining it; only the second acts. Toggles caused by ShowFields are dropped by
        // m_bShowing.
        if (checked && !m_bShowing) m_page.OnLevelClicked(level);
    });
    connect(m_pChangePassword, &QPushButton::clicked, this, [this] { m_page.OnChangePassword(); });
    connect(m_pDefaults, &QPushButton::clicked, this, [this] { m_page.OnFactoryDefaults(); });
    connect(m_pPort, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        // Spaces typed around a device path are trimmed before the page stores it.
        if (!m_bShowing) m_page.OnPortChanged(text.trimmed().toStdString());
    });
    ShowFields();
}

CPageMainView::~CPageMainView() {
    // The page is unbound only if it still points here; a newer view that bound itself in the
    // meantime is left alone.
    if (m_page.GetView() == this) m_page.SetView(nullptr);
}

// Refills the list from InterfaceList and then selects the page's stored port. Because the box is
// editable, a name that isn't in the list still appears as its text. m_bShowing stops the clear,
// add and select steps from reporting a port change to the page.
void CPageMainView::FillPorts() {
    m_bShowing = true;
    m_pPort->clear();
    for (const auto& port : m_page.InterfaceList()) {
        m_pPort->addItem(QString::fromStdString(port.strName));
        // The description becomes the item's tooltip; entries without one get none.
        if (!port.strDescription.empty())
            m_pPort->setItemData(m_pPort->count() - 1, QString::fromStdString(port.strDescription),
                                 Qt::ToolTipRole);
    }
    m_pPort->setCurrentText(QString::fromStdString(m_page.GetPort()));
    m_bShowing = false;
}

void CPageMainView::ShowFields() {
    m_bShowing = true;
    int checked = m_page.CheckedLevel();
    // No radio is checked while a level change runs.
    m_pGroup->setExclusive(false);
    for (int level = 0; level < CPageMain::kLevels; ++level)
        m_apRadio[size_t(level)]->setChecked(level == checked);
    m_pGroup->setExclusive(true);
    if (checked >= 0) m_apRadio[size_t(checked)]->setFocus();
    // Without a main window the controls are enabled as for level 0.
    int level = m_page.GetMainDlg() ? m_page.GetMainDlg()->GetAccessLevel() : 0;
    m_pChangePassword->setEnabled(CPageMain::IsEnabled(CPageMain::kIdChangePassword, level));
    m_pPort->setEnabled(CPageMain::IsEnabled(CPageMain::kIdPort, level));
    m_pDefaults->setEnabled(CPageMain::IsEnabled(CPageMain::kIdDefaults, level));
    // The text is written only when it differs, so an unchanged entry keeps its cursor and
    // selection.
    if (m_pPort->currentText().toStdString() != m_page.GetPort())
        m_pPort->setCurrentText(QString::fromStdString(m_page.GetPort()));
    m_bShowing = false;
}
