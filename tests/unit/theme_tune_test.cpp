// The theme tune checked as data: its form as a music string and its shape as music.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "intro/intro.h"
#include "support/theme_model.h"

namespace {

// The phrase count comes out as 32 / 8 = 4 and sizes the chords table below, so a change to either
// number must keep the division exact and the table's entries in step.
constexpr int notes_in_tune = 32;
constexpr int phrase_length = 8;
constexpr int phrases = notes_in_tune / phrase_length;

struct Note {
    char letter;
    int octave;
    int phrase;  // 0 to 3
};

struct OctaveCommand {
    int octave;
    int phrase;        // the phrase of the note group it stands in
    bool before_note;  // otherwise between a note and its pause
};

// The tune in the one form it may take, from the tune model's reading of
// its commands: the header, then groups of an optional octave command, a
// plain note, an optional octave command and the pause "p24".
struct ParsedTune {
    // Empty when the whole text has the form. After a failure, notes and commands still hold what
    // was read up to that point, so this is checked first.
    std::string error;
    std::vector<Note> notes;
    std::vector<OctaveCommand> commands;
};

// Works in two passes: the model turns the text into commands and notes, then the cursor "at"
// walks the commands and holds them to the form. The first mismatch ends the walk, and an error of
// the model's own is passed on unchanged.
ParsedTune parse(const std::string& text) {
    ParsedTune tune;
    const tests::theme_model::Tune read = tests::theme_model::read(text);
    if (!read.error.empty()) {
        tune.error = read.error;
        return tune;
    }
    const std::vector<tests::theme_model::Command>& commands = read.commands;
    size_t at = 0;
    // False once the commands have run out, so a text that stops early fails like one with a wrong
    // command. A dotted command never matches.
    auto is = [&](char name, int number) {
        return at < commands.size() && commands[at].name == name && commands[at].number == number &&
               commands[at].dots == 0;
    };
    auto where = [&] { return std::to_string(at < commands.size() ? commands[at].at : text.size()); };
    // The cursor moves on only if the tempo matched, and then rests on the length command, which
    // the step after this check passes over.
    if (!is('t', 230) || (++at, !is('l', 7))) {
        tune.error = "no header \"t230l7\"";
        return tune;
    }
    ++at;
    auto octave_command = [&](bool before_note) {
        if (is('o', 3) || is('o', 4)) {
            // A command before a note belongs to the note about to be added, one after it to the
            // note just added. With 8 notes read, a command before the ninth gives 8 / 8 = phrase
            // 1, while one between the eighth and its pause gives 7 / 8 = phrase 0.
            tune.commands.push_back({commands[at].number,
                                     int(tune.notes.size() - (before_note ? 0 : 1)) / phrase_length, before_note});
            ++at;
        }
    };
    while (at < commands.size()) {
        octave_command(true);
        const bool plain_note = at < commands.size() && commands[at].name >= 'a' && commands[at].name <= 'g' &&
                                commands[at].accidental == 0 && commands[at].number < 0 && commands[at].dots == 0;
        // Anything octave_command left in place also ends here: an octave other than 3 or 4, a
        // second octave command in a row, or a closing one with no note after it.
        if (!plain_note) {
            tune.error = "expected a plain note at " + where();
            return tune;
        }
        const int index = int(tune.notes.size());
        // The octave comes from the model, since a note without a command of its own keeps the one
        // set earlier. The count of notes so far is also this note's index in the model's list.
        tune.notes.push_back({commands[at].name, read.notes[size_t(index)].octave, index / phrase_length});
        ++at;
        octave_command(false);
        if (!is('p', 24)) {
            tune.error = "expected \"p24\" at " + where();
            return tune;
        }
        ++at;
    }
    return tune;
}

// Semitones above octave 3 C; octave n runs from C up to B.
int pitch(const Note& note) {
    // F in octave 3 is 5 and G in octave 4 is 12 + 7 = 19. A letter outside a to g makes at()
    // throw.
    static const std::map<char, int> offsets = {{'c', 0}, {'d', 2}, {'e', 4}, {'f', 5}, {'g', 7}, {'a', 9}, {'b', 11}};
    return (note.octave - 3) * 12 + offsets.at(note.letter);
}

// Copies eight notes, so index 3 takes notes 24 to 31. The tune must hold them all, which SetUp
// makes sure of.
std::vector<Note> phrase(const ParsedTune& tune, int index) {
    return {tune.notes.begin() + index * phrase_length, tune.notes.begin() + (index + 1) * phrase_length};
}

// Rises (+1), falls (-1) and repeated notes (0), note to note.
std::vector<int> contour(const std::vector<Note>& notes) {
    std::vector<int> steps;
    // Starting at 1 gives one step fewer than there are notes, seven for a phrase, and none for an
    // empty or single-note list.
    for (size_t i = 1; i < notes.size(); ++i) {
        const int step = pitch(notes[i]) - pitch(notes[i - 1]);
        steps.push_back((step > 0) - (step < 0));
    }
    return steps;
}

// Parses the theme afresh for each test. A fatal failure in SetUp keeps the test body from
// running, so the bodies can rely on exactly 32 notes.
class ThemeTune : public ::testing::Test {
protected:
    void SetUp() override {
        tune = parse(tests::theme_model::theme_text());
        ASSERT_EQ(tune.error, "") << tests::theme_model::theme_text();
        ASSERT_EQ(tune.notes.size(), size_t(notes_in_tune)) << tests::theme_model::theme_text();
    }
    ParsedTune tune;
};

// The length follows from the form: 6 characters of header, 32 notes of 1 and 32 pauses of 3 make
// 134, and 15 octave commands of 2 bring it to 164.
TEST(ThemeTuneText, Is164LowercaseLettersAndDigits) {
    EXPECT_EQ(theme_tune.bytes, theme_tune_bytes);
    ASSERT_EQ(theme_tune.length, 164);
    for (char c : tests::theme_model::theme_text())
        EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) << "character '" << c << "'";
}

