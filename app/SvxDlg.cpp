/*
 * The Qt main window and the windows it opens. CSvxDlg builds a tab bar, a page area, a status
 * field and an online lamp, and fills its menu from the kMenu table. As CSvxMain's view it shows
 * whatever CSvxMain decides; as CSvxApp's monitor host it opens one CMonitorWindow per monitor.
 * Every menu entry goes through RunCommand, which waits while an exchange runs, handles the file,
 * compare, log, help and about commands itself, and hands the rest to CSvxApp::OnCommand. A timer
 * calls CSvxMain::OnTimer, except during an exchange. CStatusField shortens long status texts at
 * their end.
 */
#include "app/SvxDlg.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "app/CompareDlg.h"
#include "app/MenuTable.h"
#include "app/PageViews.h"
#include "app/SmallDlg.h"
#include "app/UiHostDialog.h"
#include "app/WireLogDlg.h"
#include "config/ConfigCompare.h"
#include "config/DefaultsDlg.h"
#include "drivelink/StringTable.h"
#include "platform/SysError.h"

using namespace svx::menu;

namespace {

// Used by both the file dialog and a replacement chooser.
const char* const kFileFilter = "Motor Konfigurations Dateien (*.mkd);;Alle Dateien (*.*)";
// Added by WithDefaultExtension and used as the dialog's default suffix.
const char* const kFileExtension = "mkd";

// A monitor's top-level window: polls while open, "Optionen" sets the period, closing
// suspends the polling first and sends the page's input as any page does when it is left.
class CMonitorWindow : public QDialog, public CPageView {
public:
    // A kind below zero (MonitorKind's answer for a monitor not its own) creates no content, so
    // this frame registers itself as the monitor's view.
    CMonitorWindow(CPolledPageSvx& monitor, int kind, CUiHost& ui, QWidget* parent)
        : QDialog(parent, Qt::Window), m_monitor(monitor) {
        // The window deletes itself once closed; m_monitors holds it as a QPointer, so later
        // lookups see null.
        setAttribute(Qt::WA_DeleteOnClose);
        auto* layout = new QVBoxLayout(this);
        // The monitor's own content binds itself to the monitor and names the window; without
        // one this frame is the monitor's window.
        m_pContent =
            kind >= 0 ? CreateMonitorView(CSvxHost::EMonitor(kind), monitor, this) : nullptr;
        if (m_pContent) layout->addWidget(m_pContent, 1);
        if (m_pContent && !m_pContent->windowTitle().isEmpty())
            setWindowTitle(m_pContent->windowTitle());
        auto* options = new QPushButton("Optionen", this);
        options->setObjectName("options");
        connect(options, &QPushButton::clicked, this, [this, &ui] {
            // A default period of 0 offers 600 instead; a cancelled question leaves the period as
            // it was.
            uint32_t period = m_monitor.GetDefaultPeriod() ? m_monitor.GetDefaultPeriod() : 600;
            if (ui.AskUpdateTime(period)) m_monitor.SetPeriod(period);
        });
        if (!m_pContent) layout->addStretch();
        layout->addWidget(options, 0, Qt::AlignRight);
        if (!m_pContent) m_monitor.SetView(this);
        // Placement saved by an earlier window's closeEvent for the same monitor is restored here.
        if (m_monitor.m_bPlacementSaved) {
            const int* p = m_monitor.m_anPlacement;
            setGeometry(p[0], p[1], p[2], p[3]);
        }
        QPointer<CMonitorWindow> self(this);
        CPolledPageSvx* mon = &m_monitor;
        // Because the connection blocks, the caller waits until OnPoll has run in this window's
        // thread; once the window is gone, the dispatcher does nothing.
        m_monitor.SetPollDispatcher([self, mon] {
            if (self)
                QMetaObject::invokeMethod(
                    self, [mon] { mon->OnPoll(); }, Qt::BlockingQueuedConnection);
        });
        // Notices are queued rather than waited for, so self is checked inside the queued call,
        // when the window may already be deleted. Failed closes the window the way reject does.
        m_monitor.SetNoticeHandler([self](int notice) {
            QMetaObject::invokeMethod(
                self,
                [self, notice] {
                    if (!self) return;
                    if (notice == CPolledPageSvx::kNoticeData && self->m_monitor.GetView())
                        self->m_monitor.GetView()->ShowFields();
                    if (notice == CPolledPageSvx::kNoticeFailed) self->reject();
                    if (notice == CPolledPageSvx::kNoticeFront) self->Front();
                },
                Qt::QueuedConnection);
        });
        // Polling starts at the default period as soon as the window exists.
        m_monitor.SetPeriod(m_monitor.GetDefaultPeriod());
    }
    // Detaching keeps the monitor from calling into a deleted window.
    ~CMonitorWindow() override { Detach(); }
    // The plain frame has no fields: it shows nothing, and taking its fields always succeeds.
    void ShowFields() override {}
    bool TakeFields() override { return true; }
    void Front() {
        show();
        raise();
        activateWindow();
    }
    // Suspending first means closeEvent sees kSuspended, so it restores no period if sending
    // fails.
    void reject() override {
        m_monitor.SetPeriod(CPolledPageSvx::kSuspended);
        close();
    }

protected:
    // Placement is saved before anything else. Polling is suspended while the page's input is
    // sent. If sending fails, the window stays open and polling resumes at its earlier period,
    // unless polling was already suspended.
    void closeEvent(QCloseEvent* event) override {
        QRect g = geometry();
        int* p = m_monitor.m_anPlacement;
        p[0] = g.x(), p[1] = g.y(), p[2] = g.width(), p[3] = g.height();
        m_monitor.m_bPlacementSaved = true;
        uint32_t period = m_monitor.GetPeriod();
        m_monitor.SetPeriod(CPolledPageSvx::kSuspended);
        if (!m_monitor.UpdateDrive(1, -1)) {
            if (period != CPolledPageSvx::kSuspended) m_monitor.SetPeriod(period);
            event->ignore();
            return;
        }
        Detach();
        event->accept();
    }

private:
    void Detach() {
        m_monitor.SetPollDispatcher(nullptr);
        m_monitor.SetNoticeHandler(nullptr);
        // The view is cleared only when it is this frame; a content view binds itself to the
        // monitor.
        if (m_monitor.GetView() == this) m_monitor.SetView(nullptr);
    }
    CPolledPageSvx& m_monitor;
    QWidget* m_pContent = nullptr;
};

} // namespace

