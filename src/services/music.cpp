#include "services/music.h"

#include "pc/speaker.h"
#include "services/failure.h"
#include "services/music_pitch.h"
#include "services/music_reader.h"
#include "services/note_queue.h"
#include "services/service_entry.h"
#include "size_choices.h"

namespace {

// Eighths of a note's length that sound; the rest is silent.
enum class Articulation : uint8_t { staccato = 6, normal = 7, legato = 8 };

struct PlayerSettings {
    uint8_t tempo;           // quarter notes a minute
    uint8_t default_length;  // an n-th of a whole note
    uint8_t octave;
    Articulation articulation;
    bool background;
};

constexpr PlayerSettings start_settings = {120, 4, 4, Articulation::normal, false};

PlayerSettings settings = start_settings;
// One string is read at a time; kept here rather than on the stack, so that
// the player's code reaches it at a fixed address.
MusicReader reader;
uint8_t strings_deep;  // the music string is the first

// The longest note, a whole one at tempo 32 dotted until the dots add
// nothing, is 5993, and the shortest 5 (tempo 255, a 64th): lengths fit 16
// bits, and only "P0" has none.
constexpr uint32_t whole_note_length_at_one_per_minute = 96000;

// The numbers a command takes, the lowest and the highest in one value, so
// that each call loads one constant.
using NumberRange = uint32_t;
constexpr NumberRange numbers(uint16_t lowest, uint16_t highest) {
    return lowest | static_cast<uint32_t>(highest) << 16;
}

uint16_t number_in_range(NumberRange range, const MusicVariables& variables, uint16_t absent = music_number_too_big) {
    uint16_t number = reader.take_number(absent, variables);
    if (number < static_cast<uint16_t>(range) || number > range >> 16) refuse();
    return number;
}

// An n-th of a whole note at the current tempo, lengthened by any dots that
// follow: each adds half of what the one before it added. "P0" is no pause,
// but its dots are read all the same.
uint16_t dotted_length(uint32_t nth) {
    uint16_t length = 0;
    if (nth != 0) length = static_cast<uint16_t>(whole_note_length_at_one_per_minute / (settings.tempo * nth));
    uint16_t addition = length;
    while (reader.take('.')) {
        addition /= 2;
        length += addition;
    }
    return length;
}

// The length of a letter note: "0" or none is the default length.
uint32_t nth_of_whole_note(const MusicVariables& variables) {
    uint32_t nth = number_in_range(numbers(0, 64), variables, 0);
    return nth != 0 ? nth : settings.default_length;
}

// A note or a rest, an n-th of a whole note long with any dots that follow.
// `note` counts the notes of all octaves from octave 0 C = 1; 0 is a rest.
void play_note(uint32_t note, uint32_t nth) {
    uint16_t length = dotted_length(nth);
    if (note == 0) {
        if (length != 0) queue_note_entry(NoteEntryKind::pause, length, 0);
        return;
    }
    // Each part rounds down on its own (7/8 and 1/8 of 9 are 7 and 1), so the
    // two may add up to less than the length.
    auto eighths = static_cast<uint8_t>(settings.articulation);
    auto sounding = static_cast<uint16_t>(length * eighths / 8u);
    auto silent = static_cast<uint16_t>(length * (8u - eighths) / 8u);
    queue_note_entry(NoteEntryKind::tone, sounding, tone_divisor(note - 1));
    if (silent != 0) queue_note_entry(NoteEntryKind::articulation_silence, silent, 0);
}

// The letters A to G as notes of their octave, counted from C = 1.
constexpr uint8_t letter_note[7] = {10, 12, 1, 3, 5, 6, 8};  // from A
// Bit n: note n of an octave is a black key.
constexpr uint16_t black_keys = 1 << 2 | 1 << 4 | 1 << 7 | 1 << 9 | 1 << 11;

// play_letter_note and play_command stay out of line: DL07.COM packs
// smaller so (each is called from one place, and inlined its code would be
// spread over the command switch).
OUT_OF_LINE_FOR_SIZE void play_letter_note(uint8_t letter, const MusicVariables& variables) {
    uint8_t note = letter_note[letter - 'A'];
    int8_t step = 0;
    if (reader.take('#') || reader.take('+')) step = 1;
    else if (reader.take('-')) step = -1;
    note = static_cast<uint8_t>(note + step);
    // A sharp or flat must land on a black key: none leads out of the
    // octave (B sharp, C flat) or onto a white key (E sharp, F flat).
    if (step != 0 && !((black_keys >> note) & 1)) refuse();
    play_note(settings.octave * semitones_per_octave + note, nth_of_whole_note(variables));
}

void set_mode() {
    if (reader.take('L')) settings.articulation = Articulation::legato;
    else if (reader.take('N')) settings.articulation = Articulation::normal;
    else if (reader.take('S')) settings.articulation = Articulation::staccato;
    else if (reader.take('F')) settings.background = false;
    else if (reader.take('B')) settings.background = true;
    else refuse();
}

void play_commands(const MusicVariables& variables);

// After "X": "name;" plays that variable's string to its end, then reading
// goes on after the ";".
void play_variable(const MusicVariables& variables) {
    Text string = reader.take_variable_name(variables).string;
    if (strings_deep == max_music_string_depth) refuse();
    ++strings_deep;
    MusicPlace outer = reader.start(string);
    play_commands(variables);
    reader.resume(outer);
    --strings_deep;
}

OUT_OF_LINE_FOR_SIZE void play_command(uint8_t command, const MusicVariables& variables) {
    switch (command) {
    case 'T': settings.tempo = static_cast<uint8_t>(number_in_range(numbers(32, 255), variables)); break;
    case 'L': settings.default_length = static_cast<uint8_t>(number_in_range(numbers(1, 64), variables)); break;
    case 'O': settings.octave = static_cast<uint8_t>(number_in_range(numbers(0, highest_octave), variables)); break;
    case '<':
    case '>': {
        // One octave down or up ('<' and '>' stand either side of '='),
        // never past octave 0 or the highest: 0 less 1 wraps to 255.
        auto octave = static_cast<uint8_t>(settings.octave + command - '=');
        if (octave <= highest_octave) settings.octave = octave;
        break;
    }
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case 'E':
    case 'F':
    case 'G': play_letter_note(command, variables); break;
    case 'N': {
        constexpr uint8_t highest_note = semitones_per_octave * (highest_octave + 1);
        auto note = static_cast<uint8_t>(number_in_range(numbers(0, highest_note), variables));
        play_note(note, settings.default_length);
        break;
    }
    case 'P': {
        play_note(0, static_cast<uint8_t>(number_in_range(numbers(0, 64), variables)));
        break;
    }
    case 'M': set_mode(); break;
    case 'X': play_variable(variables); break;
    default: refuse();
    }
}

// Every command of the string being read, to its end.
void play_commands(const MusicVariables& variables) {
    for (uint8_t command; reader.take_character(command);) play_command(command, variables);
}

void play_music_string(Text music, const MusicVariables& variables) {
    if (!note_queue_reserved()) refuse();
    strings_deep = 1;
    reader.start(music);
    play_commands(variables);
    begin_playback();
    if (!settings.background) wait_for_last_tick();
}

constexpr MusicVariables no_variables = {nullptr, 0};

}  // namespace

SERVICE_ENTRY void play_music(Text music) {
    NOTE_CALL_SITE();
    play_music_string(music, no_variables);
}

SERVICE_ENTRY void play_music(Text music, const MusicVariable* variables, uint16_t variable_count) {
    NOTE_CALL_SITE();
    play_music_string(music, {variables, variable_count});
}

SERVICE_ENTRY void reserve_note_queue() {
    NOTE_CALL_SITE();
    reserve_note_queue_block();
}

void start_music_player() {
    settings = start_settings;
    pc::speaker::set_gate(false);
}

void stop_music_player() { empty_note_queue(); }
