#include "sim/SimPty.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

std::string Errno(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

} // namespace

bool CSimPty::Open(std::string* error) {
    Close();
    int fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = Errno("posix_openpt");
        return false;
    }
    if (grantpt(fd) != 0 || unlockpt(fd) != 0) {
        if (error) *error = Errno("grantpt");
        ::close(fd);
        return false;
    }
    char name[128] = {};
    if (ptsname_r(fd, name, sizeof name) != 0) {
        if (error) *error = Errno("ptsname");
        ::close(fd);
        return false;
    }
    // Raw mode on the slave, so no echo and no line editing before the program sets its
    // own mode; a terminal program or a script then sees exactly what a drive sends.
    int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave >= 0) {
        termios tio{};
        if (tcgetattr(slave, &tio) == 0) {
            cfmakeraw(&tio);
            cfsetispeed(&tio, B38400);
            cfsetospeed(&tio, B38400);
            tcsetattr(slave, TCSANOW, &tio);
        }
        ::close(slave);
    }
    int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    m_hMaster = fd;
    m_strPath = name;
    return true;
}

void CSimPty::Close() {
    if (!m_strLink.empty()) {
        struct stat st {};
        if (lstat(m_strLink.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(m_strLink.c_str());
        m_strLink.clear();
    }
    if (m_hMaster >= 0) ::close(m_hMaster);
    m_hMaster = -1;
}

bool CSimPty::MakeLink(const std::string& link, std::string* error) {
    struct stat st {};
    if (lstat(link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            if (error) *error = link + ": exists and is not a symlink";
            return false;
        }
        ::unlink(link.c_str());
    }
    if (::symlink(m_strPath.c_str(), link.c_str()) != 0) {
        if (error) *error = Errno(link.c_str());
        return false;
    }
    m_strLink = link;
    return true;
}

bool CSimPty::Write(const std::string& bytes, int baud) {
    using namespace std::chrono;
    auto charTime = baud > 0 ? nanoseconds(10'000'000'000LL / baud) : nanoseconds(0);
    auto due = steady_clock::now();
    size_t pos = 0;
    int stalls = 0;
    while (pos < bytes.size()) {
        if (m_hMaster < 0) return false;
        size_t chunk = baud > 0 ? 1 : bytes.size() - pos;
        if (baud > 0) {
            due += charTime;
            std::this_thread::sleep_until(due);
        }
        ssize_t n = ::write(m_hMaster, bytes.data() + pos, chunk);
        if (n > 0) {
            pos += size_t(n);
            stalls = 0;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // A full buffer means the peer does not read; give it up to a second.
        if (n < 0 && errno == EAGAIN && ++stalls < 100) {
            std::this_thread::sleep_for(milliseconds(10));
            continue;
        }
        return false;
    }
    return true;
}