// The status field: a long text shows its beginning, which says what happened, and gives way
// at its end; the whole text is the tooltip.
class CStatusField : public QLineEdit {
public:
    explicit CStatusField(QWidget* parent) : QLineEdit(parent) {}
    // The full text is kept apart from the shown text, so the text can be shortened again whenever
    // the width changes.
    void SetFullText(const QString& text) {
        m_strFull = text;
        setToolTip(text);
        Elide();
    }
    const QString& FullText() const { return m_strFull; }

protected:
    // Room for text depends on the width, so every resize shortens the text again.
    void resizeEvent(QResizeEvent* event) override {
        QLineEdit::resizeEvent(event);
        Elide();
    }
    // While hidden, the full text is set unshortened; showing the field shortens it.
    void showEvent(QShowEvent* event) override {
        QLineEdit::showEvent(event);
        Elide();
    }

private:
    void Elide() {
        QString shown = m_strFull;
        if (isVisible()) {
            QStyleOptionFrame option;
            initStyleOption(&option);
            const QRect room = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
            // The edit keeps a small margin at each side of its text.
            shown = fontMetrics().elidedText(m_strFull, Qt::ElideRight, room.width() - 4);
        }
        setText(shown);
        // Keeps the beginning of the text in view rather than its end.
        setCursorPosition(0);
    }

    QString m_strFull;
};

// Candidates are tried in order and the first that exists wins. If none exists, the path next to
// the program is returned, so OpenHelp's existence check reports that path.
QString FindHelpFile(const QString& setting) {
    QFileInfo given(setting);
    if (given.isAbsolute()) return setting;
    QDir app(QCoreApplication::applicationDirPath());
    // The window program runs from the build tree or from <prefix>/libexec/pendravisor.
    for (const QString& rel :
         {QString("."), QString("../share/pendravisor"), QString("../../share/pendravisor"),
          QString("../share/doc/pendravisor"), QString("../docs")}) {
        // For example, a program in /usr/libexec/pendravisor with setting "h.pdf" finds
        // /usr/share/pendravisor/h.pdf through "../../share/pendravisor".
        QFileInfo candidate(app.filePath(rel + "/" + setting));
        if (candidate.exists()) return candidate.absoluteFilePath();
    }
    return app.filePath(setting);
}

