// pendravisor: with a batch command line the save, load or compare job, without any window
// library; any other line starts the window program (pendravisor-window) in its place.
#include <atomic>
#include <cerrno>
#include <climits>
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
#include "platform/Encoding.h"
#include "platform/SysError.h"
#include "sim/SimBus.h"

namespace {

const char* const kUsage =
    "Aufruf: pendravisor [--demo [--module A:T]...]\n"
    "        pendravisor -s DATEI SCHNITTSTELLE\n"
    "        pendravisor -oN -l DATEI [-p -] SCHNITTSTELLE\n"
    "        pendravisor --compare DATEI -oN [-p -] SCHNITTSTELLE\n"
    "\n"
    "Inbetriebnahme und Konfiguration von Servalonix-Servoantrieben.\n"
    "Ohne Argumente startet das Programmfenster (es braucht einen Bildschirm).\n"
    "\n"
    "  --demo      startet einen simulierten Antrieb im Programm und wählt ihn\n"
    "              als Schnittstelle vor (Passwörter leer); auf der Standard-\n"
    "              eingabe nimmt er die Befehle von pendravisor-sim an, z. B.\n"
    "              \"quickstop on\", \"error 3 on\", \"statusbit 4 on\", \"help\"\n"
    "  --module A:T  mit --demo: ein Busmodul an Adresse A (0..126) mit der\n"
    "              Typnummer T (z. B. 48012 = SV12) am simulierten Bus, das\n"
    "              Downloadprogramme annimmt (auch mehrfach); der Antrieb meldet\n"
    "              dann den Feldbus \"sV-Download\" (Seite \"sV-Bus\")\n"
    "  --help      diese Hilfe\n"
    "  --version   Programmversion\n"
    "\n"
    "Batchbetrieb (ohne Fenster, ohne Bildschirm):\n"
    "  -s DATEI    Konfiguration des Antriebs in DATEI speichern (Level 1)\n"
    "  -oN         Level N (2 bis 4) für das Laden und den Vergleich\n"
    "  -l DATEI    Konfiguration aus DATEI in den Antrieb laden; nie zusammen\n"
    "              mit -s oder -o1 (die Datei würde überschrieben)\n"
    "  --compare DATEI\n"
    "              DATEI mit dem Antrieb vergleichen, ohne etwas zu laden: jeder\n"
    "              Schlüssel, den das Laden mit Level N (2 bis 4) ändern würde, als\n"
    "              Zeile \"Abschnitt/Schlüssel: file=... drive=...\" auf stdout;\n"
    "              Abschnitte, die Level N nicht lädt, bleiben außen vor\n"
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
    "  0    erfolgreich (--compare: Datei und Antrieb stimmen überein)\n"
    "  1    --compare: Datei und Antrieb unterscheiden sich;\n"
    "       sonst: kein Bildschirm für das Programmfenster\n"
    "  2    Aufruf fehlerhaft (kein vollständiger Batchauftrag)\n"
    "  100  Verbindung, Anmeldung oder Lesen aus dem Antrieb fehlgeschlagen\n"
    "  200  Speichern der Datei fehlgeschlagen\n"
    "  300  Datei kann nicht geöffnet oder gelesen werden\n"
    "  301  Laden der Datei oder Schreiben in den Antrieb fehlgeschlagen\n"
    "Die Shell sieht nur den Rest durch 256: 300 als 44, 301 als 45.\n"
    "\n"
    "Einstellungen: $PENDRAVISOR_INI, sonst ~/.config/pendravisor/Pendravisor.ini\n";

constexpr int kExitNoWindow = 1; // the window cannot open
constexpr int kExitUsage = 2;    // the command line forms no job

// Where the window program is: beside this one (the build tree), or in the private program
// folder of an installation; PENDRAVISOR_WINDOW names another one.
std::vector<std::string> WindowCandidates() {
    std::vector<std::string> paths;
    if (const char* env = std::getenv("PENDRAVISOR_WINDOW"); env && *env) paths.push_back(env);
    char self[PATH_MAX] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        std::string dir(self, size_t(n));
        dir.erase(dir.rfind('/') + 1);
        paths.push_back(dir + "pendravisor-window");
        paths.push_back(dir + "../" SVX_LIBEXEC_DIR "/pendravisor/pendravisor-window");
    }
    return paths;
}

// Replaces this process by the window program with the same arguments; returns only when
// none can be started.
int StartWindow(char** argv) {
    int error = ENOENT;
    for (const std::string& path : WindowCandidates()) {
        ::execv(path.c_str(), argv);
        if (errno != ENOENT) error = errno;
    }
    std::fprintf(stderr,
                 "pendravisor: Das Programmfenster (pendravisor-window) kann nicht "
                 "gestartet werden: %s\n",
                 svx::SysErrorText(error).c_str());
    return kExitNoWindow;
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
    bool modules = false;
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
        if (arg == "--module") {
            // Checked here; the window program places the modules on its simulated bus.
            CSimModuleSpec module;
            if (i + 1 >= argc || !SimParseModule(argv[i + 1], module)) {
                std::fprintf(stderr,
                             "pendravisor: --module erwartet ADRESSE:TYP (Adresse 0..126, Typ "
                             "0..65535), z. B. --module 5:48012\n");
                return kExitUsage;
            }
            modules = true;
            ++i;
            continue;
        }
        // --compare belongs to the batch line and goes with its words.
        if (arg.rfind("--", 0) == 0 && arg != "--compare") {
            std::fprintf(stderr, "pendravisor: unbekannte Option %s (siehe --help)\n",
                         svx::PrintableText(argv[i]).c_str());
            return kExitUsage;
        }
        words.push_back(arg);
        wordArg.push_back(i);
    }

    // Batch or window is decided before any window library is loaded.
    CBatchArgs args;
    std::string why;
    const EBatchLine line = svx::CheckBatchWords(words, args, why);
    if (args.m_nPasswordWord >= 0 && args.m_nPasswordWord < int(wordArg.size())) {
        // Taken: the process list no longer shows it.
        svx::WipeArgument(argv[wordArg[size_t(args.m_nPasswordWord)]]);
        words[size_t(args.m_nPasswordWord)].assign(words[size_t(args.m_nPasswordWord)].size(),
                                                   '\0');
    }
    if (modules && !demo) {
        std::fprintf(stderr, "pendravisor: --module gibt es nur zusammen mit --demo.\n\n%s",
                     kUsage);
        return kExitUsage;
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
    if (line == EBatchLine::Interactive) return StartWindow(argv);

    if (!svx::ResolveBatchPassword(args, why)) {
        std::fprintf(stderr, "pendravisor: %s\n", svx::PrintableText(why).c_str());
        return kExitUsage;
    }
    CSvxApp app;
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
