/*
 * Thin wrappers over DOS calls for console text, argument parsing and file output. The handle from
 * create goes through write to close, and callers get no error code, since each of these checks
 * its own call and ends the program on failure.
 */
#include "dos_output.h"

#include "dos/real_mode.h"
#include "pc/dos.h"

using namespace dos::real_mode;

namespace tests::dos_output {
namespace {
char tail[128];

[[noreturn]] void give_up() { pc::dos::exit(1); }
}  // namespace

void text(const char* s) {
    uint16_t n = 0;
    while (s[n] != '\0') ++n;
    pc::dos::write_stdout(reinterpret_cast<const uint8_t*>(s), n);
}

// Fills from the last digit back, so 0x2F with 4 digits gives "002F"; at most 4 digits leave room
// for the terminator.
void hex(uint16_t value, int digits) {
    char out[5] = {};
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = "0123456789ABCDEF"[value & 15];
        value >>= 4;
    }
    text(out);
}

void line_end() { text("\r\n"); }

const char* command_tail() {
    // The PSP lies at offset 0 of the program's segment.
    uint16_t psp = code_segment();
    uint8_t length = peek8(psp, 0x80);
    uint8_t at = 0;
    for (uint8_t i = 0; i < length && i < sizeof tail - 1; ++i) {
        char c = static_cast<char>(peek8(psp, static_cast<uint16_t>(0x81 + i)));
        if (c == '\r') break;
        if (at == 0 && c == ' ') continue;
        tail[at++] = c;
    }
    tail[at] = '\0';
    return tail;
}

// Without a digit the result is 0, and values past 255 wrap, so "256" also gives 0.
uint8_t take_number(const char*& s) {
    uint8_t value = 0;
    while (*s >= '0' && *s <= '9') value = static_cast<uint8_t>(value * 10 + (*s++ - '0'));
    while (*s == ' ') ++s;
    return value;
}

uint16_t create(const char* name) {
    Registers r{0x3C00, 0, 0, static_cast<uint16_t>(reinterpret_cast<uintptr_t>(name))};
    if (dos_call(r)) give_up();
    return r.ax;
}

void write(uint16_t handle, uint16_t segment, uint16_t offset, uint16_t length) {
    uint16_t written = 0x4000;
    bool carry;
    // DS points at the caller's segment only for the interrupt; popw leaves the flags alone, so
    // DOS's carry survives to be read.
    asm volatile("pushw %%ds\n\tmov %[segment], %%ds\n\tint $0x21\n\tpopw %%ds"
                 : "+a"(written), "=@ccc"(carry)
                 : "b"(handle), "c"(length), "d"(offset), [segment] "r"(segment)
                 : "memory");
    if (carry || written != length) give_up();
}

void close(uint16_t handle) {
    Registers r{0x3E00, handle, 0, 0};
    if (dos_call(r)) give_up();
}

}  // namespace tests::dos_output
