// pendravisor: the window, or with a batch command line the save/load job without one.
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QSocketNotifier>
#include <QTranslator>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/BatchPassword.h"
#include "app/BatchUiHost.h"
#include "app/CommandLine.h"
#include "app/SvxApp.h"
#include "app/SvxDlg.h"
#include "app/UiHostDialog.h"
#include "platform/Encoding.h"
#include "sim/SimBus.h"

namespace {

const char* const kUsage =
    "Aufruf: pendravisor [--demo]\n"
    "        pendravisor -s DATEI SCHNITTSTELLE\n"
    "        pendravisor -oN -l DATEI [-p -] SCHNITTSTELLE\n"
    "\n"
    "Inbetriebnahme und Konfiguration von Servalonix-Servoantrieben.\n"
    "Ohne Argumente startet das Programmfenster (es braucht einen Bildschirm).\n"
    "\n"
    "  --demo      startet einen simulierten Antrieb im Programm und wählt ihn\n"
    "              als Schnittstelle vor (Passwörter leer)\n"
    "  --help      diese Hilfe\n"
    "  --version   Programmversion\n"
    "\n"
    "Batchbetrieb (ohne Fenster, ohne Bildschirm):\n"
    "  -s DATEI    Konfiguration des Antriebs in DATEI speichern (Level 1)\n"
    "  -oN         Level N (2 bis 4) für das Laden\n"
    "  -l DATEI    Konfiguration aus DATEI in den Antrieb laden; nie zusammen\n"
    "              mit -s oder -o1 (die Datei würde überschrieben)\n"
    "  Passwort des Levels (in Großbuchstaben gesendet), die sicheren Formen zuerst:\n"
    "  -p -        eine Zeile von der Standardeingabe (am Terminal ohne Echo),\n"
    "              z. B. pendravisor -o4 -l a.mkd -p - COM1 < passwortdatei\n"
    "  ohne -p     die Umgebungsvariable PENDRAVISOR_PASSWORD\n"
    "  -p PASSWORT direkt: bis das Programm es überschreibt, kann jeder Benutzer\n"
    "              des Rechners es in der Prozessliste lesen\n"
    "  SCHNITTSTELLE  zuletzt: COMn (= /dev/ttyS(n-1)), ein Gerätepfad wie\n"
    "              /dev/ttyUSB0, oder SV955 für den Profibus-Adapter\n"
    "Optionen beginnen mit '-' (oder '/' vor einem Buchstaben). Jedes Argument\n"
    "wird genommen, wie die Shell es übergibt (Leerzeichen, Kommas und\n"
    "Anführungszeichen darin gehören dazu).\n"
    "Eine Zeile mit Optionen, die keinen vollständigen Auftrag ergibt, wird mit\n"
    "dem Grund abgelehnt (Rückgabewert 2); es öffnet sich kein Fenster.\n"
    "Im Batchbetrieb fragt niemand nach: Meldungen gehen nach stderr, Fragen\n"
    "werden mit der sicheren Wahl (Nein/Abbrechen) beantwortet und mit der\n"
    "Antwort nach stderr geschrieben. Die Frage nach einem unbekannten\n"
    "Dateiformat wird mit Nein beantwortet: das Laden endet dann mit 301.\n"
    "Mit mehreren Antrieben am Bus kann niemand einen wählen: der Auftrag\n"
    "endet mit 100, ohne einen Antrieb zu lesen oder zu beschreiben.\n"
    "Strg+C, SIGTERM oder SIGHUP beenden den Auftrag nach dem laufenden\n"
    "Austausch: der Antrieb wird abgemeldet, das Programm endet mit dem Signal.\n"
    "Jeder Abbruch endet mit einer Zeile auf stderr, die den Grund nennt;\n"
    "Meldungen eines erfolgreichen Auftrags schließen mit \"Der Auftrag selbst\n"
    "war erfolgreich\".\n"
    "\n"
    "Rückgabewerte:\n"
    "  0    erfolgreich\n"
    "  1    kein Bildschirm für das Programmfenster\n"
    "  2    Aufruf fehlerhaft (kein vollständiger Batchauftrag)\n"
    "  100  Verbindung, Anmeldung oder Lesen aus dem Antrieb fehlgeschlagen\n"
    "  200  Speichern der Datei fehlgeschlagen\n"
    "  300  Datei kann nicht geöffnet werden\n"
    "  301  Laden der Datei oder Schreiben in den Antrieb fehlgeschlagen\n"
    "Die Shell sieht nur den Rest durch 256: 300 als 44, 301 als 45.\n"
    "\n"
    "Einstellungen: $PENDRAVISOR_INI, sonst ~/.config/pendravisor/Pendravisor.ini\n";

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

// The batch job's: the signal that came, read between the job's exchanges.
std::atomic<int> g_nStopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

void OnStopSignal(int signal) {
    g_nStopSignal.store(signal);
}

// Ctrl+C, a termination request or a closed terminal end the job at its next exchange; the
// drive is logged out before the program ends with that signal. A standard error that went
// away does not end the job half-way.
void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signal, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

std::string VersionText(const CVersionInfo& v) {
    std::string text = v.m_strFileVersion;
    std::string out;
    for (char c : text)
        if (c != ' ') out += c == ',' ? '.' : c;
    return out;
}

} // namespace

