#include "app/BatchPassword.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <termios.h>
#include <unistd.h>

namespace svx {
namespace {

constexpr size_t kMaxLine = 256; // far above any password the drive takes

// One line from fd, without its line end. False at the end of input before any character.
bool ReadLine(int fd, std::string& line) {
    line.clear();
    bool any = false;
    char c;
    while (line.size() < kMaxLine) {
        ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        any = true;
        if (c == '\n') break;
        line += c;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return any;
}

// On a terminal the password is typed without echo, after a prompt on stderr.
bool ReadPassword(int fd, std::string& password) {
    termios saved{};
    const bool tty = ::isatty(fd) && ::tcgetattr(fd, &saved) == 0;
    if (tty) {
        std::fputs("Passwort: ", stderr);
        std::fflush(stderr);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    const bool ok = ReadLine(fd, password);
    if (tty) {
        ::tcsetattr(fd, TCSAFLUSH, &saved);
        std::fputs("\n", stderr);
    }
    return ok;
}

} // namespace

bool ResolveBatchPassword(CBatchArgs& args, std::string& why, int fd) {
    if (args.m_bPassword && args.m_strPassword == "-") {
        if (!ReadPassword(fd, args.m_strPassword)) {
            why = "Kein Passwort auf der Standardeingabe (-p -).";
            return false;
        }
        return true;
    }
    if (!args.m_bPassword) {
        if (const char* value = std::getenv(kPasswordVariable)) args.m_strPassword = value;
    }
    return true;
}

void WipeArgument(char* arg) {
    if (arg) std::memset(arg, 0, std::strlen(arg));
}

} // namespace svx