CSvxDlg::CSvxDlg(CSvxApp& app, CQtUiHost& ui, QWidget* parent)
    : QMainWindow(parent), m_app(app), m_main(app.Dlg()), m_ui(ui) {
    setObjectName("CSvxDlg");
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    m_pTabs = new QTabBar(central);
    m_pTabs->setObjectName("tabs");
    m_pTabs->setExpanding(false);
    m_pPageArea = new QFrame(central);
    static_cast<QFrame*>(m_pPageArea)->setFrameShape(QFrame::StyledPanel);
    m_pPageLayout = new QVBoxLayout(m_pPageArea);
    layout->addWidget(m_pTabs);
    layout->addWidget(m_pPageArea, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel("Status:", central));
    m_pStatus = new CStatusField(central);
    m_pStatus->setObjectName("status");
    m_pStatus->setReadOnly(true);
    m_pStatus->setFocusPolicy(Qt::NoFocus);
    bottom->addWidget(m_pStatus, 1);
    m_pOnline = new QLabel(central);
    m_pOnline->setObjectName("online");
    m_pOnline->setAlignment(Qt::AlignCenter);
    m_pOnline->setMinimumWidth(70);
    m_pOnline->setFrameShape(QFrame::Panel);
    m_pOnline->setFrameShadow(QFrame::Sunken);
    bottom->addWidget(m_pOnline);
    layout->addLayout(bottom);
    setCentralWidget(central);

    // A doubled "&&" in the version comment becomes one "&" in the title.
    setWindowTitle(QString::fromStdString(m_app.Version().m_strComments).replace("&&", "&"));
    setWindowIcon(QIcon(":/pendravisor/pendravisor.png"));
    BuildMenu();
    // The window starts out showing "Offline".
    ShowOnline(false);

    // m_main gets this window as its view before it rebuilds its tabs and selects page 0, so any
    // calls back to SyncTabs or CreatePageWindow reach a finished window.
    m_ui.SetParent(this);
    m_main.SetUi(&m_ui);
    m_main.SetView(this);
    m_app.SetModified(false);
    m_app.CreateMonitors(this);
    m_main.RebuildTabs();
    m_main.SelectPage(0);
    MenuChanged();

    connect(m_pTabs, &QTabBar::currentChanged, this, [this](int pos) {
        // SyncTabs adds, removes and selects tabs itself, which fires this signal again;
        // m_bSyncing blocks those calls. A position of -1 comes from an emptied bar.
        if (m_bSyncing || pos < 0) return;
        // The bar stays on the page being left while it asks or refuses; SelectPage moves it
        // once the page has let go.
        SyncTabs();
        if (m_main.SelectTab(pos)) return;
        SyncTabs();
        // A refused change caused by a pending prompt gets its own status text, asking the user to
        // try again.
        if (m_ui.TakePromptRefused())
            m_main.ShowStatusText("Die Änderungen dieser Seite können erst gesendet werden, "
                                  "wenn der Antrieb auf die laufende Abfrage geantwortet hat: "
                                  "bitte die Seite gleich noch einmal wechseln.");
    });
    // While a status poll waits for a silent drive, the tab bar answers at once (no page
    // window is in use below the poll); the rest waits for the poll's end.
    m_ui.SetPassWhileBusy([this](QWidget* w) {
        return m_main.InBackgroundExchange() && (w == m_pTabs || m_pTabs->isAncestorOf(w));
    });
    // Every user input is reported to m_main.
    m_ui.SetOnUserInput([this] { m_main.UserAction(); });
    m_pTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, &CSvxDlg::OnTick);
    m_pTimer->start(CSvxMain::kPollPeriod_ms);
    // Starts at m_sizeChosen, 760 by 520, which FitToPage later grows as pages need.
    resize(m_sizeChosen);
}

