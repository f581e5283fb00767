/*
 * Collects a capture's files in the output folder under hidden partial names and gives them their
 * final names together at the end. open() comes first, as every path is built from the folder it
 * stores. partial_path() and write() note each name that commit() must rename, scratch_path()
 * notes files that are only deleted, and replaces() notes older files to remove. Without a commit,
 * discard(), which the destructor also calls, takes the partial files away again, and the folder
 * too if open() made it.
 */
#include "host/capture/output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/capture/shown_text.h"

namespace capture {

namespace {

bool write_whole_file(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot write " + shown_text(path) + ": " + std::strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so it is reported as a full disk.
            error = "cannot write " + shown_text(path) + ": " + std::strerror(n < 0 ? errno : ENOSPC);
            ::close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // Some file systems report a failed delayed write only at close, so its result counts as well.
    if (::close(fd) != 0) {
        error = "cannot write " + shown_text(path) + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

bool OutputFiles::open(const std::string& dir, std::string& error) {
    // Trailing slashes go, so "out//" becomes "out", while "/" alone keeps its one character.
    dir_ = dir;
    while (dir_.size() > 1 && dir_.back() == '/') dir_.pop_back();
    if (dir_.empty()) {
        error = "OUTDIR is empty";
        return false;
    }
    struct stat info {};
    if (::stat(dir_.c_str(), &info) == 0) {
        if (!S_ISDIR(info.st_mode)) {
            error = "cannot write into " + shown_text(dir_) + ": it is not a folder";
            return false;
        }
    } else if (::mkdir(dir_.c_str(), 0755) == 0) {
        made_dir_ = true;
    } else {
        error = "cannot create the folder " + shown_text(dir_) + ": " + std::strerror(errno);
        return false;
    }
    // A probe now, so that a folder that takes no files fails before the run.
    std::string probe = dir_ + "/.dl07-capture-probe.partial";
    std::string why;
    if (!write_whole_file(probe, {}, why)) {
        // Only the system's reason is kept from the probe's message. The search runs from the back
        // because the path may itself contain ": ".
        error = "cannot write into " + shown_text(dir_) + ": " + why.substr(why.rfind(": ") + 2);
        discard();
        return false;
    }
    ::unlink(probe.c_str());
    return true;
}

// Asking for a path is a promise to make the file: commit() fails if a noted name has none. The
// partial file lies in the same folder, so its rename stays within one file system.
std::string OutputFiles::partial_path(const std::string& name) {
    if (std::find(names_.begin(), names_.end(), name) == names_.end()) names_.push_back(name);
    return dir_ + "/." + name + ".partial";
}

// Shares the naming pattern of partial_path(), so a scratch name must differ from every output
// name or both would be the same file.
std::string OutputFiles::scratch_path(const std::string& name) {
    std::string path = dir_ + "/." + name + ".partial";
    if (std::find(scratch_.begin(), scratch_.end(), path) == scratch_.end()) scratch_.push_back(path);
    return path;
}

void OutputFiles::replaces(const std::string& name) {
    if (std::find(replaced_.begin(), replaced_.end(), name) == replaced_.end()) replaced_.push_back(name);
}

bool OutputFiles::write(const std::string& name, const std::vector<uint8_t>& bytes, std::string& error) {
    return write_whole_file(partial_path(name), bytes, error);
}

bool OutputFiles::commit(std::string& error) {
    // Every file must be there before any takes its name: all or nothing.
    for (const std::string& name : names_) {
        struct stat info {};
        if (::stat((dir_ + "/." + name + ".partial").c_str(), &info) != 0) {
            error = name + " was not made";
            return false;
        }
    }
    for (const std::string& name : names_) {
        std::string from = dir_ + "/." + name + ".partial", to = final_path(name);
        if (std::rename(from.c_str(), to.c_str()) != 0) {
            error = "cannot name " + shown_text(to) + ": " + std::strerror(errno);
            return false;
        }
    }
    committed_ = true;
    for (const std::string& path : scratch_) ::unlink(path.c_str());
    scratch_.clear();
    // This runs after the renames, so a name given to both partial_path() and replaces() would
    // lose its new file here. ENOENT only means there was no older file.
    for (const std::string& name : replaced_) {
        std::string path = final_path(name);
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
            error = "cannot remove " + shown_text(path) + " of an earlier capture: " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

void OutputFiles::discard() {
    if (!committed_)
        for (const std::string& name : names_) ::unlink((dir_ + "/." + name + ".partial").c_str());
    names_.clear();
    for (const std::string& path : scratch_) ::unlink(path.c_str());
    scratch_.clear();
    // rmdir removes only an empty folder, so it has to follow the unlinks, and a folder holding
    // anything else stays.
    if (made_dir_ && !committed_) ::rmdir(dir_.c_str());
    made_dir_ = false;
}

OutputFiles::~OutputFiles() { discard(); }

}  // namespace capture
