/*
 * Turns a commit plan into journal text, reads such text back, and carries a plan out in a folder.
 * The text is a fixed first line, one line for each rename or removal, and a closing checksum over
 * all before it. read_journal accepts only what journal_text could have written for a capture's
 * own names, so carry_out can replay the result without checking names itself.
 */
#include "host/capture/commit_journal.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>

#include "host/capture/capture_names.h"
#include "host/capture/step_pause.h"

namespace host::capture {

namespace {

constexpr std::string_view first_line = "dl07-capture journal 1\n";
constexpr std::string_view check_word = "check ";

std::string check_line(std::string_view body) {
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    char line[32];
    std::snprintf(line, sizeof line, "%08lx\n", static_cast<unsigned long>(crc));
    return std::string(check_word) + line;
}

// The words of one line, split at single spaces; names never hold one.
std::vector<std::string_view> words_of(std::string_view line) {
    std::vector<std::string_view> words;
    // Reaching line.size() itself counts a trailing space as one more, empty word, so a line with
    // a stray space has the wrong number of words and is refused.
    for (size_t start = 0; start <= line.size();) {
        size_t end = line.find(' ', start);
        if (end == std::string_view::npos) end = line.size();
        words.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

}  // namespace

std::string journal_text(const CommitPlan& plan) {
    std::string body(first_line);
    for (const CommitPlan::Rename& r : plan.renames) body += "rename " + r.from + " " + r.to + "\n";
    for (const std::string& name : plan.removals) body += "remove " + name + "\n";
    return body + check_line(body);
}

bool read_journal(std::string_view text, CommitPlan& plan) {
    plan = {};
    if (text.substr(0, first_line.size()) != first_line || text.empty() || text.back() != '\n') return false;
    size_t check_at = text.rfind(check_word);
    // The check word must begin a line; the newline before it also ends the body, so each search
    // for a line's end below succeeds.
    if (check_at == std::string_view::npos || check_at == 0 || text[check_at - 1] != '\n') return false;
    std::string_view body = text.substr(0, check_at);
    // Comparing the whole tail also refuses anything appended after the checksum.
    if (text.substr(check_at) != check_line(body)) return false;
    for (size_t at = first_line.size(); at < body.size();) {
        size_t end = body.find('\n', at);
        std::vector<std::string_view> words = words_of(body.substr(at, end - at));
        at = end + 1;
        if (words.size() == 3 && words[0] == "rename" && is_capture_file_name(words[2]) &&
            is_temporary_of(words[1], words[2])) {
            plan.renames.push_back({std::string(words[1]), std::string(words[2])});
        } else if (words.size() == 2 && words[0] == "remove" && is_capture_file_name(words[1])) {
            plan.removals.emplace_back(words[1]);
        } else {
            // One bad line empties the plan, so no half-read list is left to the caller.
            plan = {};
            return false;
        }
    }
    return true;
}

bool carry_out(int dir_fd, const CommitPlan& plan, bool replaying, int& error, const std::string*& failed) noexcept {
    bool whole = true;
    auto note = [&](const std::string& name) {
        if (whole) {
            // errno is kept at the first failure, before later calls can overwrite it; failed
            // points into the plan, which must outlive its use.
            error = errno;
            failed = &name;
        }
        whole = false;
    };
    for (const CommitPlan::Rename& r : plan.renames) {
        step();
        // A missing temporary is forgiven only in a replay; on the first run it is a failure.
        if (::renameat(dir_fd, r.from.c_str(), dir_fd, r.to.c_str()) != 0 && !(replaying && errno == ENOENT))
            note(r.to);
    }
    for (const std::string& name : plan.removals) {
        step();
        // A file already gone is what a removal wants, replaying or not.
        if (::unlinkat(dir_fd, name.c_str(), 0) != 0 && errno != ENOENT) note(name);
    }
    return whole;
}

}  // namespace host::capture