CSvxDlg::~CSvxDlg() {
    // The hooks into m_ui are cleared first so it never calls this window while it is being
    // destroyed. The timer stops before the monitors and the page window go.
    m_ui.SetPassWhileBusy(nullptr);
    m_ui.SetOnUserInput(nullptr);
    m_pTimer->stop();
    m_app.DestroyMonitors();
    delete m_pPage;
    m_main.SetView(nullptr);
    m_ui.SetParent(nullptr);
}

// The table is read in order. Depth 0 starts a top-level menu and ends any submenu. Depth 2 goes
// into the open submenu, or into the top-level menu when there is none. Id 0 without a caption is
// a separator, and id 0 with a caption opens a submenu.
void CSvxDlg::BuildMenu() {
    QMenu* popup = nullptr;
    QMenu* sub = nullptr;
    for (size_t i = 0; i < kMenuSize; ++i) {
        const CMenuItem& item = kMenu[i];
        if (item.depth == 0) {
            popup = menuBar()->addMenu(item.caption);
            sub = nullptr;
            continue;
        }
        QMenu* target = item.depth == 2 && sub ? sub : popup;
        if (item.id == 0 && !item.caption) {
            target->addSeparator();
            continue;
        }
        if (item.id == 0) {
            sub = popup->addMenu(item.caption);
            continue;
        }
        // The About caption comes from string 101, not from the table.
        const char* caption = item.id == kAbout ? svx::LoadString(101) : item.caption;
        QAction* action = target->addAction(QString::fromUtf8(caption));
        action->setCheckable(item.checkable);
        if (item.id == kHilfe) action->setShortcut(QKeySequence(Qt::Key_F1));
        unsigned id = item.id;
        connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
        // An id appearing twice keeps only its last action in the map.
        m_actions[id] = action;
    }
}

QAction* CSvxDlg::Action(unsigned id) const {
    auto it = m_actions.find(id);
    return it != m_actions.end() ? it->second : nullptr;
}

void CSvxDlg::MenuChanged() {
    for (auto& [id, action] : m_actions) {
        const CMenuState& state = m_main.Menu(id);
        // About and Help keep their own state and caption, whatever m_main reports.
        if (id == kAbout || id == kHilfe) continue;
        action->setEnabled(state.enabled);
        if (action->isCheckable()) action->setChecked(state.checked);
        // An empty caption in the state leaves the action's text unchanged.
        if (!state.caption.empty()) action->setText(QString::fromStdString(state.caption));
    }
}

void CSvxDlg::RunCommand(unsigned id) {
    QAction* action = Action(id);
    // Disabled entries are ignored, including commands posted by PostCommand.
    if (action && !action->isEnabled()) return;
    if (m_ui.InExchange()) {
        // Chosen from a menu while an exchange waits: runs once it is over.
        QPointer<CSvxDlg> self(this);
        // The deferred run goes through RunCommand again, so the enabled check is repeated once
        // the exchange is over; the QPointer stops it if the window has been deleted meanwhile.
        m_ui.WhenIdle([self, id] {
            if (self) self->RunCommand(id);
        });
        return;
    }
    switch (id) {
    case kLaden:
        OnLaden();
        break;
    case kSpeichern:
        OnSpeichern();
        break;
    case kSpeichernUnter:
        OnSpeichernUnter();
        break;
    case kVergleichen:
        OnVergleichen();
        break;
    case kProtokoll:
        OnProtokoll();
        break;
    case kHilfe:
        OpenHelp();
        break;
    case kAbout:
        OnAbout();
        break;
    case kDefaults:
        // After defaults are written, the drive is read again, keeping the access level.
        if (RunFactoryDefaults(this, m_main.Link(), m_main.StartRecord()))
            m_app.RefreshFromDrive(true, 0);
        break;
    default:
        m_app.OnCommand(id);
    }
    // Every command may change what is enabled, so the menu is brought up to date afterwards.
    MenuChanged();
}

// --- status field, indicator, tabs -----------------------------------------------------

