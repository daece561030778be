// The file commands of the main window on the offscreen platform, the file dialog replaced by
// a script; and the Setup page's way to the factory defaults.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>
#include <QtTest/QTest>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "QtTestApp.h"
#include "app/CompareDlg.h"
#include "app/MenuTable.h"
#include "app/SvxDlg.h"
#include "app/UiHostDialog.h"
#include "app/WireLogDlg.h"
#include "config/EnterPassDlg.h"
#include "drivelink/PageMainView.h"
#include "pages/PageSystem.h"
#include "sim/SimBus.h"

namespace fs = std::filesystem;

namespace {

using namespace svx::menu;
using EFile = CSvxDlg::EFileDialog;

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The person at the keyboard: answers each modal dialog with the next button text of the
// list (none left: the dialog is closed) and notes what each one showed.
class CModalScript {
public:
    CModalScript() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start(10);
    }
    std::deque<QString> answers;
    QStringList seen; // a message box as "stop: text" or "question: text", a dialog by title

private:
    void Poll() {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dlg || !dlg->isVisible()) return;
        if (auto* box = qobject_cast<QMessageBox*>(dlg))
            seen << (box->icon() == QMessageBox::Critical ? "stop: " : "question: ") + box->text();
        else
            seen << dlg->windowTitle();
        if (answers.empty()) {
            dlg->reject();
            return;
        }
        const QString answer = answers.front();
        answers.pop_front();
        for (auto* button : dlg->findChildren<QAbstractButton*>())
            if (button->text().remove('&') == answer && button->isVisible()) {
                button->click();
                return;
            }
        ADD_FAILURE() << "no button " << answer.toStdString() << " in "
                      << seen.back().toStdString();
        dlg->reject();
    }
    QTimer m_timer;
};

