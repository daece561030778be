// The main window and the password dialogs on the offscreen platform, and the program's
// batch mode run without any display.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QVBoxLayout>
#include <QtTest/QTest>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/wait.h>

#include "QtTestApp.h"
#include "app/ControlsWidget.h"
#include "app/MenuTable.h"
#include "app/SmallDlg.h"
#include "app/SvxDlg.h"
#include "app/UiHostDialog.h"
#include "config/ChangePassDlg.h"
#include "config/EnterPassDlg.h"
#include "drivelink/PageMainView.h"
#include "pages/PageStatusView.h"
#include "pages/SchnellstoppDlg.h"
#include "sim/SimBus.h"
#include "support/ScriptedPerson.h"

#include <QFileDialog>
#include <QTimer>

namespace {

using namespace svx::menu;

QStringList TabTexts(QTabBar* tabs) {
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i)
        texts << tabs->tabText(i);
    return texts;
}

class SvxDlgTest : public ::testing::Test {
protected:
    SvxDlgTest() : m_ui("Pendravisor") {}
    CSvxApp m_app;
    CQtUiHost m_ui;
};

TEST_F(SvxDlgTest, TabsAndMenuFollowTheRules) {
    CSvxDlg dlg(m_app, m_ui);
    EXPECT_EQ(TabTexts(dlg.Tabs()), QStringList({"Setup", "Status", "Service", "System", "Regler",
                                                 "Fahrdatensätze", "Referenz", "Aufzeichnung"}));
    EXPECT_TRUE(qobject_cast<CPageMainView*>(dlg.PageWindow()));
    EXPECT_EQ(dlg.OnlineIndicator()->text(), "Offline");
    EXPECT_EQ(dlg.Action(kLaden)->text(), "&Laden...");
    EXPECT_EQ(dlg.Action(kStart)->text(), "Star&t #0");
    EXPECT_EQ(dlg.Action(kAbout)->text(), "Info über ...");
    EXPECT_EQ(dlg.Action(kHilfe)->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_TRUE(dlg.Action(kLaden)->isEnabled());
    EXPECT_FALSE(dlg.Action(kStop)->isEnabled());

    // Choosing a tab shows that page; a new connection adds its tab and keeps the page.
    dlg.Tabs()->setCurrentIndex(5);
    EXPECT_EQ(m_app.Dlg().CurrentPage(), CSvxApp::kPageFahrdaten);
    dlg.RunCommand(kIOBus);
    EXPECT_TRUE(dlg.Action(kIOBus)->isChecked());
    EXPECT_EQ(dlg.Tabs()->tabText(6), "I/O");
    EXPECT_EQ(m_app.Dlg().CurrentPage(), CSvxApp::kPageSetup); // the command shows Setup first
    dlg.Tabs()->setCurrentIndex(5);
    m_app.Dlg().SetHardware(m_app.Dlg().GetHardware() | 0x80);
    EXPECT_EQ(dlg.Tabs()->tabText(6), "sV-Bus");
    EXPECT_EQ(dlg.Tabs()->currentIndex(), 5);

    m_app.Dlg().SetAccessLevel(1);
    EXPECT_FALSE(dlg.Action(kLaden)->isEnabled());
    EXPECT_FALSE(dlg.Action(kStepEin)->isEnabled());
    EXPECT_FALSE(dlg.Action(kIO)->isEnabled());
    m_app.Dlg().SetAccessLevel(3);
    EXPECT_TRUE(dlg.Action(kLaden)->isEnabled());
    EXPECT_TRUE(dlg.Action(kStop)->isEnabled());
    m_app.Dlg().SetAccessLevel(0);

    std::string error = "Antrieb meldet Fehler";
    m_app.Dlg().ShowError(9, &error);
    EXPECT_EQ(dlg.StatusField()->text(), "Antrieb meldet Fehler");
    EXPECT_EQ(dlg.StatusField()->palette().color(QPalette::Text), QColor(255, 0, 0));
    m_app.Dlg().SetOnline(true);
    EXPECT_EQ(dlg.OnlineIndicator()->text(), "Online");
}

TEST_F(SvxDlgTest, SetupPageEnablesByLevel) {
    CSvxDlg dlg(m_app, m_ui);
    auto* view = qobject_cast<CPageMainView*>(dlg.PageWindow());
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->Radio(0)->isChecked());
    EXPECT_EQ(view->Radio(4)->text(), "Online Level &4");
    EXPECT_TRUE(view->PortList()->isEnabled());
    EXPECT_FALSE(view->ChangePasswordButton()->isEnabled());
    m_app.Dlg().SetAccessLevel(2);
    EXPECT_TRUE(view->Radio(2)->isChecked());
    EXPECT_FALSE(view->PortList()->isEnabled());
    EXPECT_TRUE(view->ChangePasswordButton()->isEnabled());
    m_app.Dlg().SetAccessLevel(0);
}

