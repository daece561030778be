/*
 * Opens a serial port for exclusive use and moves bytes over it, turning every failure into an
 * errno and a German hint text kept in the object. Open maps the name to a device path and opens
 * it non-blocking. It then takes a UUCP lock file, TIOCEXCL and an flock, in that order, before
 * Configure sets up the line. Each failure goes through Fail, which records the error and calls
 * Close, so the descriptor and any lock file are released. WriteAll and ReadChunk poll against a
 * steady-clock deadline, and Holder scans /proc to name a process that has the device open.
 */
#include "platform/SerialDevice.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/SysError.h"

namespace svx {

namespace {

// When this folder is not writable, TakeLockFile makes no lock file and the port opens anyway.
constexpr const char* kLockDir = "/var/lock";

// The device or its peer went away while in use: how to get the link back.
constexpr const char* kHangUpHint =
    " Die Verbindung zur Schnittstelle ist abgerissen (Adapter abgezogen?): den Adapter wieder "
    "einstecken, auf der Setup-Seite Offline wählen und dann den Level neu wählen.";

using Clock = std::chrono::steady_clock;

// Clamped at 0 because a negative timeout would make poll wait without end.
int MsLeft(Clock::time_point deadline) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : int(left);
}

// Empty when the process has gone or its comm file cannot be read.
std::string ProcessName(long pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// Signal 0 only tests whether the process exists; EPERM means it exists but belongs to another
// user. pid <= 0 is refused because kill would then address process groups.
bool ProcessAlive(long pid) {
    return pid > 0 && (kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// A process name that grabs serial ports on its own, with the way to stop it.
std::string GrabberHint(const std::string& holder) {
    // The holder text reads "Prozess <pid> (<comm>)", so the substring test matches on the process
    // name.
    if (holder.find("ModemManager") != std::string::npos)
        return " ModemManager prüft neue Schnittstellen: ModemManager beenden "
               "(sudo systemctl stop ModemManager) oder den Adapter für ihn sperren.";
    if (holder.find("brltty") != std::string::npos)
        return " brltty hält USB-Seriell-Adapter für Braillezeilen: brltty entfernen "
               "(sudo apt-get remove brltty) und den Adapter neu einstecken.";
    return std::string();
}

} // namespace

std::string SerialDevicePath(const std::string& name) {
    if (!name.empty() && name[0] == '/') return name;
    // Case-insensitive "COMn": for "com3", strtol reads 3 and stops at the end, giving /dev/ttyS2.
    // The isdigit test rejects "COM+3" or "COM 3", which strtol would accept. "COM0", "COM257" or
    // "COMx" fall through to "/dev/" + name.
    if (name.size() > 3 && (name[0] == 'C' || name[0] == 'c') &&
        (name[1] == 'O' || name[1] == 'o') && (name[2] == 'M' || name[2] == 'm')) {
        char* end = nullptr;
        long n = std::strtol(name.c_str() + 3, &end, 10);
        if (end && *end == '\0' && n >= 1 && n <= 256 && std::isdigit(unsigned(name[3])))
            return "/dev/ttyS" + std::to_string(n - 1);
    }
    return "/dev/" + name;
}

// errno is set again after Close because close and unlink may change it. Always returns false, so
// callers can return Fail(...) directly.
bool CSerialDevice::Fail(int number, const std::string& hint) {
    m_nErrno = number;
    m_strError = m_strPath + ": " + SysErrorText(number) + "." + hint;
    Close();
    errno = number;
    return false;
}

// Who has the device open, found through /proc; empty when nobody can be named.
std::string CSerialDevice::Holder() const {
    char target[PATH_MAX];
    // Resolves links such as /dev/serial/by-id/... so the path can be compared with the targets of
    // the /proc fd links.
    if (!realpath(m_strPath.c_str(), target)) return std::string();
    std::string device = target;
    DIR* proc = opendir("/proc");
    if (!proc) return std::string();
    std::string found;
    pid_t self = getpid();
    while (dirent* e = readdir(proc)) {
        char* end = nullptr;
        long pid = std::strtol(e->d_name, &end, 10);
        // Only all-digit entries are processes.
        if (!end || *end || pid <= 0) continue;
        std::string fdDir = std::string("/proc/") + e->d_name + "/fd";
        DIR* fds = opendir(fdDir.c_str());
        if (!fds) continue;
        while (dirent* f = readdir(fds)) {
            // After a failed flock, our own descriptor also points at the device and must not be
            // named as the holder.
            if (pid == self && std::atoi(f->d_name) == m_fd) continue; // the failed open
            char link[PATH_MAX];
            // readlink does not add a '\0', so the string is built from the returned length.
            ssize_t n = readlink((fdDir + "/" + f->d_name).c_str(), link, sizeof link - 1);
            if (n > 0 && device == std::string(link, size_t(n))) {
                found = "Prozess " + std::to_string(pid) + " (" + ProcessName(pid) + ")";
                break;
            }
        }
        closedir(fds);
        if (!found.empty()) break;
    }
    closedir(proc);
    return found;
}

// The UUCP lock file of the device, where the lock folder is writable. A lock whose process
// has gone is stale and removed.
bool CSerialDevice::TakeLockFile() {
    if (access(kLockDir, W_OK) != 0) return true;
    // "/dev/ttyUSB0" -> "ttyUSB0", "/dev/pts/3" -> "pts_3", elsewhere the file name.
    std::string name = m_strPath.rfind("/dev/", 0) == 0
                           ? m_strPath.substr(5)
                           : m_strPath.substr(m_strPath.rfind('/') + 1);
    for (char& c : name)
        if (c == '/') c = '_';
    std::string file = std::string(kLockDir) + "/LCK.." + name;

    // Two tries: a stale lock found on the first is removed so the second can create the file. If
    // the second also finds a stale lock, the port opens without a lock file.
    for (int tries = 0; tries < 2; ++tries) {
        // O_EXCL makes the creation atomic, so only one of two concurrent openers gets the file.
        int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            char line[16];
            // UUCP text format: the pid right-aligned in 10 columns plus a newline, 11 bytes.
            int n = std::snprintf(line, sizeof line, "%10ld\n", long(getpid()));
            bool ok = write(fd, line, size_t(n)) == n;
            close(fd);
            if (!ok) {
                unlink(file.c_str());
                return true; // a lock folder we cannot fill does not stop the port
            }
            // Recorded only once written, so Close removes only a file we own.
            m_strLockFile = file;
            return true;
        }
        // Errors other than EEXIST (for example a permission error) leave the port unlocked rather
        // than refusing it.
        if (errno != EEXIST) return true;
        std::ifstream in(file);
        long pid = 0;
        in >> pid;
        if (ProcessAlive(pid)) {
            std::string holder = "Prozess " + std::to_string(pid) + " (" + ProcessName(pid) + ")";
            return Fail(EBUSY, " Die Schnittstelle wird von " + holder + " benutzt (Sperrdatei " +
                                   file + ")." + GrabberHint(holder));
        }
        unlink(file.c_str());
    }
    return true;
}

bool CSerialDevice::Configure() {
    termios tio{};
    if (tcgetattr(m_fd, &tio) != 0)
        return Fail(errno, " Das Gerät ist keine serielle Schnittstelle.");
    // Turns off canonical input, echo and output processing.
    cfmakeraw(&tio);
    cfsetispeed(&tio, B38400);
    cfsetospeed(&tio, B38400);
    // No parity, one stop bit, no hardware flow control. CLOCAL ignores the modem status lines and
    // CREAD enables the receiver.
    tio.c_cflag &= ~tcflag_t(PARENB | CSTOPB | CSIZE | CRTSCTS);
    tio.c_cflag |= CS8 | CREAD | CLOCAL;
    tio.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY | INPCK | IGNPAR | PARMRK | IGNBRK);
    // A read returns at once with whatever is there; all waiting is done by poll in ReadChunk.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (tcsetattr(m_fd, TCSANOW, &tio) != 0)
        return Fail(errno, " Die Einstellungen der Schnittstelle wurden nicht angenommen.");

    // DTR and RTS off; a pseudo-terminal has no modem lines, so a refusal is no fault.
    int lines = TIOCM_DTR | TIOCM_RTS;
    (void)ioctl(m_fd, TIOCMBIC, &lines);
    // USB adapters otherwise hold each reply for their latency timer.
    serial_struct serial{};
    // Drivers without TIOCGSERIAL just skip this step.
    if (ioctl(m_fd, TIOCGSERIAL, &serial) == 0 && !(serial.flags & ASYNC_LOW_LATENCY)) {
        serial.flags |= ASYNC_LOW_LATENCY;
        (void)ioctl(m_fd, TIOCSSERIAL, &serial);
    }
    // Drops bytes in both directions left over from before the setup.
    tcflush(m_fd, TCIOFLUSH);
    return true;
}

bool CSerialDevice::Open(const std::string& name) {
    // An open device is kept as it is, even when name points elsewhere.
    if (IsOpen()) return true;
    m_nErrno = 0;
    m_strError.clear();
    m_strPath = SerialDevicePath(name);

    // O_NONBLOCK keeps open from waiting on modem lines and keeps reads and writes from blocking.
    // O_NOCTTY stops the port from becoming the controlling terminal.
    m_fd = open(m_strPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        int err = errno;
        switch (err) {
        case EACCES:
        case EPERM:
            return Fail(err, " Der Benutzer darf die Schnittstelle nicht öffnen: in die Gruppe "
                             "dialout aufnehmen (sudo usermod -aG dialout $USER) und neu "
                             "anmelden.");
        case EBUSY: {
            std::string holder = Holder();
            return Fail(err, holder.empty() ? " Die Schnittstelle wird benutzt."
                                            : " Die Schnittstelle wird von " + holder +
                                                  " benutzt." + GrabberHint(holder));
        }
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return Fail(err, " Die Schnittstelle gibt es nicht (mehr): Namen prüfen oder den "
                             "Adapter wieder einstecken.");
        default:
            return Fail(err, std::string());
        }
    }
    // On failure TakeLockFile has already called Fail.
    if (!TakeLockFile()) return false;
    // Devices that reject TIOCEXCL are tolerated here; Configure's tcgetattr decides whether the
    // device is a terminal.
    if (ioctl(m_fd, TIOCEXCL) != 0 && errno != ENOTTY && errno != EINVAL)
        return Fail(errno, std::string());
    // EWOULDBLOCK is reported as EBUSY, the same number as the other "in use" failures.
    if (flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        std::string holder = Holder();
        return Fail(err == EWOULDBLOCK ? EBUSY : err,
                    holder.empty() ? " Die Schnittstelle wird benutzt."
                                   : " Die Schnittstelle wird von " + holder + " benutzt." +
                                         GrabberHint(holder));
    }
    return Configure();
}

// Can be called repeatedly; Fail and the destructor rely on this.
void CSerialDevice::Close() {
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
    if (!m_strLockFile.empty()) unlink(m_strLockFile.c_str());
    m_strLockFile.clear();
}

void CSerialDevice::DiscardInput() {
    if (m_fd < 0) return;
    char buf[512];
    // Reads at most 64 × 512 bytes, 32 KiB, from the non-blocking descriptor, so a device that
    // keeps sending cannot hold this loop.
    for (int i = 0; i < 64 && read(m_fd, buf, sizeof buf) > 0; ++i) {
    }
    tcflush(m_fd, TCIFLUSH);
}

// One deadline covers the whole write, not each partial write.
bool CSerialDevice::WriteAll(const char* data, size_t n, int timeout_ms) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (n > 0) {
        ssize_t done = write(m_fd, data, n);
        if (done > 0) {
            data += done;
            n -= size_t(done);
            continue;
        }
        // EAGAIN, EINTR and a zero-byte write fall through to the poll below. EIO, ENXIO and
        // ENODEV also get the hang-up hint.
        if (done < 0 && errno != EAGAIN && errno != EINTR) {
            m_nErrno = errno;
            const bool gone = errno == EIO || errno == ENXIO || errno == ENODEV;
            m_strError = m_strPath + ": " + SysErrorText(errno) + "." + (gone ? kHangUpHint : "");
            return false;
        }
        pollfd p{m_fd, POLLOUT, 0};
        int left = MsLeft(deadline);
        // A poll error here loops back to write, which then reports the real error.
        if (left == 0 || (poll(&p, 1, left) == 0)) {
            m_nErrno = ETIMEDOUT;
            m_strError = m_strPath + ": " + SysErrorText(ETIMEDOUT) + ".";
            return false;
        }
    }
    return true;
}

