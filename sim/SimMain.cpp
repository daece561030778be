// pendravisor-sim: the virtual drive bus as a program. Prints "pty: /dev/pts/N" first, takes
// scenario commands on stdin and ends cleanly on "quit", SIGINT or SIGTERM.
#include "sim/SimBus.h"

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// Only the option text; main prints it followed directly by CSimBus::CommandHelp(), which is why
// it ends with the heading of the command list.
const char kUsage[] =
    "usage: pendravisor-sim [options]\n"
    "Simulated drives on a pseudo-terminal (serial drive bus) and a Profibus segment.\n"
    "  --drives N          drives at bus addresses 1..N (default 1; one drive also answers 0)\n"
    "  --profile P         classic (24-byte identity, old version, no options), modern\n"
    "                      (default: 28-byte identity, current version, extended blocks) or\n"
    "                      iobus (identity \"VERAN\", version 2.16a: a drive with an I/O bus)\n"
    "  --password L=TEXT   password of level L (2, 3, 4; 5 = service password), at most 8\n"
    "                      characters, taken in upper case; default empty\n"
    "  --baud N            pace every character at N baud (0 = instant, the default)\n"
    "  --wire-log FILE     append every request and reply line with a timestamp\n"
    "  --state FILE        load the drives' parameters at start, save them at exit\n"
    "  --profibus SOCKET   serve a Profibus segment on this Unix socket\n"
    "  --link PATH         make PATH a symlink to the pseudo-terminal\n"
    "  --store-delay MS    time the drive takes to store its parameters (default 1500)\n"
    "  --module A:T        a bus module at address A (0..126) with type number T (48012 =\n"
    "                      SV12) that takes download programs; repeat for more. The drives\n"
    "                      then report the download bus (\"sV-Download\") as their fieldbus\n"
    "  --help              this text\n"
    "Commands on stdin, one per line:\n";

// Accepts the whole string as a decimal in lo..hi: "12x" fails because end stops at 'x', ""
// because end equals text, and an overflowing number saturates in strtol and fails the bounds. out
// is written only on success.
bool ParseInt(const char* text, int lo, int hi, int& out) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < lo || v > hi) return false;
    out = int(v);
    return true;
}

// Returns 2 so main can end with return Fail(...) and report the error as its exit status.
int Fail(const std::string& message) {
    std::fprintf(stderr, "pendravisor-sim: %s\n", message.c_str());
    return 2;
}

