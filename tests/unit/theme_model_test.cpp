// The tests' one model of the theme tune, held to the string it reads and to
// the figures the notation's rules give by hand: if it were wrong, every
// test that takes its figures from it would be wrong alike.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "support/theme_model.h"

namespace {

using tests::theme_model::Note;
using tests::theme_model::Tune;

TEST(ThemeModel, ReadsTheThemeAsItsStringsNotesInOrder) {
    const Tune& theme = tests::theme_model::theme();
    ASSERT_EQ(theme.error, "");
    std::string letters;
    for (char c : tests::theme_model::theme_text())
        if (c >= 'a' && c <= 'g') letters += c;
    std::string read;
    for (const Note& note : theme.notes) read += note.letter;
    EXPECT_EQ(read, letters);
    EXPECT_EQ(theme.notes.size(), 32u);
}

// The octave and pitch each note gets, on a string of this test's own, so
// that the model is held to the rules whatever the theme's melody.
TEST(ThemeModel, FollowsOctaveCommandsAndAccidentals) {
    struct Heard {
        char letter;
        int octave, accidental;
        uint32_t hz;
    };
    // o3 F, o4 G, back to o3 E, one lower C#, two higher D-: by hand from
    // the pitch rule (octave 6 from 7040 Hz, over 2 for each octave below it,
    // a half rounded up).
    const Heard expected[] = {{'f', 3, 0, 699},
                              {'g', 4, 0, 1568},
                              {'e', 3, 0, 659},
                              {'c', 2, 1, 277},
                              {'d', 4, -1, 1109}};
    Tune tune = tests::theme_model::read("t230l7o3fo4gp24o3e<c#>>d-");
    ASSERT_EQ(tune.error, "");
    ASSERT_EQ(tune.notes.size(), std::size(expected));
    for (size_t k = 0; k < tune.notes.size(); ++k) {
        const Note& note = tune.notes[k];
        EXPECT_EQ(note.letter, expected[k].letter) << "note " << k;
        EXPECT_EQ(note.octave, expected[k].octave) << "note " << k;
        EXPECT_EQ(note.accidental, expected[k].accidental) << "note " << k;
        EXPECT_EQ(note.hz, expected[k].hz) << "note " << k;
        EXPECT_EQ(note.divisor, 1193180 / expected[k].hz) << "note " << k;
    }
}

TEST(ThemeModel, TimesTheThemeAsTheRulesDo) {
    // D = floor(96000 / (230 * 7)) = 59: 51 -> 76 ticks sounding, 7 -> 10 silent;
    // "p24": 17 -> 25. A note with its pause: 111 ticks.
    const Tune& theme = tests::theme_model::theme();
    ASSERT_EQ(theme.notes.size(), 32u);
    for (size_t k = 0; k < theme.notes.size(); ++k) {
        EXPECT_EQ(theme.notes[k].start, 111 * k) << "note " << k;
        EXPECT_EQ(theme.notes[k].sounding, 76u) << "note " << k;
        EXPECT_EQ(theme.notes[k].silent, 10u) << "note " << k;
    }
    EXPECT_EQ(theme.ticks, 3552u);
    const Tune& twice = tests::theme_model::theme_twice();
    ASSERT_EQ(twice.notes.size(), 64u);
    EXPECT_EQ(twice.notes[32].start, 3552u) << "the second pass follows as any note follows the one before";
    EXPECT_EQ(twice.notes[32].start - twice.notes[31].end(), 35u);
    EXPECT_EQ(twice.ticks, 7104u);
    EXPECT_EQ(twice.ticks - twice.notes.back().end(), 35u) << "the closing silence";
}

TEST(ThemeModel, TellsTicksInSecondsAndSamples) {
    EXPECT_NEAR(1 / tests::theme_model::seconds_of_ticks(1), 582.6, 0.05);
    EXPECT_NEAR(tests::theme_model::ms_of_ticks(76), 130, 0.5);
    EXPECT_NEAR(tests::theme_model::ms_of_ticks(111), 190.5, 0.05);
    EXPECT_NEAR(tests::theme_model::seconds_of_ticks(3552), 6.10, 0.005);
    EXPECT_NEAR(tests::theme_model::seconds_of_ticks(7104), 12.19, 0.005);
    EXPECT_DOUBLE_EQ(tests::theme_model::samples_of_ticks(1, 48000), 2048 * 48000 / 1193182.0);
}

TEST(ThemeModel, GivesTheFrequenciesAndDivisorsTheRulesDo) {
    struct PitchCase {
        int semitone, octave;
        uint32_t hz;
    };
    // Worked by hand: octave 6 from 7040 Hz, halved per octave with halves rounded up.
    const PitchCase cases[] = {{0, 6, 4186}, {11, 6, 7902}, {9, 2, 440},  {0, 4, 1047},
                               {0, 0, 65},   {5, 3, 699},   {7, 4, 1568}, {1, 4, 1109}};
    for (const PitchCase& c : cases) {
        EXPECT_EQ(tests::theme_model::note_hz(c.semitone, c.octave), c.hz) << c.semitone << " in octave " << c.octave;
    }
    EXPECT_EQ(tests::theme_model::divisor_of(440), 2711);  // floor(1193180 / 440)
    EXPECT_EQ(tests::theme_model::divisor_of(65), 18356);
    EXPECT_DOUBLE_EQ(tests::theme_model::tone_hz_of(2711), 1193182.0 / 2711);
    for (const Note& note : tests::theme_model::theme().notes) EXPECT_EQ(note.divisor, 1193180 / note.hz);
}

TEST(ThemeModel, ReadsOtherStringsByTheSameRules) {
    struct Case {
        const char* music;
        size_t notes;
        uint32_t first_sounding, first_silent;
        uint64_t ticks;
    };
    const Case cases[] = {
        {"c", 1, 262, 37, 299},                     // the start settings: D = 200
        {"t230p24", 0, 0, 0, 25},                   // 17 -> 25
        {"c4.", 1, 393, 55, 448},                   // 200 + 100 = 300
        {"T1 20C", 1, 262, 37, 299},                // blanks inside a number
        {"t2 3\t0 l 7 c", 1, 76, 10, 86},           // the theme's note
        {"p1 6..", 0, 0, 0, 130},                   // 50 + 25 + 12 = 87
        {"t255c64", 1, 6, 0, 6},                    // 5: 4 -> 6, no silence
        {"o3ap24o4c", 2, 262, 37, 299 + 49 + 299},  // "p24" at tempo 120: 33 -> 49
    };
    for (const Case& c : cases) {
        Tune tune = tests::theme_model::read(c.music);
        ASSERT_EQ(tune.error, "") << c.music;
        ASSERT_EQ(tune.notes.size(), c.notes) << c.music;
        if (c.notes > 0) {
            EXPECT_EQ(tune.notes[0].sounding, c.first_sounding) << c.music;
            EXPECT_EQ(tune.notes[0].silent, c.first_silent) << c.music;
        }
        EXPECT_EQ(tune.ticks, c.ticks) << c.music;
    }
}

TEST(ThemeModel, NamesWhatItDoesNotRead) {
    for (const char* music : {"mlc", "t31", "o7", "b#", "c-", "x", "c65", "t"}) {
        EXPECT_NE(tests::theme_model::read(music).error, "") << music;
    }
}

}  // namespace