class FileMenuTest : public ::testing::Test {
protected:
    FileMenuTest() : m_ui("Pendravisor") {
        m_dir = fs::temp_directory_path() / ("svx_menu_" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    ~FileMenuTest() override { fs::remove_all(m_dir); }
    QString Path(const std::string& name) const {
        return QString::fromStdString((m_dir / name).string());
    }

    struct CAsked {
        EFile kind;
        QString dir;
        QString filter;
    };
    // Replaces the window's file dialog: each call takes the next name.
    void ScriptFiles(CSvxDlg& dlg) {
        dlg.SetFileChooser(
            [this](EFile kind, const QString&, const QString& dir, const QString& filter) {
                m_asked.push_back({kind, dir, filter});
                if (m_names.empty()) return QString();
                QString name = m_names.front();
                m_names.pop_front();
                return name;
            });
    }

    CSvxApp m_app;
    CQtUiHost m_ui;
    fs::path m_dir;
    std::vector<CAsked> m_asked;
    std::deque<QString> m_names;
};

TEST_F(FileMenuTest, SaveAsAndLoadThroughTheMenu) {
    CSvxDlg dlg(m_app, m_ui);
    ScriptFiles(dlg);
    CModalScript person;
    const std::string file = (m_dir / "konfig.mkd").string();

    // "&Speichern" without a file name asks for one, from the System page: Setup comes first.
    dlg.Tabs()->setCurrentIndex(3);
    ASSERT_EQ(m_app.Dlg().CurrentPage(), CSvxApp::kPageSystem);
    m_names = {Path("konfig")}; // typed without extension
    dlg.RunCommand(kSpeichern);
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_asked[0].kind, EFile::Save);
    EXPECT_EQ(m_asked[0].filter, "Motor Konfigurations Dateien (*.mkd);;Alle Dateien (*.*)");
    EXPECT_EQ(m_asked[0].dir, QDir::currentPath()); // no file yet
    EXPECT_EQ(m_app.Dlg().CurrentPage(), CSvxApp::kPageSetup);
    EXPECT_EQ(m_app.ConfigFile(), file);
    EXPECT_TRUE(m_app.HasFile());
    const std::string saved = ReadBytes(file);
    EXPECT_EQ(saved.rfind("[Version]\r\nSpeicherdatum=", 0), 0u) << saved;
    EXPECT_NE(saved.find("\r\n[System]\r\n"), std::string::npos) << saved;

    // With a file name it writes that file again without asking.
    fs::remove(file);
    dlg.RunCommand(kSpeichern);
    EXPECT_EQ(m_asked.size(), 1u);
    EXPECT_TRUE(fs::exists(file));

    // "&Laden..." with changes offers to save them first ("Nein" discards), then opens in the
    // folder of the current file; a name without extension finds the .mkd file.
    m_app.SetModified(true);
    person.answers = {"Nein"};
    m_names = {Path("konfig")};
    dlg.RunCommand(kLaden);
    ASSERT_EQ(m_asked.size(), 2u);
    EXPECT_EQ(m_asked[1].kind, EFile::Open);
    EXPECT_EQ(m_asked[1].dir, QString::fromStdString(m_dir.string()));
    EXPECT_EQ(person.seen, QStringList({"Konfiguration speichern"}));
    EXPECT_FALSE(m_app.IsModified());
    EXPECT_EQ(m_app.ConfigFile(), file);
    EXPECT_EQ(ReadBytes(file), saved); // "Nein" wrote nothing

    // A cancelled dialog changes nothing.
    dlg.RunCommand(kSpeichernUnter);
    EXPECT_EQ(m_asked.size(), 3u);
    EXPECT_EQ(m_app.ConfigFile(), file);

    // Failures end in a stop box and keep the current file.
    person.seen.clear();
    person.answers = {"OK"};
    m_names = {Path("fehlt/x.mkd")};
    dlg.RunCommand(kSpeichernUnter);
    EXPECT_EQ(person.seen,
              QStringList({"stop: Fehler beim Speichern der Konfiguration aufgetreten!"}));
    EXPECT_EQ(m_app.ConfigFile(), file);

    std::string older = saved;
    const size_t version = older.find("\r\nVersion=") + 10;
    older.replace(version, older.find('\r', version) - version, "2.1.9.9");
    std::ofstream(m_dir / "alt.mkd", std::ios::binary) << older;
    person.seen.clear();
    person.answers = {"Nein", "OK"};
    m_names = {Path("alt.mkd")};
    dlg.RunCommand(kLaden);
    ASSERT_EQ(person.seen.size(), 2);
    EXPECT_TRUE(person.seen[0].startsWith("question: Unbekanntes Dateiformat."))
        << person.seen[0].toStdString();
    EXPECT_EQ(person.seen[1], "stop: Fehler beim Laden der Konfiguration aufgetreten!");
    EXPECT_EQ(m_app.ConfigFile(), file);

    // Answered "Ja", the same file loads and becomes the current one.
    person.seen.clear();
    person.answers = {"Ja"};
    m_names = {Path("alt.mkd")};
    dlg.RunCommand(kLaden);
    EXPECT_EQ(person.seen.size(), 1);
    EXPECT_EQ(m_app.ConfigFile(), (m_dir / "alt.mkd").string());
    EXPECT_TRUE(m_app.HasFile());
}

TEST_F(FileMenuTest, FactoryDefaultsButtonWhileOnline) {
    CSimBus sim;
    std::string error;
    ASSERT_TRUE(sim.Start(&error)) << error;
    m_app.Setup().SetPort(sim.PtyPath());
    m_app.Link().SetPortName(sim.PtyPath());
    CModalScript person; // the dialog is closed again
    {
        CSvxDlg dlg(m_app, m_ui);
        dlg.show();
        auto* setup = qobject_cast<CPageMainView*>(dlg.PageWindow());
        ASSERT_TRUE(setup);
        EXPECT_EQ(setup->DefaultsButton()->text(), "Werkseinstellung...");
        EXPECT_FALSE(setup->DefaultsButton()->isEnabled());
        // The drive resets groups from level 3 on: below, the button would only be refused.
        setup->Radio(1)->click();
        ASSERT_EQ(m_app.Dlg().GetAccessLevel(), 1);
        EXPECT_FALSE(setup->DefaultsButton()->isEnabled());
        person.answers = {"OK"}; // the password of level 3 (empty on this drive)
        setup->Radio(3)->click();
        ASSERT_EQ(m_app.Dlg().GetAccessLevel(), 3);
        EXPECT_TRUE(setup->DefaultsButton()->isEnabled());
        setup->DefaultsButton()->click();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return person.seen.contains("Werkseinstellung wiederherstellen"); }, 5000))
            << person.seen.join(", ").toStdString();
        setup->Radio(0)->click();
        EXPECT_FALSE(setup->DefaultsButton()->isEnabled());
        dlg.close();
    }
    sim.Stop();
}