void CSvxDlg::ShowStatus(const std::string& text, bool error) {
    // m_pStatus is created as a CStatusField in the constructor.
    static_cast<CStatusField*>(m_pStatus)->SetFullText(QString::fromStdString(text));
    QPalette pal = m_pStatus->palette();
    // Error text is red; other text uses the window's normal text colour.
    pal.setColor(QPalette::Text, error ? QColor(255, 0, 0) : palette().color(QPalette::Text));
    m_pStatus->setPalette(pal);
    // Draws at once instead of waiting for a queued update.
    m_pStatus->repaint();
}

void CSvxDlg::ShowOnline(bool online) {
    m_pOnline->setText(online ? "Online" : "Offline");
    // Green or red text on a dark lamp face, readable in light and dark themes.
    m_pOnline->setStyleSheet(online ? "color: rgb(0,255,0); background: rgb(40,40,40);"
                                    : "color: rgb(255,0,0); background: rgb(40,40,40);");
}

void CSvxDlg::SyncTabs() {
    m_bSyncing = true;
    std::vector<CSvxMain::CTab> tabs = m_main.TabPages();
    // Tabs are compared by the page number stored in each tab. For example, with the bar holding
    // pages 0 and 2 and the list now 0, 2 and 5, the counts differ and every tab is rebuilt.
    bool same = m_pTabs->count() == int(tabs.size());
    for (int i = 0; same && i < int(tabs.size()); ++i)
        same = m_pTabs->tabData(i).toInt() == tabs[i].page;
    if (!same) {
        while (m_pTabs->count() > 0)
            m_pTabs->removeTab(0);
        for (const auto& t : tabs) {
            int pos = m_pTabs->addTab(QString::fromUtf8(svx::LoadString(t.titleId)));
            m_pTabs->setTabData(pos, t.page);
        }
        update();
    }
    // Whether rebuilt or not, the tab of the current page is selected.
    for (int i = 0; i < int(tabs.size()); ++i)
        if (tabs[i].page == m_main.CurrentPage()) m_pTabs->setCurrentIndex(i);
    m_bSyncing = false;
}

bool CSvxDlg::CreatePageWindow(int index) {
    CPageSvx* page = m_main.Page(index);
    // An index with no page creates nothing and returns false.
    if (!page) return false;
    QWidget* widget = CreatePageView(EPage(index), *page, m_pPageArea);
    m_pPageLayout->addWidget(widget);
    widget->show();
    m_pPage = widget;
    FitToPage();
    return true;
}

void CSvxDlg::FitToPage() {
    // A hidden, maximised or full-screen window keeps its size.
    if (!isVisible() || isMaximized() || isFullScreen()) return;
    // A large page makes the window grow; a smaller one gives it back the size chosen.
    layout()->activate();
    m_bFitting = true;
    // For example, with 760 by 520 chosen and a page needing 900 by 480, the window becomes 900 by
    // 520. A later smaller page returns it to 760 by 520, because m_bFitting stops this resize
    // from replacing m_sizeChosen.
    resize(m_sizeChosen.expandedTo(minimumSizeHint()));
    m_bFitting = false;
}

void CSvxDlg::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (m_bFitting || isMaximized() || isFullScreen()) return;
    // A size the user chose is kept; a side held at the page's minimum only counts when the
    // window got smaller that way.
    const QSize now = event->size(), least = minimumSizeHint();
    // For example, with a minimum width of 900 and 760 chosen, a width of 900 keeps 760; a width
    // of 1000 records 1000.
    m_sizeChosen.setWidth(
        now.width() > least.width() ? now.width() : std::min(m_sizeChosen.width(), now.width()));
    m_sizeChosen.setHeight(now.height() > least.height()
                               ? now.height()
                               : std::min(m_sizeChosen.height(), now.height()));
}

void CSvxDlg::DestroyPageWindow(int) {
    // m_pPage is a QPointer, so it turns null here; the index is not used.
    delete m_pPage;
}

void CSvxDlg::PostPollReady() {
    // Queued, so OnPollReady runs later from the event loop rather than inside the caller.
    QMetaObject::invokeMethod(
        this, [this] { m_main.OnPollReady(); }, Qt::QueuedConnection);
}

void CSvxDlg::PostCommand(unsigned id) {
    // Queued: a command may re-read the drive, which may rebuild the window that asked.
    QMetaObject::invokeMethod(
        this, [this, id] { RunCommand(id); }, Qt::QueuedConnection);
}

