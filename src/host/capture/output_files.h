// The files of one capture: each is written as OUTDIR/.NAME.partial and takes
// its final name only when the whole capture has succeeded, so a failed or
// interrupted capture never leaves a half-written file where a finished one
// would be, and the folder as it was.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

namespace capture {

class OutputFiles {
public:
    // Creates the folder when it does not exist yet (its parent must); false
    // with a one-line reason when it cannot be made or written into.
    bool open(const std::string& dir, std::string& error);
    // Gives back the partial path for `name` and remembers it.
    std::string partial_path(const std::string& name);
    // Writes the partial file of `name` at once.
    bool write(const std::string& name, const std::vector<uint8_t>& bytes, std::string& error);
    // A file of the folder that is only ever temporary, removed in every case.
    std::string scratch_path(const std::string& name);
    // A file of an earlier capture that this one does not write: it goes at
    // commit, so the folder never mixes two captures.
    void replaces(const std::string& name);
    // Renames every partial file to its final name and removes the files
    // it replaces.
    bool commit(std::string& error);
    // Removes every partial and scratch file, and the folder if it made it.
    void discard();
    ~OutputFiles();

    std::string final_path(const std::string& name) const { return dir_ + "/" + name; }

private:
    std::string dir_;
    bool made_dir_ = false;
    bool committed_ = false;
    std::vector<std::string> names_;
    std::vector<std::string> replaced_;
    std::vector<std::string> scratch_;
};

}  // namespace capture
