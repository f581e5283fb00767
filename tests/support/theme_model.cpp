/*
 * Reads a string of music commands into a Tune holding the commands, the timed notes, the total
 * ticks and the first error. A Reader goes through the text once; tempo, length and octave
 * commands change its settings, and notes and pauses advance its tick count using the settings in
 * force at that point. Pitch and timing come from the small integer formulas near the end, whose
 * truncations are part of the result. Errors are returned in the Tune, not thrown, so callers have
 * to look at its error before using the notes.
 */
#include "support/theme_model.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "intro/intro.h"

namespace tests::theme_model {

namespace {

constexpr double octave6_a_hz = 7040;
constexpr uint32_t divisor_numerator = 1193180;
constexpr uint32_t length_numerator = 96000;
constexpr uint32_t longest_entry = 65535;
// Semitones above C of the letters a to g.
constexpr int semitone_of_letter[7] = {9, 11, 0, 2, 4, 5, 7};

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Reads one string, command by command, keeping the player's settings and
// the ticks queued so far.
class Reader {
public:
    // Keeps only a view, so the text must outlive read(). A temporary string passed within the
    // same full expression does.
    explicit Reader(std::string_view music) : music_(music) {}

    Tune read() {
        // Blanks are skipped before each command, so command() can count on at_ being at a
        // non-blank character. The first error ends the reading.
        for (skip_blanks(); at_ < music_.size() && tune_.error.empty(); skip_blanks()) command();
        tune_.ticks = ticks_;
        // Moves the result out, so a Reader serves for one read().
        return std::move(tune_);
    }

private:
    void command() {
        Command command;
        command.at = at_;
        command.name = lower(music_[at_++]);
        const char name = command.name;
        if (name == 't' || name == 'l' || name == 'o' || name == 'p') {
            command.number = number();
            if (command.number < 0) return refuse(std::string("no number after '") + name + "'", command.at);
            if (name == 'p') command.dots = dots();
            // A refused command returns before the push_back below, so the Tune lists accepted
            // commands only.
            if (!settings(command)) return;
        } else if (name == '<' || name == '>') {
            // Stepping past octave 0 or 6 stays there without an error, whereas 'o' with a number
            // out of range is refused.
            octave_ = name == '<' ? (octave_ > 0 ? octave_ - 1 : 0) : (octave_ < 6 ? octave_ + 1 : 6);
        } else if (name >= 'a' && name <= 'g') {
            skip_blanks();
            // Takes one sign at most; a second one is read as the next command and refused as
            // unknown.
            if (at_ < music_.size() && (music_[at_] == '#' || music_[at_] == '+')) command.accidental = 1, ++at_;
            else if (at_ < music_.size() && music_[at_] == '-') command.accidental = -1, ++at_;
            // May be -1 for no number; note() then uses the current length, and does the same for
            // 0.
            command.number = number();
            command.dots = dots();
            if (!note(command)) return;
        } else {
            return refuse(std::string("no command this reader knows, '") + music_[command.at] + "',", command.at);
        }
        tune_.commands.push_back(command);
    }

    // T, L, O and P: false, with the error said, where the number is out of range.
    bool settings(const Command& command) {
        struct Range {
            char name;
            int lowest, highest;
        };
        // The lower limits of 't' and 'l' also keep length_of from dividing by zero.
        static constexpr Range ranges[] = {{'t', 32, 255}, {'l', 1, 64}, {'o', 0, 6}, {'p', 0, 64}};
        for (const Range& range : ranges) {
            if (range.name == command.name && (command.number < range.lowest || command.number > range.highest)) {
                refuse(std::string("'") + command.name + "' " + std::to_string(command.number) + " is out of range",
                       command.at);
                return false;
            }
        }
        switch (command.name) {
        case 't': tempo_ = command.number; break;
        case 'l': length_ = command.number; break;
        case 'o': octave_ = command.number; break;
        default:
            // Has to come before length_of, which would divide by zero.
            if (command.number == 0) break;  // a pause of length 0 queues nothing
            if (!entry_fits(command)) return false;
            ticks_ += ticks_of(length_of(tempo_, command.number, command.dots));
            break;
        }
        return true;
    }

