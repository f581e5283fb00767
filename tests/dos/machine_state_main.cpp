// HERE.COM: writes to standard output where DOS loaded it and the machine
// state a program can leave behind (display mode, cursor shape, the vectors
// the intro takes over, Ctrl-Break checking, timer rate, speaker gate, the
// keys left in the keyboard buffer, which it takes), so
// that a test can compare the state before and after a run, and learn the
// load segment a program of the same name length gets.
#include "dos/real_mode.h"
#include "dos_output.h"
#include "interrupt_vectors.h"
#include "pc/dos.h"
#include "pc/video.h"

using namespace tests::dos_output;

namespace {

void vector_line(uint8_t vector) {
    uint32_t v = tests::interrupt_vectors::get(vector);
    text("int ");
    hex(vector, 2);
    text(" ");
    hex(static_cast<uint16_t>(v >> 16), 4);
    text(":");
    hex(static_cast<uint16_t>(v), 4);
    line_end();
}

// At the normal rate channel 0 counts down from 65536; once a tune has
// raised it the count never exceeds the short divisor. One latched count
// above 4096 in a few dozen readings tells the normal rate apart.
bool timer_at_normal_rate() {
    for (int sample = 0; sample < 64; ++sample) {
        dos::real_mode::InterruptsOff off;
        dos::real_mode::out8(0x43, 0x00);
        uint16_t count = dos::real_mode::in8(0x40);
        count = static_cast<uint16_t>(count | dos::real_mode::in8(0x40) << 8);
        if (count > 4096) return true;
        volatile int wait = 0;
        while (wait < 200) wait = wait + 1;
    }
    return false;
}

constexpr uint16_t set_cursor_shape = 0x010E;

// Takes the keys waiting in the BIOS buffer and writes their characters.
void keys_line() {
    text("keys");
    for (int taken = 0; taken < 32; ++taken) {
        bool waiting;
        asm volatile("int $0x16" : "=@ccnz"(waiting) : "a"(uint16_t{0x0100}) : "cc");
        if (!waiting) break;
        uint16_t key = 0;
        asm volatile("int $0x16" : "+a"(key) : : "cc");
        char character[3] = {' ', static_cast<char>(key & 0xFF), '\0'};
        if (character[1] < 0x20 || character[1] > 0x7E) character[1] = '?';
        text(character);
    }
    line_end();
}

}  // namespace

extern "C" [[noreturn]] void dos_program_main() {
    // "HERE SET" first makes the state one no program would leave by
    // chance: Ctrl-Break checking on, a block cursor.
    const char* tail = command_tail();
    if (tail[0] == 'S' && tail[1] == 'E' && tail[2] == 'T') {
        pc::dos::set_break_checking(true);
        pc::video::set_cursor_shape(set_cursor_shape);
    }

    text("load segment ");
    hex(dos::real_mode::code_segment(), 4);
    line_end();

    pc::video::DisplayState display = pc::video::state();
    text("mode ");
    hex(display.mode, 2);
    text(" columns ");
    hex(display.columns, 2);
    text(" rows ");
    hex(display.rows, 2);
    text(" cursor ");
    hex(display.cursor_shape, 4);
    line_end();

    static const uint8_t vectors[] = {0x08, 0x09, 0x1C};
    for (uint8_t vector : vectors) vector_line(vector);
    text(pc::dos::break_checking() ? "break on" : "break off");
    line_end();
    text(timer_at_normal_rate() ? "timer normal" : "timer fast");
    line_end();
    text((dos::real_mode::in8(0x61) & 3) == 0 ? "speaker off" : "speaker on");
    line_end();
    keys_line();
    pc::dos::exit(0);
}