// The accepted string comes first; each of the others departs from it in one place, so its
// rejection can be put down to that change.
TEST(ThemeTuneText, ParserRejectsWhatTheFormDoesNotAllow) {
    EXPECT_EQ(parse("t230l7o3ap24").error, "");
    EXPECT_NE(parse("t120l7o3ap24").error, "");   // another header
    EXPECT_NE(parse("t230l7o3a#p24").error, "");  // a sharp
    EXPECT_NE(parse("t230l7o3a8p24").error, "");  // a length of its own
    EXPECT_NE(parse("t230l7o5ap24").error, "");   // an octave outside the range
    EXPECT_NE(parse("t230l7o3ap16").error, "");   // another pause
    EXPECT_NE(parse("t230l7o3a").error, "");      // a note without its pause
}

TEST_F(ThemeTune, OctaveCommandsAlternateFromOctaveThree) {
    // With 15 commands alternating from octave 3, the even indexes 0 to 14 give the eight threes
    // counted below.
    ASSERT_EQ(tune.commands.size(), 15u);
    int threes = 0, between = 0;
    for (size_t i = 0; i < tune.commands.size(); ++i) {
        const OctaveCommand& command = tune.commands[i];
        EXPECT_EQ(command.octave, i % 2 == 0 ? 3 : 4) << "command " << i;
        threes += command.octave == 3;
        between += !command.before_note;
    }
    EXPECT_EQ(threes, 8);
    EXPECT_EQ(between, 1) << "one command stands between a note and its pause";
    const std::string text = tests::theme_model::theme_text();
    EXPECT_EQ(text.compare(0, 8, "t230l7o3"), 0) << "the first command comes before the first note";
}