int main(int argc, char** argv) {
    bool demo = false;
    std::vector<std::string> words; // the arguments that are not ours, as the shell gave them
    std::vector<int> wordArg;       // where each one is in argv
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("pendravisor %s\n", VersionText(CVersionInfo()).c_str());
            return 0;
        }
        if (arg == "--demo") {
            demo = true;
            continue;
        }
        if (arg.rfind("--", 0) == 0) {
            std::fprintf(stderr, "pendravisor: unbekannte Option %s (siehe --help)\n",
                         svx::PrintableText(argv[i]).c_str());
            return kExitUsage;
        }
        words.push_back(arg);
        wordArg.push_back(i);
    }

    CSvxApp app;
    // Batch or window is decided before any display is touched.
    CBatchArgs args;
    std::string why;
    const EBatchLine line = svx::CheckBatchWords(words, args, why);
    if (args.m_nPasswordWord >= 0 && args.m_nPasswordWord < int(wordArg.size())) {
        // Taken: the process list no longer shows it.
        svx::WipeArgument(argv[wordArg[size_t(args.m_nPasswordWord)]]);
        words[size_t(args.m_nPasswordWord)].assign(words[size_t(args.m_nPasswordWord)].size(),
                                                   '\0');
    }
    if (demo && line != EBatchLine::Interactive) {
        std::fprintf(stderr,
                     "pendravisor: --demo startet das Programmfenster und nimmt keine "
                     "Batchoptionen.\n\n%s",
                     kUsage);
        return kExitUsage;
    }
    if (line == EBatchLine::Invalid) {
        // The reason quotes the arguments, which may name any file.
        std::fprintf(stderr, "pendravisor: %s\n\n%s", svx::PrintableText(why).c_str(), kUsage);
        return kExitUsage;
    }
    if (line == EBatchLine::Batch) {
        if (!svx::ResolveBatchPassword(args, why)) {
            std::fprintf(stderr, "pendravisor: %s\n", svx::PrintableText(why).c_str());
            return kExitUsage;
        }
        app.SetBatchJob(args);
        CBatchUiHost ui;
        app.Dlg().SetUi(&ui);
        CatchStopSignals();
        app.SetStopSignal(&g_nStopSignal);
        const int code = app.RunBatch();
        if (int signal = g_nStopSignal.load()) {
            std::signal(signal, SIG_DFL);
            std::raise(signal);
        }
        return code;
    }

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
        CSimOptions options;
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
        if (::pipe(g_aSignalPipe) == 0) {
            notifier = std::make_unique<QSocketNotifier>(g_aSignalPipe[0], QSocketNotifier::Read);
            QObject::connect(notifier.get(), &QSocketNotifier::activated, &dlg, [&dlg] {
                char c;
                ssize_t n = ::read(g_aSignalPipe[0], &c, 1);
                (void)n;
                QApplication::closeAllWindows();
                if (dlg.isVisible()) QApplication::quit();
            });
            std::signal(SIGINT, OnSignal);
            std::signal(SIGTERM, OnSignal);
            std::signal(SIGHUP, OnSignal); // the terminal it was started from went away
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