// Reads stdin line by line (at most 1000 characters a line, the rest dropped) and hands each
// line to the bus; "quit" ends the program. End of input leaves the simulator running.
void ReadCommands(CSimBus* bus) {
    // The line survives across reads, so a command split over several reads is joined; only '\n'
    // ends it, so a '\r' before it stays in the line.
    std::string line;
    bool overlong = false;
    char buf[256];
    for (;;) {
        ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        // A read interrupted by a signal is retried; any other error or end of input ends this
        // thread only.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        for (ssize_t i = 0; i < n; ++i) {
            if (buf[i] != '\n') {
                // Characters past 1000 are dropped but remembered, so a 1200-character line is
                // answered with "line too long" and never reaches the bus.
                if (line.size() < 1000)
                    line.push_back(buf[i]);
                else
                    overlong = true;
                continue;
            }
            bool quit = false;
            std::string answer = overlong ? "line too long" : bus->Command(line, &quit);
            line.clear();
            overlong = false;
            if (!answer.empty()) std::printf("%s\n", answer.c_str());
            // Flushed after every line, answered or not, so a process reading stdout through a
            // pipe sees each reply at once.
            std::fflush(stdout);
            // Raising SIGTERM routes "quit" through the same sigwait in main as an outside signal,
            // so the bus is stopped in one place.
            if (quit) {
                ::kill(::getpid(), SIGTERM);
                return;
            }
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    CSimOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::printf("%s%s", kUsage, CSimBus::CommandHelp());
            return 0;
        }
        // The value check comes before the name check, so an unknown option given last is reported
        // as missing its value.
        if (i + 1 >= argc) return Fail("missing value after " + arg + " (see --help)");
        const char* value = argv[++i];
        if (arg == "--drives") {
            if (!ParseInt(value, 1, 126, options.m_nDrives)) return Fail("--drives takes 1..126");
        } else if (arg == "--profile") {
            if (std::strcmp(value, "classic") == 0)
                options.m_eProfile = ESimProfile::Classic;
            else if (std::strcmp(value, "modern") == 0)
                options.m_eProfile = ESimProfile::Modern;
            else if (std::strcmp(value, "iobus") == 0)
                options.m_eProfile = ESimProfile::IoBus;
            else
                return Fail("--profile takes classic, modern or iobus");
        } else if (arg == "--password") {
            int level = 0;
            std::string text = value;
            size_t eq = text.find('=');
            // The level is the text before '=', 2..5, and the length check counts the bytes after
            // it; "3=abc" stores "ABC" for level 3, and a repeated level overwrites the earlier
            // one.
            if (eq == std::string::npos || !ParseInt(text.substr(0, eq).c_str(), 2, 5, level) ||
                text.size() - eq - 1 > 8)
                return Fail("--password takes L=TEXT with L 2..5 and at most 8 characters");
            std::string password = text.substr(eq + 1);
            for (char& c : password)
                c = char(std::toupper(static_cast<unsigned char>(c)));
            options.m_astrPassword[level] = password;
        } else if (arg == "--baud") {
            if (!ParseInt(value, 0, 4000000, options.m_nBaud))
                return Fail("--baud takes 0..4000000");
        } else if (arg == "--store-delay") {
            if (!ParseInt(value, 0, 60000, options.m_nStoreDelay_ms))
                return Fail("--store-delay takes 0..60000 ms");
        } else if (arg == "--wire-log") {
            // The path options are stored as given without a check here; a repeat overwrites.
            options.m_strWireLog = value;
        } else if (arg == "--state") {
            options.m_strStateFile = value;
        } else if (arg == "--profibus") {
            options.m_strProfibusSocket = value;
        } else if (arg == "--link") {
            options.m_strLink = value;
        } else if (arg == "--module") {
            CSimModuleSpec module;
            if (!SimParseModule(value, module))
                return Fail("--module takes ADDRESS:TYPE, address 0..126, type 0..65535");
            // Addresses must be unique: "--module 5:48012 --module 5:1" fails at the second.
            for (const CSimModuleSpec& m : options.m_aModules)
                if (m.m_nAddress == module.m_nAddress)
                    return Fail("--module: two modules at address " + std::to_string(m.m_nAddress));
            options.m_aModules.push_back(module);
        } else {
            return Fail("unknown option " + arg + " (see --help)");
        }
    }

    // Every thread leaves SIGINT, SIGTERM and SIGHUP to the one sigwait below.
    sigset_t signals;
    // The mask is set before bus.Start and the reader thread exist, so every thread they create
    // inherits it; a thread with these signals unblocked would take the default action and end the
    // process without bus.Stop.
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP); // a closed terminal ends it cleanly too
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // A write to a peer that has gone away then returns an error instead of killing the process.
    std::signal(SIGPIPE, SIG_IGN);

    CSimBus bus(options);
    std::string error;
    if (!bus.Start(&error)) return Fail(error);
    std::printf("pty: %s\n", bus.PtyPath().c_str());
    if (!options.m_strLink.empty()) std::printf("link: %s\n", options.m_strLink.c_str());
    if (!options.m_strProfibusSocket.empty())
        std::printf("profibus: %s\n", options.m_strProfibusSocket.c_str());
    std::printf("drives: %d, type help for the commands\n", options.m_nDrives);
    for (const CSimModuleSpec& m : options.m_aModules)
        std::printf("module: address %d type %d\n", m.m_nAddress, m.m_nType);
    // The startup lines go out before any command is read, so a parent waiting for "pty:" does not
    // block on buffered output.
    std::fflush(stdout);

    std::thread(ReadCommands, &bus).detach();
    int sig = 0;
    // Returns on the first of SIGINT, SIGTERM or SIGHUP; which one it was does not change the
    // shutdown.
    sigwait(&signals, &sig);
    bus.Stop();
    // std::_Exit runs no destructors and does not flush stdio, so anything printed during Stop is
    // flushed here first.
    std::fflush(stdout);
    // The command reader may still sit in read(); the process ends without waiting for it.
    std::_Exit(0);
}