    bool note(const Command& command) {
        const char letter = command.name;
        // Refusing these four keeps the semitone passed to note_hz within 0 to 11.
        if ((command.accidental > 0 && (letter == 'b' || letter == 'e')) ||
            (command.accidental < 0 && (letter == 'c' || letter == 'f'))) {
            refuse(std::string("'") + letter + (command.accidental > 0 ? "#'" : "-'") + " leaves the scale",
                   command.at);
            return false;
        }
        if (command.number > 64) {
            refuse("a note of length " + std::to_string(command.number) + " is out of range", command.at);
            return false;
        }
        // The default length goes into a copy, so the recorded command keeps its number as
        // written.
        Command sized = command;
        if (sized.number <= 0) sized.number = length_;
        if (!entry_fits(sized)) return false;
        const uint32_t length = length_of(tempo_, sized.number, sized.dots);
        Note n;
        n.letter = letter;
        n.accidental = command.accidental;
        n.octave = octave_;
        n.hz = note_hz(semitone_of_letter[letter - 'a'] + command.accidental, octave_);
        n.divisor = divisor_of(n.hz);
        n.tone_hz = tone_hz_of(n.divisor);
        n.start = ticks_;
        // Sound and silence are truncated separately, so a note can be shorter than a pause of the
        // same length. At tempo 120 a quarter has length 200: 175 gives 262 ticks and 25 gives 37,
        // 299 together, where the pause takes 300.
        n.sounding = ticks_of(length * 7 / 8 > 0 ? length * 7 / 8 : 1);
        n.silent = ticks_of(length / 8);
        ticks_ += n.sounding + n.silent;
        tune_.notes.push_back(n);
        return true;
    }

    bool entry_fits(const Command& command) {
        if (length_of(tempo_, command.number, command.dots) <= longest_entry) return true;
        refuse("a dotted length past 65535", command.at);
        return false;
    }

    void refuse(const std::string& why, size_t where) { tune_.error = why + " at " + std::to_string(where); }

    bool blank() const { return at_ < music_.size() && (music_[at_] == ' ' || music_[at_] == '\t'); }
    void skip_blanks() {
        while (blank()) ++at_;
    }
    bool digit() const { return at_ < music_.size() && music_[at_] >= '0' && music_[at_] <= '9'; }
    // Unsigned decimal, blanks between its digits skipped; -1 where there is none.
    int number() {
        skip_blanks();
        if (!digit()) return -1;
        long value = 0;
        // Capped at 1000000, so a long run of digits can't overflow and is still out of range for
        // any command. "1 2 0" reads as 120.
        for (; digit(); skip_blanks()) value = std::min(value * 10 + (music_[at_++] - '0'), 1000000L);
        return static_cast<int>(value);
    }
    int dots() {
        int count = 0;
        for (skip_blanks(); at_ < music_.size() && music_[at_] == '.'; skip_blanks()) ++count, ++at_;
        return count;
    }

    std::string_view music_;
    size_t at_ = 0;
    Tune tune_;
    // In force until the text sets its own.
    int tempo_ = 120, length_ = 4, octave_ = 4;
    uint64_t ticks_ = 0;
};

}  // namespace

double seconds_of_ticks(double ticks) { return ticks * clocks_per_tick / static_cast<double>(timer_clock_hz); }
double ms_of_ticks(double ticks) { return 1000 * seconds_of_ticks(ticks); }
double samples_of_ticks(double ticks, double sample_rate) { return seconds_of_ticks(ticks) * sample_rate; }

uint32_t note_hz(int semitone, int octave) {
    // Rounded to whole hertz in octave 6 first, and lower octaves are halved from that integer, so
    // they carry its rounding. C in octave 0: 4186, then (4186 + 32) >> 6 = 65.
    const auto octave6 = static_cast<uint32_t>(std::lround(octave6_a_hz * std::pow(2.0, (semitone - 9) / 12.0)));
    const int halvings = 6 - octave;
    // Octave 6 is kept apart because its shift count would be -1.
    return halvings == 0 ? octave6 : (octave6 + (1u << (halvings - 1))) >> halvings;
}

// Truncates: 1760 Hz gives 677. hz must be at least 19 for the quotient to fit 16 bits; the lowest
// note, 65 Hz, gives 18356.
uint16_t divisor_of(uint32_t hz) { return static_cast<uint16_t>(divisor_numerator / hz); }

double tone_hz_of(uint16_t divisor) {
    // The PC's timer counts a divisor of 0 as 65536.
    return static_cast<double>(timer_clock_hz) / (divisor == 0 ? 65536.0 : static_cast<double>(divisor));
}

uint32_t length_of(int tempo, int n, int dots) {
    uint32_t length = length_numerator / static_cast<uint32_t>(tempo * n), addition = length;
    // Each dot adds half of the previous addition: 200 with two dots is 200 + 100 + 50 = 350. Once
    // the addition reaches 0, further dots change nothing.
    for (int dot = 0; dot < dots && addition > 0; ++dot) length += addition /= 2;
    return length;
}

// One and a half ticks per unit, the half dropped for odd lengths: 175 gives 262.
uint32_t ticks_of(uint32_t length) { return length + length / 2; }

Tune read(std::string_view music) { return Reader(music).read(); }

std::string theme_text() { return {reinterpret_cast<const char*>(theme_tune.bytes), theme_tune.length}; }

// Read on the first call and kept for the rest of the program, so the reference stays valid.
const Tune& theme() {
    static const Tune tune = read(theme_text());
    return tune;
}

const Tune& theme_twice() {
    // Read as one text, so the second pass starts with the tempo, length and octave the first one
    // ended on, not with the defaults.
    static const Tune tune = read(theme_text() + theme_text());
    return tune;
}

}  // namespace tests::theme_model
