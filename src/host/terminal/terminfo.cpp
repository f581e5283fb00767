#include "host/terminal/terminfo.h"

#include <curses.h>
#include <term.h>

namespace host::terminal {

namespace {

// ncurses keeps one current entry, which every tiget* and tputs call reads;
// each call here makes this entry the current one, and puts back the one
// it found.
class Current {
public:
    explicit Current(TERMINAL* entry) : previous_(set_curterm(entry)) {}
    ~Current() { set_curterm(previous_); }
    Current(const Current&) = delete;
    Current& operator=(const Current&) = delete;

private:
    TERMINAL* previous_;
};

// tputs hands its bytes to a function of one character; this is where they go.
thread_local std::string* tputs_sink = nullptr;
int collect(int c) {
    tputs_sink->push_back(static_cast<char>(c));
    return c;
}

bool present(const char* s) { return s != nullptr && s != reinterpret_cast<const char*>(-1); }

// A padding request, "$<5>", "$<2.5*>", "$<100/>": its length from `at`,
// or 0 where none starts there.
size_t padding_at(const std::string& s, size_t at, bool& mandatory) {
    if (s.compare(at, 2, "$<") != 0) return 0;
    size_t end = at + 2, digits = 0;
    while (end < s.size() && ((s[end] >= '0' && s[end] <= '9') || s[end] == '.')) ++end, ++digits;
    mandatory = false;
    while (end < s.size() && (s[end] == '*' || s[end] == '/')) mandatory = mandatory || s[end++] == '/';
    return digits > 0 && end < s.size() && s[end] == '>' ? end + 1 - at : 0;
}

// Curses sends a terminal with flow control (xon) only the padding that is
// mandatory ('/'); tputs alone, without a curses screen, would pad every
// request at the terminal's speed.
std::string without_optional_padding(const char* expanded) {
    std::string s(expanded), out;
    for (size_t at = 0; at < s.size();) {
        bool mandatory = false;
        size_t length = padding_at(s, at, mandatory);
        if (length > 0 && !mandatory) {
            at += length;
            continue;
        }
        size_t keep = length > 0 ? length : 1;
        out.append(s, at, keep);
        at += keep;
    }
    return out;
}

}  // namespace

TerminfoEntry::Found TerminfoEntry::load(const char* name, int fd) {
    release();
    TERMINAL* previous = cur_term;
    int status = 0;
    // With a place for the status, setupterm reports instead of printing
    // and exiting.
    if (setupterm(name, fd, &status) == OK) {
        entry_ = set_curterm(previous);
        return Found::yes;
    }
    // A hardcopy entry is refused but left current.
    if (cur_term != nullptr && cur_term != previous) del_curterm(cur_term);
    set_curterm(previous);
    if (status == 1) return Found::unusable;
    return status == -1 ? Found::no_database : Found::not_in_database;
}

void TerminfoEntry::release() {
    if (entry_ == nullptr) return;
    TERMINAL* previous = set_curterm(entry_);
    del_curterm(entry_);  // leaves no current entry
    set_curterm(previous == entry_ ? nullptr : previous);
    entry_ = nullptr;
}

bool TerminfoEntry::flag(const char* capability) const {
    if (entry_ == nullptr) return false;
    Current current(entry_);
    return tigetflag(capability) > 0;
}

int TerminfoEntry::number(const char* capability) const {
    if (entry_ == nullptr) return -1;
    Current current(entry_);
    int value = tigetnum(capability);
    return value >= 0 ? value : -1;
}

const char* TerminfoEntry::lookup(const char* capability) const {
    const char* value = tigetstr(capability);
    return present(value) ? value : nullptr;
}

bool TerminfoEntry::has_string(const char* capability) const {
    if (entry_ == nullptr) return false;
    Current current(entry_);
    return lookup(capability) != nullptr;
}

std::string TerminfoEntry::padded(const char* expanded) const {
    std::string out;
    if (!present(expanded)) return out;
    std::string requested = tigetflag("xon") > 0 ? without_optional_padding(expanded) : std::string(expanded);
    tputs_sink = &out;
    tputs(requested.c_str(), 1, collect);
    tputs_sink = nullptr;
    return out;
}

std::string TerminfoEntry::string(const char* capability) const {
    if (entry_ == nullptr) return {};
    Current current(entry_);
    const char* value = lookup(capability);
    return value != nullptr ? padded(value) : std::string();
}

std::string TerminfoEntry::string(const char* capability, int first) const {
    if (entry_ == nullptr) return {};
    Current current(entry_);
    const char* value = lookup(capability);
    return value != nullptr ? padded(tiparm(value, first)) : std::string();
}

std::string TerminfoEntry::string(const char* capability, int first, int second) const {
    if (entry_ == nullptr) return {};
    Current current(entry_);
    const char* value = lookup(capability);
    return value != nullptr ? padded(tiparm(value, first, second)) : std::string();
}

}  // namespace host::terminal
