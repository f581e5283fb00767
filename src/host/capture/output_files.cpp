/*
 * Collects a capture's files under temporary names and gives them their final names in one
 * journaled step. open readies the folder, create and write add entries to made_, and commit turns
 * those entries into a plan, makes the journal durable and carries the plan out. decided_ divides
 * the two ways a failure can go: before it is set discard takes everything back, after it the
 * temporary files stay for the journal to name. discard and undo_now can run more than once,
 * because each step marks what it has already given back.
 */
#include "host/capture/output_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/capture/capture_names.h"
#include "host/capture/shown_text.h"
#include "host/capture/step_pause.h"

namespace host::capture {

namespace {

// More than any earlier capture's journal; a larger file is not one.
constexpr size_t longest_journal = 64 * 1024;

// A write may take only part of the bytes, so the rest is offered again, and an interrupted call
// is repeated. A write of nothing sets no errno, so ENOSPC is put there for callers that print the
// reason.
bool write_all(int fd, const char* bytes, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::string OutputFiles::shown(const std::string& name) const { return shown_text(dir_ + "/" + name); }

bool OutputFiles::open(const std::string& dir, std::string& error) {
    dir_ = dir;
    while (dir_.size() > 1 && dir_.back() == '/') dir_.pop_back();
    if (dir_.empty()) {
        error = "OUTDIR is empty";
        return false;
    }
    if (::mkdir(dir_.c_str(), 0755) == 0) {
        made_dir_ = true;
    } else if (errno != EEXIST) {
        error = "cannot create the folder " + shown_text(dir_) + ": " + std::strerror(errno);
        return false;
    }
    // The reason comes in by value because discard makes system calls that may change errno.
    auto cannot_write = [&](int why) {
        error = "cannot write into " + shown_text(dir_) + ": " +
                (why == ENOTDIR ? "it is not a folder" : std::strerror(why));
        discard();
        return false;
    };
    dir_fd_ = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd_ < 0) return cannot_write(errno);

    pid_t holder = 0;
    int why = 0;
    switch (lock_.take(dir_fd_, holder, why)) {
    case FolderLock::Outcome::taken: break;
    case FolderLock::Outcome::failed: return cannot_write(why);
    case FolderLock::Outcome::held_by_another:
        // Even a folder made a moment ago is the other capture's now.
        made_dir_ = false;
        // No file has been made and the lock is not held, so this only closes the folder's
        // descriptor.
        discard();
        error = "another dl07-capture " + (holder > 0 ? "(pid " + std::to_string(holder) + ") " : std::string()) +
                "is writing into " + shown_text(dir_);
        return false;
    }
    step();
    // Comes before remove_leftovers, since a journal cut short still has to rename files that sit
    // under temporary names.
    if (!finish_earlier_commit(error)) {
        discard();
        return false;
    }
    remove_leftovers();

    // A probe now, so that a folder that takes no files fails before the run.
    std::string ignored;
    // The message is dropped, but create_made puts errno back before it returns, so the reason can
    // still be read here.
    if (create_made(folder_probe, true, ignored) < 0) return cannot_write(errno);
    remove_made(false);
    made_.clear();
    return true;
}

bool OutputFiles::finish_earlier_commit(std::string& error) {
    // O_NONBLOCK keeps the open from waiting for a writer if a FIFO has the journal's name; the
    // regular-file test below then refuses it.
    int fd = ::openat(dir_fd_, journal_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return true;
        // A link at the journal's name was never a capture's journal.
        if (errno == ELOOP && ::unlinkat(dir_fd_, journal_name, 0) == 0) return true;
        error = "cannot read " + shown(journal_name) + ": " + std::strerror(errno);
        return false;
    }
    std::string text;
    struct stat info {};
    bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    // A file over the limit is not read at all: text stays empty and read_journal decides on that.
    if (regular && static_cast<size_t>(info.st_size) <= longest_journal) {
        text.resize(static_cast<size_t>(info.st_size));
        size_t got = 0;
        while (got < text.size()) {
            ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        // A file that ended early or failed to read leaves fewer bytes than fstat promised, so the
        // text is cut to what came.
        text.resize(got);
    }
    ::close(fd);
    if (!regular) {
        error = "cannot use " + shown(journal_name) + ": it is not a file";
        return false;
    }
    CommitPlan plan;
    if (read_journal(text, plan)) {
        int why = 0;
        const std::string* failed = nullptr;
        if (!carry_out(dir_fd_, plan, true, why, failed) || ::fsync(dir_fd_) != 0) {
            if (failed == nullptr) why = errno;
            error = "cannot finish the capture cut short in " + shown_text(dir_) + ": " +
                    (failed != nullptr ? "cannot name " + shown(*failed) + ": " : std::string()) + std::strerror(why);
            // The journal stays in place, so the next open tries the same commit again.
            return false;
        }
    }
    // Carried out, or never a whole journal: either way it has nothing left to say.
    step();
    ::unlinkat(dir_fd_, journal_name, 0);
    ::fsync(dir_fd_);
    return true;
}

void OutputFiles::remove_leftovers() {
    // closedir closes the descriptor given to fdopendir, so the listing gets a duplicate and
    // dir_fd_ stays open. If no listing can be had, the leftovers stay and the capture goes on.
    int fd = ::fcntl(dir_fd_, F_DUPFD_CLOEXEC, 0);
    DIR* listing = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (listing == nullptr) {
        if (fd >= 0) ::close(fd);
        return;
    }
    // Names are gathered first and removed after the listing is closed, so the folder does not
    // change while it is being read.
    std::vector<std::string> leftovers;
    while (dirent* entry = ::readdir(listing))
        if (is_leftover(entry->d_name)) leftovers.emplace_back(entry->d_name);
    ::closedir(listing);
    for (const std::string& name : leftovers) ::unlinkat(dir_fd_, name.c_str(), 0);
}

int OutputFiles::create_made(const std::string& name, bool scratch, std::string& error) {
    // Listed before it exists, so that an undo never misses it.
    made_.push_back({name, temporary_name(name), -1, scratch});
    Made& made = made_.back();
    step();
    for (int attempt = 0;; ++attempt) {
        int fd = ::openat(dir_fd_, made.temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) {
            made.fd = fd;
            return fd;
        }
        // Only a name already in use is worth another try; attempts 0 to 100 allow 101 names
        // before giving up.
        if (errno != EEXIST || attempt == 100) break;
        made.temporary = temporary_name(name);
    }
    int why = errno;
    error = "cannot write " + shown(name) + ": " + std::strerror(why);
    made_.pop_back();
    // Building the message and dropping the entry may change errno, which open reads after a
    // failed probe.
    errno = why;
    return -1;
}

int OutputFiles::descriptor(const std::string& name) const {
    for (const Made& m : made_)
        if (m.name == name) return m.fd;
    return -1;
}

int OutputFiles::create(const std::string& name, std::string& error) { return create_made(name, false, error); }

int OutputFiles::create_scratch(const std::string& name, std::string& error) { return create_made(name, true, error); }

bool OutputFiles::write(const std::string& name, const std::vector<uint8_t>& bytes, std::string& error) {
    int fd = create(name, error);
    if (fd < 0) return false;
    // After a failure the half-written file stays listed in made_, and discard removes it.
    if (!write_all(fd, reinterpret_cast<const char*>(bytes.data()), bytes.size())) {
        error = "cannot write " + shown(name) + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void OutputFiles::replaces(const std::string& name) {
    if (std::find(replaced_.begin(), replaced_.end(), name) == replaced_.end()) replaced_.push_back(name);
}

// The text is synced under a temporary name before the rename, so the journal's own name never
// stands for a partly written one. That rename is the point of no return for the whole capture.
bool OutputFiles::write_journal(const CommitPlan& plan, std::string& error) {
    std::string text = journal_text(plan);
    int fd = create_made(journal_on_its_way, true, error);
    if (fd < 0) return false;
    std::string temporary = made_.back().temporary;
    auto cannot_write_journal = [&] {
        error = "cannot write " + shown(journal_name) + ": " + std::strerror(errno);
        return false;
    };
    if (!write_all(fd, text.data(), text.size()) || ::fsync(fd) != 0) return cannot_write_journal();
    step();
    if (::renameat(dir_fd_, temporary.c_str(), dir_fd_, journal_name) != 0) return cannot_write_journal();
    // Set before the folder is synced: even if that sync fails, the new name may already be on
    // disk, so the temporary files must be kept.
    decided_ = true;
    if (::fsync(dir_fd_) != 0) return cannot_write_journal();
    return true;
}

bool OutputFiles::commit(std::string& error) {
    // Kept as a member so that undo_now can carry the same plan forward if memory runs out midway.
    plan_ = {};
    for (const Made& m : made_) {
        if (m.scratch) continue;
        // Durable before any name points at it.
        if (::fsync(m.fd) != 0) {
            error = "cannot write " + shown(m.name) + ": " + std::strerror(errno);
            return false;
        }
        plan_.renames.push_back({m.temporary, m.name});
    }
    for (const std::string& name : replaced_) {
        // A name that is also written appears only as a rename, which replaces the old file by
        // itself; a removal as well could delete the new one.
        bool written = std::any_of(plan_.renames.begin(), plan_.renames.end(),
                                   [&](const CommitPlan::Rename& r) { return r.to == name; });
        if (!written) plan_.removals.push_back(name);
    }
    // A folder where a file must go would stop the commit halfway: it is
    // found now, while the commit can still be called off.
    auto is_folder = [&](const std::string& name) {
        struct stat info {};
        // A name that does not exist is no obstacle, and a link to a folder does not count as one,
        // because a rename replaces the link itself.
        return ::fstatat(dir_fd_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
    };
    for (const CommitPlan::Rename& r : plan_.renames) {
        if (is_folder(r.to)) {
            error = "cannot write " + shown(r.to) + ": a folder has that name";
            return false;
        }
    }
    for (const std::string& name : plan_.removals) {
        if (is_folder(name)) {
            error = "cannot remove " + shown(name) + " of an earlier capture: a folder has that name";
            return false;
        }
    }
    if (!write_journal(plan_, error)) {
        if (decided_) error += "; the next dl07-capture into " + shown_text(dir_) + " finishes this capture";
        return false;
    }
    int why = 0;
    const std::string* failed = nullptr;
    bool whole = carry_out(dir_fd_, plan_, false, why, failed);
    // The new names must be durable before the journal goes, or a crash could lose both the names
    // and the record of them.
    if (whole && ::fsync(dir_fd_) != 0) {
        whole = false;
        why = errno;
    }
    if (!whole) {
        error =
            (failed != nullptr ? "cannot name " + shown(*failed) : "cannot commit the files in " + shown_text(dir_)) +
            ": " + std::strerror(why) + "; the next dl07-capture into " + shown_text(dir_) + " finishes this capture";
        return false;
    }
    step();
    ::unlinkat(dir_fd_, journal_name, 0);
    ::fsync(dir_fd_);
    committed_ = true;
    // A folder this capture made is a name in its parent, durable only with it.
    if (made_dir_) {
        size_t slash = dir_.rfind('/');
        // "out/run" gives "out", "/run" gives "/" and "run" gives "."; open has already dropped
        // trailing slashes, so the last slash is the one before the folder's own name.
        std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : dir_.substr(0, slash);
        int parent_fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // The capture is already committed here, so a parent that cannot be opened does not turn
        // it into a failure.
        if (parent_fd >= 0) {
            ::fsync(parent_fd);
            ::close(parent_fd);
        }
    }
    return true;
}

// With keep_committed only scratch files lose their names; without it every listed file does. The
// descriptors are closed either way.
void OutputFiles::remove_made(bool keep_committed) noexcept {
    for (Made& m : made_) {
        if (m.fd < 0) continue;
        // Once decided, every file the journal names is the capture's.
        if (!(keep_committed && !m.scratch)) ::unlinkat(dir_fd_, m.temporary.c_str(), 0);
        ::close(m.fd);
        // Marks the entry as done, so a second pass neither unlinks nor closes it again.
        m.fd = -1;
    }
}

// The order matters: rmdir succeeds only on an empty folder, so the temporary files and the lock
// file go first, and both are removed through dir_fd_, which is closed after them.
void OutputFiles::discard() noexcept {
    remove_made(decided_);
    made_.clear();
    if (lock_.held()) {
        step();
        lock_.release();
    }
    if (dir_fd_ >= 0) ::close(dir_fd_);
    dir_fd_ = -1;
    if (made_dir_ && !decided_) ::rmdir(dir_.c_str());
    made_dir_ = false;
}

void OutputFiles::undo_now() noexcept {
    // Past the decision the commit goes forward, as the next capture would take it.
    if (decided_ && !committed_ && dir_fd_ >= 0) {
        int why = 0;
        const std::string* failed = nullptr;
        // If this fails, the journal is left and the next capture finishes the work.
        if (carry_out(dir_fd_, plan_, true, why, failed) && ::fsync(dir_fd_) == 0) {
            ::unlinkat(dir_fd_, journal_name, 0);
            committed_ = true;
        }
    }
    discard();
}

// After a successful commit this removes only scratch files and the lock, and closes the
// descriptors; decided_ keeps the folder and the named files.
OutputFiles::~OutputFiles() { discard(); }

}  // namespace host::capture
