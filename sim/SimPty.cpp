#include "sim/SimPty.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

std::string Errno(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

constexpr long long kBitsPerChar = 10; // start bit, 8 data bits, stop bit

} // namespace

CSimPty::Clock::duration CSimPty::WireTime(size_t chars, int baud) {
    if (baud <= 0) return Clock::duration::zero();
    return std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(
        static_cast<long long>(chars) * kBitsPerChar * 1'000'000'000LL / baud));
}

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
    // Told when a peer opens the slave, so nobody waits for the bus to look (our own open
    // above is over before the watch begins).
    m_hWatch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_hWatch >= 0 && inotify_add_watch(m_hWatch, name, IN_OPEN) < 0) {
        ::close(m_hWatch);
        m_hWatch = -1;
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
    if (m_hWatch >= 0) ::close(m_hWatch);
    m_hWatch = -1;
    if (m_hMaster >= 0) ::close(m_hMaster);
    m_hMaster = -1;
}

bool CSimPty::TakeOpens() {
    bool opened = false;
    alignas(inotify_event) char buf[4096];
    for (;;) {
        ssize_t n = m_hWatch >= 0 ? ::read(m_hWatch, buf, sizeof buf) : -1;
        if (n <= 0) return opened;
        for (ssize_t i = 0; i + ssize_t(sizeof(inotify_event)) <= n;) {
            auto* e = reinterpret_cast<const inotify_event*>(buf + i);
            if (e->mask & (IN_OPEN | IN_Q_OVERFLOW)) opened = true;
            i += ssize_t(sizeof(inotify_event) + e->len);
        }
    }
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

bool CSimPty::Write(const std::string& bytes, int baud, Clock::time_point start) {
    if (baud <= 0) std::this_thread::sleep_until(start);
    size_t pos = 0;
    int stalls = 0;
    while (pos < bytes.size()) {
        if (m_hMaster < 0) return false;
        size_t end = bytes.size();
        if (baud > 0) {
            std::this_thread::sleep_until(start + WireTime(pos + 1, baud));
            // Every character complete by now: at least the one waited for.
            auto elapsed =
                std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start);
            auto due = size_t(elapsed.count() * baud / (kBitsPerChar * 1'000'000'000LL));
            end = std::clamp(due, pos + 1, bytes.size());
        }
        ssize_t n = ::write(m_hMaster, bytes.data() + pos, end - pos);
        if (n > 0) {
            pos += size_t(n);
            stalls = 0;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // A full buffer means the peer does not read; give it up to a second.
        if (n < 0 && errno == EAGAIN && ++stalls < 100) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        return false;
    }
    return true;
}
