#include "host/capture/folder_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace host::capture {

namespace {

flock whole_file(short type) {
    flock lock{};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return lock;
}

}  // namespace

FolderLock::Outcome FolderLock::take(int dir_fd, pid_t& holder, int& error) {
    // Each pass loses only to a capture that has just let go or a link just
    // removed; a few are plenty.
    for (int attempt = 0; attempt < 16; ++attempt) {
        int fd = ::openat(dir_fd, file_name, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            // A link planted at the lock's name: never followed, only removed.
            if (errno == ELOOP && ::unlinkat(dir_fd, file_name, 0) == 0) continue;
            error = errno;
            return Outcome::failed;
        }
        flock lock = whole_file(F_WRLCK);
        if (::fcntl(fd, F_SETLK, &lock) != 0) {
            int why = errno;
            flock other = whole_file(F_WRLCK);
            bool asked = ::fcntl(fd, F_GETLK, &other) == 0;
            ::close(fd);
            if (why != EAGAIN && why != EACCES) {
                error = why;
                return Outcome::failed;
            }
            if (asked && other.l_type == F_UNLCK) continue;
            holder = asked && other.l_pid > 0 ? other.l_pid : 0;
            return Outcome::held_by_another;
        }
        struct stat locked {
        }, named{};
        if (::fstat(fd, &locked) == 0 && ::fstatat(dir_fd, file_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            locked.st_dev == named.st_dev && locked.st_ino == named.st_ino) {
            dir_fd_ = dir_fd;
            fd_ = fd;
            return Outcome::taken;
        }
        ::close(fd);
    }
    error = EAGAIN;
    return Outcome::failed;
}

void FolderLock::release() noexcept {
    if (fd_ < 0) return;
    // Removed while still held, so that no one can take a lock on a file
    // that is about to lose its name.
    ::unlinkat(dir_fd_, file_name, 0);
    ::close(fd_);
    fd_ = -1;
}

}  // namespace host::capture
