#include "platform/AtomicFile.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes all of data to fd; false with errno on the first failure.
bool WriteAll(int fd, std::string_view data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

mode_t NewFileMode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The temporary files of a save to `base` in `dir`: "." + base + "." + six letters or digits.
bool IsTemporaryOf(std::string_view name, const std::string& base) {
    const size_t prefix = base.size() + 2;
    if (name.size() != prefix + 6 || name[0] != '.' || name.substr(1, base.size()) != base ||
        name[prefix - 1] != '.')
        return false;
    for (char c : name.substr(prefix))
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

// A save killed while it wrote leaves its temporary file behind; the next save to the same
// file removes such leftovers. A save still running holds a lock on its own, and files of
// other users or of another kind are left alone.
void RemoveStaleTemporaries(const std::string& dir, const std::string& base) {
    DIR* folder = ::opendir(dir.c_str());
    if (!folder) return;
    const int dfd = ::dirfd(folder);
    const uid_t me = ::geteuid();
    while (dirent* e = ::readdir(folder)) {
        if (!IsTemporaryOf(e->d_name, base)) continue;
        int fd =
            ::openat(dfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        struct stat now {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == me &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(dfd, e->d_name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_ino == st.st_ino &&
            now.st_dev == st.st_dev)
            ::unlinkat(dfd, e->d_name, 0);
        ::close(fd);
    }
    ::closedir(folder);
}

// A new temporary file for `tmp` ("...XXXXXX"), locked for as long as it is open. A stale
// file removal elsewhere may take it between its creation and the lock: then a new one.
int CreateLockedTemporary(std::string& tmp) {
    const std::string pattern = tmp;
    for (int tries = 0; tries < 3; ++tries) {
        tmp = pattern;
        int fd = ::mkstemp(tmp.data());
        if (fd < 0) return -1;
        struct stat st {};
        // A file system without locks leaves the file unlocked; nothing removes it then.
        (void)::flock(fd, LOCK_EX);
        if (::fstat(fd, &st) == 0 && st.st_nlink > 0) return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

} // namespace

namespace svx {

bool WriteFileAtomically(const std::string& path, std::string_view bytes) {
    // Replace the file a link points to, not the link.
    std::string target = path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    const size_t slash = target.rfind('/');
    const std::string dir =
        slash == std::string::npos ? "." : target.substr(0, slash == 0 ? 1 : slash);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string tmp = dir + "/." + base + ".XXXXXX";

    const mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : NewFileMode();
    RemoveStaleTemporaries(dir, base);
    const int fd = CreateLockedTemporary(tmp);
    if (fd < 0) return false;

    bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(tmp.c_str(), target.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        errno = err;
        return false;
    }
    // The rename itself must reach the disk too; a folder that cannot be synced is no failure.
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

} // namespace svx
