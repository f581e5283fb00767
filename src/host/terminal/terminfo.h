// A terminal's entry in the terminfo database, read through ncurses' tinfo
// library: setupterm and the tiget* calls, the strings expanded by tparm
// and padded by tputs, and no curses screen handling.
#pragma once
#include <string>

struct term;  // ncurses' TERMINAL

namespace host::terminal {

class TerminfoEntry {
public:
    enum class Found {
        yes,
        not_in_database,  // no entry of that name, or a generic type (gn) with nothing to draw with
        unusable,         // a hardcopy type (hc), or a generic one all the same
        no_database,      // the database cannot be read, or the name is too long to look up
    };

    TerminfoEntry() = default;
    TerminfoEntry(const TerminfoEntry&) = delete;
    TerminfoEntry& operator=(const TerminfoEntry&) = delete;
    ~TerminfoEntry() { release(); }

    // Reads the entry of terminal type `name` where the user's TERMINFO,
    // ~/.terminfo, TERMINFO_DIRS and the system database find it. `fd` is
    // the terminal itself, whose speed tells what padding is due, or -1.
    Found load(const char* name, int fd);

    // Absent capabilities read as false, -1 and "".
    bool flag(const char* capability) const;
    int number(const char* capability) const;
    bool has_string(const char* capability) const;
    // A string capability as the terminal is sent it: parameters put in,
    // and padding as the entry asks for it at the terminal's speed.
    std::string string(const char* capability) const;
    std::string string(const char* capability, int first) const;
    std::string string(const char* capability, int first, int second) const;

private:
    void release();
    // tigetstr's answer, or nullptr where the entry lacks it.
    const char* lookup(const char* capability) const;
    std::string padded(const char* expanded) const;

    ::term* entry_ = nullptr;
};

}  // namespace host::terminal
