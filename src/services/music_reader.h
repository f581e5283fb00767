// Reads a music string, and the variable strings that it plays, command by
// command. Nothing is read past the end of a string, and no command reaches
// from one string into another.
#pragma once
#include <stdint.h>

#include "services/music.h"
#include "services/text.h"

// A string that plays a variable that plays a variable ... : past this many
// strings deep, the music string is refused rather than followed for ever.
constexpr uint8_t max_music_string_depth = 8;

// Stands for every number above what a command can take.
constexpr uint16_t music_number_too_big = 0xFFFF;

// The variables a music string may refer to. They travel as an argument
// rather than in the reader: where no caller ever passes any, the compiler
// sees that every name is unknown and leaves the name search out.
struct MusicVariables {
    const MusicVariable* list;
    uint16_t count;
};

// Where reading stands in a string.
struct MusicPlace {
    const uint8_t* next;
    const uint8_t* end;
};

class MusicReader {
public:
    // Goes on reading in `string`; returns where it stood, for going back
    // there with resume once `string` is done.
    MusicPlace start(Text string);
    void resume(MusicPlace place) { place_ = place; }

    // Takes the next character of the current string, upper case; false at
    // its end.
    bool take_character(uint8_t& character);
    // Takes the next character of the current string if it is `wanted`
    // (letters of either case match).
    bool take(uint8_t wanted);
    // Takes a decimal number or "=name;"; `absent` when neither stands here.
    // Numbers past what any command takes read as music_number_too_big.
    uint16_t take_number(uint16_t absent, const MusicVariables& variables);
    // Takes "name;" and finds that variable.
    const MusicVariable& take_variable_name(const MusicVariables& variables);

private:
    // The next character of the current string that is not a blank or a
    // tab, upper case, left in place; -1 at the end of the string.
    int32_t peek();

    MusicPlace place_ = {};
};
