// pendravisor: the window, or with a batch command line the save/load job without one.
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QSocketNotifier>
#include <QTranslator>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/BatchUiHost.h"
#include "app/CommandLine.h"
#include "app/SvxApp.h"
#include "app/SvxDlg.h"
#include "app/UiHostDialog.h"
#include "sim/SimBus.h"

namespace {

const char* const kUsage =
    "Aufruf: pendravisor [--demo]\n"
    "        pendravisor -s DATEI SCHNITTSTELLE\n"
    "        pendravisor -oN -l DATEI [-p PASSWORT] SCHNITTSTELLE\n"
    "\n"
    "Inbetriebnahme und Konfiguration von Servalonix-Servoantrieben.\n"
    "Ohne Argumente startet das Programmfenster.\n"
    "\n"
    "  --demo      startet einen simulierten Antrieb im Programm und wählt ihn\n"
    "              als Schnittstelle vor (Passwörter leer)\n"
    "  --help      diese Hilfe\n"
    "  --version   Programmversion\n"
    "\n"
    "Batchbetrieb (ohne Fenster, ohne Bildschirm):\n"
    "  -s DATEI    Konfiguration des Antriebs in DATEI speichern (Level 1)\n"
    "  -oN         Level N (1 bis 4) für das Laden\n"
    "  -l DATEI    Konfiguration aus DATEI in den Antrieb laden\n"
    "  -p PASSWORT Passwort des Levels (wird in Großbuchstaben gesendet)\n"
    "  SCHNITTSTELLE  zuletzt: COMn (= /dev/ttyS(n-1)), ein Gerätepfad wie\n"
    "              /dev/ttyUSB0, oder SV955 für den Profibus-Adapter\n"
    "Optionen beginnen mit '-' (oder '/' vor einem Buchstaben); Trenner sind\n"
    "Leerzeichen, Komma und Tab; Argumente mit Leerzeichen in \"...\".\n"
    "Eine unvollständige Zeile startet das Programmfenster.\n"
    "Im Batchbetrieb fragt niemand nach: Meldungen gehen nach stderr, Fragen\n"
    "werden mit der sicheren Wahl (Nein/Abbrechen) beantwortet und mit der\n"
    "Antwort nach stderr geschrieben. Die Frage nach einem unbekannten\n"
    "Dateiformat wird mit Nein beantwortet: das Laden endet dann mit 301.\n"
    "Mit mehreren Antrieben am Bus kann niemand einen wählen: der Auftrag\n"
    "endet mit 100, ohne einen Antrieb zu lesen oder zu beschreiben.\n"
    "\n"
    "Rückgabewerte im Batchbetrieb:\n"
    "  0    erfolgreich\n"
    "  100  Verbindung, Anmeldung oder Lesen aus dem Antrieb fehlgeschlagen\n"
    "  200  Speichern der Datei fehlgeschlagen\n"
    "  300  Datei kann nicht geöffnet werden\n"
    "  301  Laden der Datei oder Schreiben in den Antrieb fehlgeschlagen\n"
    "Die Shell sieht nur den Rest durch 256: 300 als 44, 301 als 45.\n"
    "\n"
    "Einstellungen: $PENDRAVISOR_INI, sonst ~/.config/pendravisor/Pendravisor.ini\n";

// Ctrl+C or a termination request closes the window as the user would: the drive is logged
// out and the settings are written.
int g_aSignalPipe[2] = {-1, -1};

void OnSignal(int) {
    char c = 1;
    ssize_t n = ::write(g_aSignalPipe[1], &c, 1);
    (void)n;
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
    std::vector<const char*> rest = {argv[0]};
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
            std::fprintf(stderr, "pendravisor: unbekannte Option %s (siehe --help)\n", argv[i]);
            return 2;
        }
        rest.push_back(argv[i]);
    }

    CSvxApp app;
    // Batch or window is decided before any display is touched.
    if (!demo && app.ParseBatchArguments(svx::JoinArguments(int(rest.size()), rest.data()))) {
        CBatchUiHost ui;
        app.Dlg().SetUi(&ui);
        app.Dlg().SetStatusSink([](const std::string& text) {
            std::fprintf(stderr, "pendravisor: %s\n", text.c_str());
        });
        return app.RunBatch();
    }

    QApplication qapp(argc, argv);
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