void CSvxDlg::OnTick() {
    // A tick inside an exchange (the window answering meanwhile) waits for the next one.
    if (m_ui.InExchange() || m_main.Link().IsBusy()) return;
    m_main.OnTimer();
}

void CSvxDlg::closeEvent(QCloseEvent* event) {
    if (m_ui.InExchange()) {
        // The exchange below still uses the link and the pages: close once it is over.
        event->ignore();
        // The close is retried through close() once idle; the QPointer skips it if the window is
        // gone.
        QPointer<CSvxDlg> self(this);
        m_ui.WhenIdle([self] {
            if (self) self->close();
        });
        return;
    }
    // The open page must give up its fields and send them to the drive first; if either fails, the
    // window stays open.
    CPageSvx* page = m_main.Page(m_main.CurrentPage());
    if (page && page->HasWindow() &&
        (!page->GetView()->TakeFields() || !page->UpdateDrive(1, -1))) {
        event->ignore();
        return;
    }
    // The timer stops before OnClose, so no tick runs during the shutdown.
    m_pTimer->stop();
    m_main.OnClose();
    event->accept();
}

// --- monitors --------------------------------------------------------------------------

void CSvxDlg::Open(CPolledPageSvx& monitor) {
    // Every call makes a new window and replaces the map entry. The window has this window as its
    // parent and deletes itself when closed.
    auto* window = new CMonitorWindow(monitor, m_app.MonitorKind(&monitor), m_ui, this);
    m_monitors[&monitor] = window;
    window->Front();
}

void CSvxDlg::Raise(CPolledPageSvx& monitor) {
    // operator[] inserts a null entry for an unknown monitor, and a deleted window reads as null,
    // so nothing happens in either case.
    if (auto* w = static_cast<CMonitorWindow*>(m_monitors[&monitor].data())) w->Front();
}

void CSvxDlg::Close(CPolledPageSvx& monitor) {
    if (auto* w = static_cast<CMonitorWindow*>(m_monitors[&monitor].data())) {
        // reject suspends polling and asks the window to close; it is then deleted right away,
        // whether or not its closeEvent accepted.
        w->reject();
        delete w;
    }
}

// --- pop-up windows of the pages --------------------------------------------------------

bool CSvxDlg::OpenPopup(CPageSvx& popup) {
    QWidget* window = CreatePopupView(popup, this);
    // A page with no pop-up view opens nothing and returns false.
    if (!window) return false;
    m_popups[&popup] = window;
    window->show();
    window->raise();
    return true;
}

void CSvxDlg::RaisePopup(CPageSvx& popup) {
    if (QWidget* w = Popup(popup)) {
        w->show();
        w->raise();
        w->activateWindow();
    }
}

void CSvxDlg::ClosePopup(CPageSvx& popup) {
    auto it = m_popups.find(&popup);
    // An unknown pop-up is ignored; a known one is deleted and removed from the map.
    if (it == m_popups.end()) return;
    delete it->second.data();
    m_popups.erase(it);
}

QWidget* CSvxDlg::Popup(CPageSvx& popup) const {
    auto it = m_popups.find(&popup);
    return it != m_popups.end() ? it->second.data() : nullptr;
}

// --- files, help, about ----------------------------------------------------------------

QString CSvxDlg::FileDir() const {
    // The folder of the current file; without one the dialog starts where the program runs.
    const QString file = QString::fromStdString(m_app.ConfigFile());
    return file.isEmpty() ? QDir::currentPath() : QFileInfo(file).absolutePath();
}

QString CSvxDlg::WithDefaultExtension(const QString& name, bool open) {
    // For example, "achse.alt" is kept because it has a suffix. When opening, "achse" stays as
    // typed if that file exists and otherwise becomes "achse.mkd".
    if (name.isEmpty() || !QFileInfo(name).suffix().isEmpty()) return name;
    if (open && QFileInfo::exists(name)) return name;
    return name + "." + kFileExtension;
}

