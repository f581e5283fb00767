// One capture at a time in a folder: a record lock on OUTDIR/.dl07-capture.lock,
// which the kernel drops when its holder ends, however it ends, so a lock
// left by a killed capture never keeps the next one out. The lock file is
// removed by its holder before it lets go, and a capture that took the lock
// of a file already removed (it opened the file just before) lets it go and
// tries again with the new one.
#pragma once
#include <sys/types.h>

#include <string>

namespace host::capture {

class FolderLock {
public:
    FolderLock() = default;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock() { release(); }

    enum class Outcome { taken, held_by_another, failed };
    // On held_by_another, `holder` is the other capture's process id (0 when
    // it is not in this process's view); on failed, `error` is errno.
    Outcome take(int dir_fd, pid_t& holder, int& error);
    // Removes the lock file and lets go; allocates nothing.
    void release() noexcept;
    bool held() const { return fd_ >= 0; }

    static constexpr const char* file_name = ".dl07-capture.lock";

private:
    int dir_fd_ = -1;
    int fd_ = -1;
};

}  // namespace host::capture
