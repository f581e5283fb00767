#include "services/music_reader.h"

#include "services/failure.h"
#include "size_choices.h"

namespace {

uint8_t upper_case(uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 'a' + 'A') : c; }

bool is_digit(int32_t c) { return c >= '0' && c <= '9'; }

bool is_blank(uint8_t c) { return c == ' ' || c == '\t'; }

// A name as the music string spells it, blanks and tabs left out, against a
// variable's name.
bool same_name(const uint8_t* spelled, uint16_t spelled_length, Text name) {
    uint16_t at = 0;
    for (uint16_t i = 0; i < spelled_length; ++i) {
        if (is_blank(spelled[i])) continue;
        if (at == name.length || upper_case(spelled[i]) != upper_case(name.bytes[at])) return false;
        ++at;
    }
    return at == name.length;
}

}  // namespace

MusicPlace MusicReader::start(Text string) {
    MusicPlace outer = place_;
    place_ = {string.bytes, string.bytes + string.length};
    return outer;
}

int32_t MusicReader::peek() {
    while (place_.next != place_.end) {
        uint8_t c = *place_.next;
        if (!is_blank(c)) return upper_case(c);
        ++place_.next;
    }
    return -1;
}

bool MusicReader::take_character(uint8_t& character) {
    int32_t c = peek();
    if (c < 0) return false;
    ++place_.next;
    character = static_cast<uint8_t>(c);
    return true;
}

// Inlined at its callers, which packs DL07.COM smaller.
INLINED_FOR_SIZE_BEGIN
INLINED_FOR_SIZE bool MusicReader::take(uint8_t wanted) {
    if (peek() != wanted) return false;
    ++place_.next;
    return true;
}
INLINED_FOR_SIZE_END

uint16_t MusicReader::take_number(uint16_t absent, const MusicVariables& variables) {
    if (take('=')) {
        int32_t value = take_variable_name(variables).number;
        return (value < 0 || value >= music_number_too_big) ? music_number_too_big : static_cast<uint16_t>(value);
    }
    int32_t c = peek();
    if (!is_digit(c)) return absent;
    // Digits go on being read after the value is too big, so that one long
    // number is refused as a whole rather than split into two commands;
    // blanks between the digits belong to the number.
    uint32_t value = 0;
    do {
        ++place_.next;
        value = value * 10 + static_cast<uint32_t>(c - '0');
        if (value > music_number_too_big) value = music_number_too_big;
        c = peek();
    } while (is_digit(c));
    return static_cast<uint16_t>(value);
}

// Inlined at its two callers, which packs DL07.COM smaller.
INLINED_FOR_SIZE_BEGIN
INLINED_FOR_SIZE const MusicVariable& MusicReader::take_variable_name(const MusicVariables& variables) {
    if (variables.count == 0) refuse();  // every name is unknown, ";" or not
    const uint8_t* name = place_.next;
    while (place_.next != place_.end && *place_.next != ';') ++place_.next;
    if (place_.next == place_.end) refuse();  // no ";" ends the name
    auto name_length = static_cast<uint16_t>(place_.next - name);
    ++place_.next;
    for (uint16_t i = 0; i < variables.count; ++i)
        if (same_name(name, name_length, variables.list[i].name)) return variables.list[i];
    refuse();
}
INLINED_FOR_SIZE_END
