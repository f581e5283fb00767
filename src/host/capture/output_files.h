// The files of one capture in OUTDIR, written as a database commits them.
// A lock keeps any other capture out of the folder while this one works in
// it. Each file is created new under a temporary name of its own (never
// through a link), made durable, and takes its final name only when the
// whole capture has succeeded, all names at once through a journal; an
// earlier capture's files that this one does not write go in the same
// step. A capture killed at any moment leaves the folder with one capture
// whole, at the latest once the next capture into it has started: that one
// finishes a commit that was cut short, and removes what a killed capture
// left under temporary names, before it does anything else.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "host/capture/commit_journal.h"
#include "host/capture/folder_lock.h"
#include "host/capture/out_of_memory.h"

namespace host::capture {

class OutputFiles : private UndoOnOutOfMemory {
public:
    OutputFiles() = default;
    ~OutputFiles();

    // Creates the folder when it does not exist yet (its parent must), takes
    // its lock, and finishes or clears what an earlier capture left; false
    // with a one-line reason when it cannot, or when another capture is
    // writing into it (nothing is touched then).
    bool open(const std::string& dir, std::string& error);
    // A new file that takes the name `name` at commit: its descriptor, open
    // for reading and writing and kept by this object, or -1 with a reason.
    int create(const std::string& name, std::string& error);
    // A file made and written whole at once.
    bool write(const std::string& name, const std::vector<uint8_t>& bytes, std::string& error);
    // A new file that never takes a name: removed in every case.
    int create_scratch(const std::string& name, std::string& error);
    // A file of an earlier capture that this one does not write: it goes at
    // commit, so the folder never mixes two captures.
    void replaces(const std::string& name);
    // Makes every file durable, then names them all and removes what they
    // replace. After a failure past the journal the folder holds a commit cut
    // short, which the next capture finishes; the reason says so.
    bool commit(std::string& error);
    // Removes every file this capture made, the lock, and the folder if it
    // made it.
    void discard() noexcept;

    // The descriptor of the file made for `name`, or -1.
    int descriptor(const std::string& name) const;
    // OUTDIR/name, as a message shows it.
    std::string shown(const std::string& name) const;

private:
    struct Made {
        std::string name;       // the final name, or the scratch file's purpose
        std::string temporary;  // its name in the folder
        int fd = -1;
        bool scratch = false;
    };
    int create_made(const std::string& name, bool scratch, std::string& error);
    bool finish_earlier_commit(std::string& error);
    void remove_leftovers();
    bool write_journal(const CommitPlan& plan, std::string& error);
    void remove_made(bool keep_committed) noexcept;
    void undo_now() noexcept override;

    std::string dir_;
    int dir_fd_ = -1;
    bool made_dir_ = false;
    FolderLock lock_;
    std::vector<Made> made_;
    std::vector<std::string> replaced_;
    CommitPlan plan_;
    // The journal is durable: from here on the commit is carried forward, never back.
    bool decided_ = false;
    bool committed_ = false;
};

}  // namespace host::capture