// F to G an octave higher spans nine natural pitches, with F and G in both octaves. Eight pitches
// on seven letters therefore mean that one of the inner two, the lower G or the upper F, is not
// played.
TEST_F(ThemeTune, SpansOctaveThreeFToOctaveFourGOnEightNaturalPitches) {
    std::set<int> pitches;
    std::set<char> letters;
    int in_octave_three = 0;
    for (const Note& note : tune.notes) {
        pitches.insert(pitch(note));
        letters.insert(note.letter);
        in_octave_three += note.octave == 3;
    }
    EXPECT_EQ(in_octave_three, 15);
    EXPECT_EQ(notes_in_tune - in_octave_three, 17);
    EXPECT_EQ(pitches.size(), 8u);
    EXPECT_EQ(letters.size(), 7u);
    EXPECT_EQ(*pitches.begin(), pitch({'f', 3, 0}));
    EXPECT_EQ(*pitches.rbegin(), pitch({'g', 4, 0}));
    EXPECT_EQ(*pitches.rbegin() - *pitches.begin(), 14);
}

struct PhraseChord {
    char root;
    int third;  // semitones above the root: 3 minor, 4 major
    // The four figures add up to 15, the number of octave commands in the tune.
    int octave_switches;
};

// A minor, C, G, F: each phrase outlines its chord on the same melodic shape.
const PhraseChord chords[phrases] = {{'a', 3, 6}, {'c', 4, 0}, {'g', 4, 4}, {'f', 4, 5}};

TEST_F(ThemeTune, PhrasesRepeatOneShapeOverAMinorCGAndF) {
    // Only directions are compared, because the chords' thirds differ in size: a rise of 3
    // semitones and one of 4 both count as +1.
    const std::vector<int> shape = contour(phrase(tune, 0));
    for (int k = 0; k < phrases; ++k) {
        const std::vector<Note> notes = phrase(tune, k);
        const PhraseChord& chord = chords[k];
        EXPECT_EQ(contour(notes), shape) << "phrase " << k + 1;

        // Counts each pitch, not each letter, so a root an octave higher is counted apart from the
        // low one. The map is sorted, which makes its first key the lowest pitch.
        std::map<int, int> heard;
        for (const Note& note : notes) ++heard[pitch(note)];
        const int lowest = heard.begin()->first;
        EXPECT_EQ(notes[0].letter, chord.root) << "phrase " << k + 1 << " opens on its root";
        EXPECT_EQ(std::find_if(notes.begin(), notes.end(), [&](const Note& n) { return pitch(n) == lowest; })->letter,
                  chord.root)
            << "phrase " << k + 1 << ": the root is the lowest note";
        for (const auto& [p, count] : heard) {
            if (p != lowest) {
                EXPECT_LT(count, heard[lowest]) << "phrase " << k + 1 << ": the root is heard most";
            }
        }

        // Roots and fifths alone would pass the check on chord tones without telling minor from
        // major, so the third must be heard too.
        bool third_heard = false;
        for (const auto& [p, count] : heard) {
            // Folds octaves together: a root 12 semitones up gives 0. The difference is never
            // negative, as lowest is the smallest key.
            const int above_root = (p - lowest) % 12;
            third_heard |= above_root == chord.third;
            EXPECT_TRUE(above_root == 0 || above_root == chord.third || above_root == 7)
                << "phrase " << k + 1 << ": every note is a tone of the chord";
        }
        EXPECT_TRUE(third_heard) << "phrase " << k + 1;
    }
}

TEST_F(ThemeTune, OctaveSwitchesSixNoneFourAndFiveTimesByPhrase) {
    int switches[phrases] = {};
    // The index stays within 0 to 3: parse refuses an octave command without a note, and SetUp
    // allows only 32 notes.
    for (const OctaveCommand& command : tune.commands) ++switches[command.phrase];
    for (int k = 0; k < phrases; ++k) EXPECT_EQ(switches[k], chords[k].octave_switches) << "phrase " << k + 1;

    // With no command of its own, this phrase keeps the octave of the first phrase's sixth
    // command, which by the alternation is 4.
    const std::vector<Note> second = phrase(tune, 1);
    for (const Note& note : second) EXPECT_EQ(note.octave, second[0].octave) << "the second phrase keeps one octave";
}

}  // namespace
