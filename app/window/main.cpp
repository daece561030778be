// pendravisor-window: the program's window, started by pendravisor for any line that is not a
// batch job (pendravisor itself loads no window library).
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QSocketNotifier>
#include <QTranslator>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/SvxApp.h"
#include "app/SvxDlg.h"
#include "app/UiHostDialog.h"
#include "sim/SimBus.h"

namespace {

constexpr int kExitNoDisplay = 1; // the window cannot open
constexpr int kExitUsage = 2;     // the command line forms no job

const char* const kNoDisplay =
    "pendravisor: Kein Bildschirm erreichbar (DISPLAY oder WAYLAND_DISPLAY): das "
    "Programmfenster kann nicht geöffnet werden. Der Batchbetrieb braucht keinen Bildschirm "
    "(siehe --help).\n";

// What the toolkit says while it looks for a display; kept back until it has found one.
std::vector<QString> g_astrEarly;

void EarlyMessage(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtFatalMsg) {
        // No display, or no way to reach it: say so instead of aborting.
        std::fputs(kNoDisplay, stderr);
        std::_Exit(kExitNoDisplay);
    }
    if (type != QtDebugMsg && type != QtInfoMsg) g_astrEarly.push_back(text);
}

bool Set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// The application object, or null (said on stderr) when there is no display to show it on.
std::unique_ptr<QApplication> OpenDisplay(int& argc, char** argv) {
    if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY") && !Set("QT_QPA_PLATFORM")) {
        std::fputs(kNoDisplay, stderr);
        return nullptr;
    }
    QtMessageHandler previous = qInstallMessageHandler(EarlyMessage);
    auto qapp = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    for (const QString& text : g_astrEarly)
        qWarning("%s", qPrintable(text));
    g_astrEarly.clear();
    return qapp;
}

// Ctrl+C or a termination request closes the window as the user would: the drive is logged
// out and the settings are written.
int g_aSignalPipe[2] = {-1, -1};

void OnSignal(int) {
    char c = 1;
    ssize_t n = ::write(g_aSignalPipe[1], &c, 1);
    (void)n;
}

} // namespace

int main(int argc, char** argv) {
    // pendravisor has checked the line: what is left for the window is the demo.
    bool demo = false;
    CSimOptions options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--demo") == 0) {
            demo = true;
            continue;
        }
        CSimModuleSpec module;
        if (std::strcmp(argv[i], "--module") == 0 && i + 1 < argc &&
            SimParseModule(argv[i + 1], module)) {
            options.m_aModules.push_back(module);
            ++i;
            continue;
        }
        std::fprintf(stderr, "pendravisor: unbekanntes Argument %s (siehe pendravisor --help)\n",
                     argv[i]);
        return kExitUsage;
    }

    // From the start: a termination request that comes while the window is still being made
    // waits in the pipe and closes it as soon as it is shown.
    const bool signalPipe = ::pipe(g_aSignalPipe) == 0;
    if (signalPipe) {
        std::signal(SIGINT, OnSignal);
        std::signal(SIGTERM, OnSignal);
        std::signal(SIGHUP, OnSignal); // the terminal it was started from went away
    }

    CSvxApp app;
    std::unique_ptr<QApplication> qapp = OpenDisplay(argc, argv);
    if (!qapp) return kExitNoDisplay;
    QApplication::setApplicationName("Pendravisor");
    QApplication::setDesktopFileName(SVX_APP_ID);
    // The whole program speaks German, the toolkit's own dialogs (file choice, buttons) too.
    QTranslator qtGerman;
    if (qtGerman.load(QLocale(QLocale::German), "qtbase", "_",
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtGerman);
    app.ReadSettings();

    std::unique_ptr<CSimBus> sim;
    std::string storedPort = app.Setup().GetPort();
    if (demo) {
        sim = std::make_unique<CSimBus>(options);
        std::string error;
        if (!sim->Start(&error)) {
            std::fprintf(stderr, "pendravisor: simulierter Antrieb: %s\n", error.c_str());
            return 1;
        }
        app.Setup().SetPort(sim->PtyPath());
        app.Link().SetPortName(sim->PtyPath());
    }

    int code;
    {
        CQtUiHost ui(QString::fromStdString(app.Version().m_strComments));
        CSvxDlg dlg(app, ui);
        std::unique_ptr<QSocketNotifier> notifier;
        if (signalPipe) {
            notifier = std::make_unique<QSocketNotifier>(g_aSignalPipe[0], QSocketNotifier::Read);
            QObject::connect(notifier.get(), &QSocketNotifier::activated, &dlg, [&dlg] {
                char c;
                ssize_t n = ::read(g_aSignalPipe[0], &c, 1);
                (void)n;
                QApplication::closeAllWindows();
                if (dlg.isVisible()) QApplication::quit();
            });
        }
        // The demo's drive takes the simulator's scenario commands from standard input.
        std::unique_ptr<QSocketNotifier> commands;
        std::string typed;
        if (sim) {
            // In the background of a shell a read from the terminal fails instead of
            // stopping the program.
            std::signal(SIGTTIN, SIG_IGN);
            commands = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
            QObject::connect(commands.get(), &QSocketNotifier::activated, &dlg, [&] {
                char buf[512];
                ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
                if (n <= 0) {
                    commands->setEnabled(false); // end of input: the window goes on
                    return;
                }
                typed.append(buf, size_t(n));
                for (size_t eol; (eol = typed.find('\n')) != std::string::npos;) {
                    std::string line = typed.substr(0, eol);
                    typed.erase(0, eol + 1);
                    bool quit = false;
                    std::string answer = sim->Command(line, &quit);
                    if (!answer.empty()) std::printf("%s\n", answer.c_str());
                    std::fflush(stdout);
                    if (quit) {
                        QApplication::closeAllWindows();
                        if (dlg.isVisible()) QApplication::quit();
                    }
                }
                if (typed.size() > 1000) typed.clear(); // no line that long is a command
            });
        }
        dlg.show();
        code = QApplication::exec();
    }
    app.DestroyMonitors();
    // The demo's pseudo-terminal is gone with the program; the stored interface stays.
    if (demo && app.Setup().GetPort() == sim->PtyPath()) app.Setup().SetPort(storedPort);
    if (!app.WriteSettings())
        std::fprintf(stderr, "pendravisor: Einstellungen nicht gespeichert: %s\n",
                     app.IniPath().c_str());
    if (sim) sim->Stop();
    return app.ExitCode() != -1 ? app.ExitCode() : code;
}
