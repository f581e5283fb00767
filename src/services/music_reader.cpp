#include "services/music_reader.h"

#include "services/failure.h"

namespace {

uint8_t upper_case(uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 'a' + 'A') : c; }

bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }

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

MusicReader::MusicReader(Text music, const MusicVariable* variables, uint16_t variable_count)
    : depth_(1), variables_(variables), variable_count_(variable_count) {
    strings_[0] = {music, 0};
}

bool MusicReader::skip_blanks() {
    Place& place = strings_[depth_ - 1];
    while (place.next < place.text.length) {
        if (!is_blank(place.text.bytes[place.next])) return true;
        ++place.next;
    }
    return false;
}

bool MusicReader::next_command(uint8_t& command) {
    while (!skip_blanks()) {
        if (depth_ == 1) return false;
        --depth_;  // a variable's string is done: back to the one that played it
    }
    Place& place = strings_[depth_ - 1];
    command = upper_case(place.text.bytes[place.next++]);
    return true;
}

bool MusicReader::take(uint8_t wanted) {
    if (!skip_blanks()) return false;
    Place& place = strings_[depth_ - 1];
    if (upper_case(place.text.bytes[place.next]) != wanted) return false;
    ++place.next;
    return true;
}

bool MusicReader::take_letter(uint8_t& letter) {
    if (!skip_blanks()) return false;
    Place& place = strings_[depth_ - 1];
    uint8_t c = upper_case(place.text.bytes[place.next]);
    if (c < 'A' || c > 'Z') return false;
    ++place.next;
    letter = c;
    return true;
}

bool MusicReader::take_number(uint16_t& number) {
    if (take('=')) {
        int32_t value = take_variable_name().number;
        number = (value < 0 || value >= music_number_too_big) ? music_number_too_big : static_cast<uint16_t>(value);
        return true;
    }
    if (!skip_blanks()) return false;
    Place& place = strings_[depth_ - 1];
    if (!is_digit(place.text.bytes[place.next])) return false;
    // Digits go on being read after the value is too big, so that one long
    // number is refused as a whole rather than split into two commands.
    // Blanks between the digits belong to the number.
    uint32_t value = 0;
    while (skip_blanks() && is_digit(place.text.bytes[place.next])) {
        value = value * 10 + (place.text.bytes[place.next++] - '0');
        if (value > music_number_too_big) value = music_number_too_big;
    }
    number = static_cast<uint16_t>(value);
    return true;
}

const MusicVariable& MusicReader::take_variable_name() {
    skip_blanks();
    Place& place = strings_[depth_ - 1];
    uint16_t start = place.next;
    while (place.next < place.text.length && place.text.bytes[place.next] != ';') ++place.next;
    if (place.next == place.text.length) refuse();  // no ";" ends the name
    const uint8_t* name = place.text.bytes + start;
    uint16_t name_length = static_cast<uint16_t>(place.next - start);
    ++place.next;
    for (uint16_t i = 0; i < variable_count_; ++i)
        if (same_name(name, name_length, variables_[i].name)) return variables_[i];
    refuse();
}

void MusicReader::play_variable() {
    Text string = take_variable_name().string;
    if (depth_ == max_music_string_depth) refuse();
    strings_[depth_++] = {string, 0};
}