// A new user pressing through every level, tab and menu entry against the virtual drive:
// every dialog that opens is answered (file dialogs cancelled, the rest confirmed).
TEST_F(SvxDlgTest, EveryLevelTabAndMenuEntryAgainstTheVirtualDrive) {
    CSimBus sim;
    std::string error;
    ASSERT_TRUE(sim.Start(&error)) << error;
    m_app.Setup().SetPort(sim.PtyPath());
    m_app.Link().SetPortName(sim.PtyPath());
    int answered = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dlg) return;
        ++answered;
        if (qobject_cast<QFileDialog*>(dlg))
            dlg->reject();
        else
            dlg->accept();
    });
    answer.start(20);
    {
        CSvxDlg dlg(m_app, m_ui);
        dlg.show();
        auto* setup = qobject_cast<CPageMainView*>(dlg.PageWindow());
        ASSERT_TRUE(setup);
        for (int level : {1, 2, 3, 4, 5, 4, 1}) {
            setup->Radio(level)->click();
            EXPECT_EQ(m_app.Dlg().GetAccessLevel(), level);
        }
        setup->Radio(4)->click();
        ASSERT_EQ(m_app.Dlg().GetAccessLevel(), 4);
        // The one-second status poll turns the indicator on.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return dlg.OnlineIndicator()->text() == "Online"; }, 5000));
        for (int pos = 0; pos < dlg.Tabs()->count(); ++pos) {
            dlg.Tabs()->setCurrentIndex(pos);
            QTest::qWait(10);
        }
        for (size_t i = 0; i < kMenuSize; ++i)
            if (kMenu[i].id != 0 && kMenu[i].id != kHilfe) dlg.RunCommand(kMenu[i].id);
        dlg.Tabs()->setCurrentIndex(0);
        setup = qobject_cast<CPageMainView*>(dlg.PageWindow());
        ASSERT_TRUE(setup);
        setup->Radio(0)->click();
        EXPECT_EQ(m_app.Dlg().GetAccessLevel(), 0);
        EXPECT_EQ(dlg.OnlineIndicator()->text(), "Offline");
        dlg.close();
    }
    EXPECT_GT(answered, 0);
    sim.Stop();
}

// The Status tab online against the virtual drive: live values, the monitor that goes on
// updating while the main window shows another page, and the quick-stop window that the
// drive's own commands open and close.
TEST_F(SvxDlgTest, StatusTabMonitorAndQuickStopAgainstTheVirtualDrive) {
    CSimBus sim;
    std::string error;
    ASSERT_TRUE(sim.Start(&error)) << error;
    m_app.Setup().SetPort(sim.PtyPath());
    m_app.Link().SetPortName(sim.PtyPath());
    {
        CSvxDlg dlg(m_app, m_ui);
        dlg.show();
        auto* setup = qobject_cast<CPageMainView*>(dlg.PageWindow());
        ASSERT_TRUE(setup);
        setup->Radio(1)->click();
        ASSERT_EQ(m_app.Dlg().GetAccessLevel(), 1);
        dlg.Tabs()->setCurrentIndex(1);
        auto* status = qobject_cast<PageStatusView*>(dlg.PageWindow());
        ASSERT_TRUE(status);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return status->Panel()->Value(kZwischenkreis)->text() == "565"; }, 5000));

        status->Anzeigen()->click();
        auto* monitor = dlg.findChild<PageShowStatusView*>();
        ASSERT_TRUE(monitor);
        EXPECT_EQ(monitor->window()->windowTitle(), "Status");
        // Both show the values in the System page's units.
        EXPECT_EQ(monitor->Panel()->Unit(kMoment)->text(), status->Panel()->Unit(kMoment)->text());
        dlg.Tabs()->setCurrentIndex(2);
        ASSERT_FALSE(qobject_cast<PageStatusView*>(dlg.PageWindow()));
        sim.Command("statusbit 4 on"); // "Endschalter rechts"
        CIndicator* limit = monitor->Panel()->Lamp(4);
        EXPECT_TRUE(QTest::qWaitFor([&] { return limit->isEnabled() && limit->State(); }, 5000));

        sim.Command("quickstop on");
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                auto* w = dlg.findChild<SchnellstoppDlg*>();
                return w && w->isVisible();
            },
            5000));
        sim.Command("quickstop off");
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg.findChild<SchnellstoppDlg*>(); }, 5000));
        monitor->window()->close();
        dlg.close();
    }
    sim.Stop();
}