// Online at level 4: a file saved from the drive and then edited is compared; the table shows
// the edited key, and its "Datei laden..." loads it. The wire log window shows the bus scan,
// the login without its password and the reads of the refresh.
TEST_F(FileMenuTest, CompareShowsTheEditedKeyAndTheWireLogTheExchanges) {
    CSimOptions options;
    options.m_astrPassword[4] = "VIER";
    CSimBus sim(options);
    std::string error;
    ASSERT_TRUE(sim.Start(&error)) << error;
    m_app.Setup().SetPort(sim.PtyPath());
    m_app.Link().SetPortName(sim.PtyPath());

    // The person types the password and, in the comparison, notes the rows shown, looks at
    // all of them and loads the file.
    QStringList shown;
    int allRows = 0;
    QTimer person;
    QObject::connect(&person, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* pass = qobject_cast<CEnterPassDlg*>(modal)) {
            pass->Field()->setText("vier");
            pass->accept();
        } else if (auto* cmp = qobject_cast<CCompareDlg*>(modal)) {
            QTableWidget* t = cmp->Table();
            for (int r = 0; r < t->rowCount(); ++r)
                if (!t->isRowHidden(r))
                    shown << t->item(r, 0)->text() + "/" + t->item(r, 1)->text() + ": " +
                                 t->item(r, 2)->text() + " -> " + t->item(r, 3)->text();
            cmp->OnlyDifferences()->setChecked(false);
            allRows = cmp->ShownRows();
            cmp->LoadButton()->click();
        }
    });
    person.start(10);
    {
        CSvxDlg dlg(m_app, m_ui);
        ScriptFiles(dlg);
        dlg.show();
        EXPECT_FALSE(dlg.Action(kVergleichen)->isEnabled()); // offline: nothing to compare with
        auto* setup = qobject_cast<CPageMainView*>(dlg.PageWindow());
        ASSERT_TRUE(setup);
        setup->Radio(4)->click();
        ASSERT_EQ(m_app.Dlg().GetAccessLevel(), 4);
        EXPECT_TRUE(dlg.Action(kVergleichen)->isEnabled());

        const std::string file = (m_dir / "antrieb.mkd").string();
        m_names = {Path("antrieb.mkd")};
        dlg.RunCommand(kSpeichernUnter);
        std::string text = ReadBytes(file);
        const size_t at = text.find("EndschalterLinks=0\r\n");
        ASSERT_NE(at, std::string::npos) << text;
        text.replace(at, 18, "EndschalterLinks=-77");
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;

        m_names = {Path("antrieb.mkd")};
        dlg.RunCommand(kVergleichen);
        EXPECT_EQ(shown, QStringList({"System/EndschalterLinks: -77 -> 0"}));
        EXPECT_GT(allRows, 1);
        auto& system = dynamic_cast<CPageSystem&>(*m_app.Pages()[CSvxApp::kPageSystem]);
        EXPECT_EQ(system.Active()[kEndschalterLinks], -77); // loaded into the drive

        dlg.RunCommand(kProtokoll);
        CWireLogDlg* log = dlg.WireLogWindow();
        ASSERT_TRUE(log);
        const std::string lines = log->LinesText(false).toStdString();
        EXPECT_NE(lines.find("  >  Scan             !:00100100EF\n"), std::string::npos) << lines;
        EXPECT_NE(lines.find("  >  Login4           :04FF0300**********\n"), std::string::npos)
            << lines;
        EXPECT_EQ(lines.find("56494552"), std::string::npos); // "VIER" on the wire
        EXPECT_NE(lines.find("  >  System           :00000500FB\n"), std::string::npos);

        // Paused, the view stands still while the log goes on; going on, it catches up.
        log->SetPaused(true);
        const int rows = log->Rows();
        m_app.RefreshFromDrive(true, 0);
        QTest::qWait(2 * CWireLogDlg::kPollPeriod_ms);
        EXPECT_EQ(log->Rows(), rows);
        log->SetPaused(false);
        EXPECT_GT(log->Rows(), rows);

        const QString saved = Path("protokoll.txt");
        QString why;
        ASSERT_TRUE(log->SaveTo(saved, why)) << why.toStdString();
        EXPECT_EQ(QString::fromStdString(ReadBytes(saved.toStdString())), log->LinesText(false));
        log->Clear();
        EXPECT_EQ(log->Rows(), 0);

        setup = qobject_cast<CPageMainView*>(dlg.PageWindow());
        ASSERT_TRUE(setup);
        setup->Radio(0)->click();
        dlg.close();
    }
    sim.Stop();
}

} // namespace
