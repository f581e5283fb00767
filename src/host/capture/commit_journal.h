// How a capture takes its files' names: renames and removals that must look
// like one step. They are written down first, in a journal made durable under
// its own name before the first of them is carried out: that is the moment
// the capture commits. A capture killed after it leaves the journal behind,
// and the next capture into the folder carries it out before anything else,
// as a database replays its log; one killed before it leaves no journal, and
// the folder keeps the capture it had. A journal cut short or garbled
// decides nothing.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace host::capture {

struct CommitPlan {
    struct Rename {
        std::string from;  // a temporary name
        std::string to;    // the capture file name it takes
    };
    std::vector<Rename> renames;
    // Files of an earlier capture that this one does not write.
    std::vector<std::string> removals;
};

inline constexpr const char* journal_name = ".dl07-capture.journal";

std::string journal_text(const CommitPlan& plan);
// False when `text` is not a whole journal naming only a capture's files.
bool read_journal(std::string_view text, CommitPlan& plan);

// Carries the plan out in the folder `dir_fd`, each step after
// host::capture::step(). With `replaying`, a rename whose temporary is gone was
// made before the capture that wrote the journal ended. Goes on past a step
// that fails, and gives the first failure's errno and name; allocates nothing.
bool carry_out(int dir_fd, const CommitPlan& plan, bool replaying, int& error, const std::string*& failed) noexcept;

}  // namespace host::capture