// The update-time dialog takes 50 to 1000 ms; anything else is refused and it stays open.
TEST(StatusOptionen, RefusesAnUpdateTimeOutside50To1000) {
    svxtest::CScriptedPerson ui;
    CStatusOptionen dlg(600, &ui);
    EXPECT_EQ(dlg.Field()->text(), "600");
    for (const char* bad : {"40", "1200", "schnell"}) {
        dlg.Field()->setText(bad);
        dlg.accept();
        EXPECT_NE(dlg.result(), QDialog::Accepted) << bad;
        EXPECT_EQ(dlg.Period(), 600u);
    }
    ASSERT_EQ(ui.m_asMessages.size(), 3u);
    EXPECT_EQ(ui.m_asMessages[0], "Geben Sie bitte eine ganze Zahl zwischen 50 und 1000 ein.");
    dlg.Field()->setText("50");
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.Period(), 50u);
}

// A long status text shows its beginning, the whole text as tooltip; a large page makes the
// window grow, and a smaller one gives back the size the user chose.
TEST_F(SvxDlgTest, LongStatusShowsItsBeginningAndTheWindowShrinksBack) {
    CSvxDlg dlg(m_app, m_ui);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    const std::string text = "/dev/ttyUSB0: Datei oder Verzeichnis nicht gefunden (2). Die "
                             "Schnittstelle gibt es nicht (mehr): Namen prüfen oder den Adapter "
                             "wieder einstecken.";
    m_app.Dlg().ShowError(2, &text);
    const QString shown = dlg.StatusField()->text();
    EXPECT_TRUE(shown.startsWith("/dev/ttyUSB0: Datei")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_EQ(dlg.StatusField()->toolTip(), QString::fromStdString(text));

    dlg.resize(200, 150); // as small as the Setup page lets it be
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.size().height() < 520; }));
    const QSize small = dlg.size();
    dlg.Tabs()->setCurrentIndex(2); // Service: a page with more on it
    ASSERT_EQ(m_app.Dlg().CurrentPage(), CSvxApp::kPageService);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.size() != small; }));
    EXPECT_TRUE(dlg.width() > small.width() || dlg.height() > small.height());
    dlg.Tabs()->setCurrentIndex(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.size() == small; }))
        << dlg.width() << "x" << dlg.height() << " instead of " << small.width() << "x"
        << small.height();
    // Elided to the new width, still from the beginning.
    EXPECT_TRUE(dlg.StatusField()->text().startsWith("/dev/ttyUSB0"));
}

// With a silent drive every status poll waits 2 s for its reply. Meanwhile the window
// answers: a click on a tab switches the page at once (the bound is one a real freeze
// misses), and a command chosen from the menu runs once the poll has ended.
TEST_F(SvxDlgTest, ASilentDriveLeavesTheWindowAnswering) {
    CSimBus sim;
    std::string error;
    ASSERT_TRUE(sim.Start(&error)) << error;
    m_app.Setup().SetPort(sim.PtyPath());
    m_app.Link().SetPortName(sim.PtyPath());
    CSvxDlg dlg(m_app, m_ui);
    dlg.show();
    auto* setup = qobject_cast<CPageMainView*>(dlg.PageWindow());
    ASSERT_TRUE(setup);
    setup->Radio(1)->click();
    ASSERT_EQ(m_app.Dlg().GetAccessLevel(), 1);
    sim.SetSilent(true);

    QElapsedTimer clock;
    qint64 posted = -1, answered = -1, commandRan = -1;
    bool commandWhileBusy = false;
    // The command's own moment: when it has run, the menu entry shows its check mark.
    QObject::connect(dlg.Action(kAutosave), &QAction::toggled, [&](bool on) {
        if (!on || commandRan >= 0) return;
        commandRan = clock.elapsed();
        commandWhileBusy = m_app.Dlg().Link().IsBusy();
    });
    QTimer probe; // runs inside the poll's wait, as any timer of the window does
    QObject::connect(&probe, &QTimer::timeout, [&] {
        CSvxMain& main = m_app.Dlg();
        if (posted < 0 && main.InBackgroundExchange()) {
            const QPoint at = dlg.Tabs()->tabRect(3).center(); // "System"
            for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
                QCoreApplication::postEvent(
                    dlg.Tabs(), new QMouseEvent(type, at, dlg.Tabs()->mapToGlobal(at),
                                                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
            dlg.RunCommand(kAutosave); // as a click on the menu entry
            posted = clock.elapsed();
        }
        if (posted >= 0 && answered < 0 && main.CurrentPage() == CSvxApp::kPageSystem &&
            main.Link().IsBusy())
            answered = clock.elapsed();
    });
    clock.start();
    probe.start(5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return commandRan >= 0; }, 10000));
    probe.stop();
    ASSERT_GE(answered, 0) << "the tab click was not answered while the poll waited";
    EXPECT_LT(answered - posted, 1000);
    // The menu command waited until no exchange ran; the tab click did not wait for it.
    EXPECT_FALSE(commandWhileBusy);
    EXPECT_GT(commandRan, answered);
    RecordProperty("tab_click_answered_ms", int(answered - posted));
    std::printf("tab click answered after %lld ms while the poll waited\n",
                static_cast<long long>(answered - posted));
    sim.SetSilent(false);
    dlg.close();
    sim.Stop();
}