QString CSvxDlg::ChooseFile(EFileDialog kind, const QString& caption) {
    QString name;
    // A replacement chooser skips the dialog but its answer is completed the same way; an empty
    // answer stays empty.
    if (m_fnChooseFile) {
        name = m_fnChooseFile(kind, caption, FileDir(), kFileFilter);
    } else {
        QFileDialog dlg(this, caption, FileDir(), kFileFilter);
        const bool open = kind == EFileDialog::Open;
        dlg.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        dlg.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        dlg.setDefaultSuffix(kFileExtension);
        if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
            name = dlg.selectedFiles().front();
    }
    return WithDefaultExtension(name, kind == EFileDialog::Open);
}

void CSvxDlg::OnLaden() {
    // Unsaved changes are asked about before choosing; declining stops the load.
    if (!m_app.QuerySaveModified()) return;
    const QString name = ChooseFile(EFileDialog::Open, "Öffnen");
    if (name.isEmpty()) return;
    m_app.LoadFile(name.toStdString());
}

void CSvxDlg::OnSpeichern() {
    // Without a file, "Speichern" acts as "Speichern unter".
    if (!m_app.HasFile()) {
        OnSpeichernUnter();
        return;
    }
    m_app.SaveFile(m_app.ConfigFile());
}

void CSvxDlg::OnSpeichernUnter() {
    // The page's input has to be taken before a file is chosen; if the page cannot be left,
    // nothing happens.
    if (!m_main.CanLeavePage()) return;
    const QString name = ChooseFile(EFileDialog::Save, "Speichern unter");
    if (name.isEmpty()) return;
    m_app.SaveFile(name.toStdString());
}

void CSvxDlg::OnVergleichen() {
    // The drive's side is what a save would write: the current page's input goes first.
    if (!m_main.CanLeavePage()) return;
    const QString name =
        ChooseFile(EFileDialog::Open, QString::fromUtf8(svx::LoadString(svx::kIdCompareCaption)));
    if (name.isEmpty()) return;
    const std::string path = name.toStdString();
    const int level = m_main.GetAccessLevel();
    CConfigCompare compare(m_app.Config());
    ECompare result;
    {
        // The wait cursor covers only the comparison run.
        CWaitCursor wait(&m_ui);
        result = compare.Run(path, level);
    }
    // Both failures end the command with a message: an unread drive gets a fixed text; an
    // unreadable file gets its path and the system's error text.
    if (result == ECompare::FileUnreadable || result == ECompare::DriveUnread) {
        std::string text = result == ECompare::DriveUnread
                               ? svx::LoadString(svx::kIdCompareDriveUnread)
                               : "„" + path + "“ " + svx::LoadString(svx::kIdCompareUnreadable) +
                                     " " + svx::SysErrorText(compare.Errno()) + ".";
        m_ui.MessageBox(text, EMsgIcon::Stop, kMsgOk, {});
        return;
    }
    // The dialog is told whether loading is enabled; accepting it loads the compared file.
    CCompareDlg dlg(compare.Rows(), level, name, m_main.Menu(kLaden).enabled, this);
    if (dlg.exec() != QDialog::Accepted) return;
    // The normal load, with its questions.
    if (!m_app.QuerySaveModified()) return;
    m_app.LoadFile(path);
}

CWireLogDlg* CSvxDlg::WireLogWindow() const {
    return m_pWireLog;
}

void CSvxDlg::OnProtokoll() {
    // One log window is reused. It deletes itself on close, the QPointer turns null, and the next
    // call makes a new one.
    if (!m_pWireLog) {
        m_pWireLog = new CWireLogDlg(m_main.Link().WireLog(), this);
        // Closed, the window is gone: nothing reads the log.
        m_pWireLog->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_pWireLog->show();
    m_pWireLog->raise();
    m_pWireLog->activateWindow();
}

void CSvxDlg::OpenHelp() {
    QString path = FindHelpFile(QString::fromStdString(m_app.HelpFile()));
    // A message shows when the file does not exist or the desktop cannot open it.
    if (!QFileInfo::exists(path) || !QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        m_ui.MessageBox(("Die Hilfedatei kann nicht geöffnet werden:\n" + path).toStdString(),
                        EMsgIcon::Stop, kMsgOk, {});
}

void CSvxDlg::OnAbout() {
    CAboutDlg dlg(m_app.Version(), this);
    dlg.exec();
}