int CSerialDevice::ReadChunk(char* buf, int max, int interval_ms) {
    // The deadline bounds the whole chunk, not the gap between bytes.
    auto deadline = Clock::now() + std::chrono::milliseconds(interval_ms);
    int got = 0;
    while (got < max) {
        pollfd p{m_fd, POLLIN, 0};
        int ready = poll(&p, 1, MsLeft(deadline));
        if (ready < 0) {
            if (errno == EINTR) continue;
            // Other poll errors end the read quietly, with the bytes already got.
            break;
        }
        if (ready == 0) break;
        // POLLNVAL means the descriptor is not open; any other wake-up without readable data is
        // taken as a hang-up.
        int err = (p.revents & POLLNVAL) ? EBADF : EIO;
        if (p.revents & POLLIN) {
            ssize_t n = read(m_fd, buf + got, size_t(max - got));
            if (n > 0) {
                got += int(n);
                // Only the last byte of each read is tested: a reply "12@" arriving in one read
                // returns 3 at once.
                if (buf[got - 1] == kEventChar) break;
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (n < 0) err = errno;
        }
        // Hang-up, error or end of file: the device or its peer is gone.
        m_nErrno = err;
        m_strError = m_strPath + ": " + SysErrorText(err) + "." + kHangUpHint;
        // Bytes already read are still returned; -1 comes only when nothing came, with the error
        // kept in ErrorNumber.
        return got > 0 ? got : -1;
    }
    return got;
}

} // namespace svx