// Inside an exchange's wait the window answers: input to what may act now passes at once,
// any other is held and delivered in order once the wait is over, and a command waits too.
TEST(UiHost, InputDuringAnExchangeIsPassedOrHeld) {
    CQtUiHost ui("Pendravisor");
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* held = new QPushButton("gehalten", &window);
    auto* passed = new QPushButton("durch", &window);
    layout->addWidget(held);
    layout->addWidget(passed);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    std::vector<std::string> order;
    QObject::connect(held, &QPushButton::clicked, [&] { order.push_back("held"); });
    QObject::connect(passed, &QPushButton::clicked, [&] { order.push_back("passed"); });
    ui.SetPassWhileBusy([&](QWidget* w) { return w == passed; });
    for (QWidget* w : {static_cast<QWidget*>(held), static_cast<QWidget*>(passed)})
        for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
            QCoreApplication::postEvent(
                w, new QMouseEvent(type, w->rect().center(), w->mapToGlobal(w->rect().center()),
                                   Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    bool commandInside = true;
    ui.WhenIdle([&] {
        order.push_back("command");
        commandInside = ui.InExchange();
    });
    ui.KeepAlive(); // what the port's wait does between two reads
    EXPECT_EQ(order, (std::vector<std::string>{"passed"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<std::string>{"passed", "held", "command"}));
    EXPECT_FALSE(commandInside);
    ui.SetPassWhileBusy(nullptr);
}

TEST(Controls, IndicatorRowAndSlider) {
    QWidget parent;
    CIndicator a(&parent), b(&parent), c(&parent), d(&parent);
    a.SetNext(&b);
    b.SetNext(&c);
    c.SetNext(&d);
    d.SetGroupStart(true); // a new group: not part of the row
    a.SetState(0b1101);
    EXPECT_TRUE(a.State());
    EXPECT_FALSE(b.State());
    EXPECT_TRUE(c.State());
    EXPECT_FALSE(d.State());

    CSvxSliderCtrl slider(&parent);
    slider.setRange(0, 100);
    QLineEdit text(&parent);
    int32_t value = 40;
    slider.Bind(&value, 0.5, &text,
                [](int32_t v, double scale) { return std::to_string(v * scale); });
    slider.Update(0);
    EXPECT_EQ(slider.value(), 40);
    EXPECT_EQ(text.text().toStdString(), std::to_string(20.0));
    slider.setValue(70);
    slider.Update(1);
    EXPECT_EQ(value, 70);
}

TEST(PasswordDialogs, AtMostEightHiddenCharacters) {
    CEnterPassDlg enter;
    EXPECT_EQ(enter.windowTitle(), "Passwort eingeben");
    QTest::keyClicks(enter.Field(), "abcdefghij");
    EXPECT_EQ(enter.Password(), "abcdefgh");
    EXPECT_EQ(enter.Field()->echoMode(), QLineEdit::Password);

    CChangePassDlg change;
    EXPECT_EQ(change.windowTitle(), "Passwort ändern");
    for (const char* name : {"old", "new", "confirm"}) {
        auto* field = change.findChild<QLineEdit*>(name);
        ASSERT_TRUE(field) << name;
        QTest::keyClicks(field, "123456789");
        EXPECT_EQ(field->text(), "12345678");
        EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    }
}

TEST(Program, BatchRunsWithoutDisplayAndReportsAMissingPort) {
    std::string cmd = std::string("env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= ") +
                      SVX_PROGRAM + " -s /tmp/svx-nie.mkd /dev/svx-keine-schnittstelle 2>/dev/null";
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 100);
    status = std::system((std::string(SVX_PROGRAM) + " --help >/dev/null").c_str());
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(Program, DemoEndsCleanlyOnTerminationAndKeepsTheStoredInterface) {
    std::string ini = "/tmp/svx_demo_" + std::to_string(::getpid()) + ".ini";
    FILE* f = std::fopen(ini.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fputs("[COM]\r\nCOMNR=3\r\n[SYSTEM]\r\nPERIOD=250\r\n", f);
    std::fclose(f);
    std::string cmd = "PENDRAVISOR_INI=" + ini +
                      " QT_QPA_PLATFORM=offscreen timeout --preserve-status -s TERM 1.5 " +
                      SVX_PROGRAM + " --demo 2>/dev/null";
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream in(ini, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Written back at the end: the stored interface as held, not the demo's pseudo-terminal.
    EXPECT_NE(text.find("COMNR=COM3\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("PERIOD=250\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Options=0\r\n"), std::string::npos) << text;
    std::remove(ini.c_str());
}

} // namespace
