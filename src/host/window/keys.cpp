/*
 * Turns a key of the host keyboard into the set-1 code and the character that the emulated PC
 * receives. The work is a table lookup: a row gives the code and the two characters of a key, and
 * the modifiers then choose or replace the character. No state is kept between calls, so presses
 * and releases take the same path, and a release needs only the code.
 */
#include "host/window/keys.h"

namespace host::window {

namespace {

// SDL scancodes name the key's position, not its label, so the characters here follow the US
// layout whatever layout the host uses. Several rows may share a PC code, but an SDL scancode
// needs a row of its own, since the lookup stops at the first match.
struct KeyRow {
    SDL_Scancode sdl;
    // Must lie in 0x01 to 0x7F: the window drops a key with code 0 and sets bit 0x80 to mark a
    // release.
    uint8_t scancode;
    // 0 where the key gives no character and is known by its code alone. Letters need their lower
    // case in `plain`, which is what the lookup tests.
    char plain, shifted;
};

// The main block of a US keyboard, in set-1 order.
// clang-format off
constexpr KeyRow key_rows[] = {
    {SDL_SCANCODE_ESCAPE, 0x01, 27, 27},
    {SDL_SCANCODE_1, 0x02, '1', '!'}, {SDL_SCANCODE_2, 0x03, '2', '@'}, {SDL_SCANCODE_3, 0x04, '3', '#'},
    {SDL_SCANCODE_4, 0x05, '4', '$'}, {SDL_SCANCODE_5, 0x06, '5', '%'}, {SDL_SCANCODE_6, 0x07, '6', '^'},
    {SDL_SCANCODE_7, 0x08, '7', '&'}, {SDL_SCANCODE_8, 0x09, '8', '*'}, {SDL_SCANCODE_9, 0x0A, '9', '('},
    {SDL_SCANCODE_0, 0x0B, '0', ')'}, {SDL_SCANCODE_MINUS, 0x0C, '-', '_'}, {SDL_SCANCODE_EQUALS, 0x0D, '=', '+'},
    {SDL_SCANCODE_BACKSPACE, 0x0E, 8, 8}, {SDL_SCANCODE_TAB, 0x0F, 9, 0},
    {SDL_SCANCODE_Q, 0x10, 'q', 'Q'}, {SDL_SCANCODE_W, 0x11, 'w', 'W'}, {SDL_SCANCODE_E, 0x12, 'e', 'E'},
    {SDL_SCANCODE_R, 0x13, 'r', 'R'}, {SDL_SCANCODE_T, 0x14, 't', 'T'}, {SDL_SCANCODE_Y, 0x15, 'y', 'Y'},
    {SDL_SCANCODE_U, 0x16, 'u', 'U'}, {SDL_SCANCODE_I, 0x17, 'i', 'I'}, {SDL_SCANCODE_O, 0x18, 'o', 'O'},
    {SDL_SCANCODE_P, 0x19, 'p', 'P'}, {SDL_SCANCODE_LEFTBRACKET, 0x1A, '[', '{'},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B, ']', '}'}, {SDL_SCANCODE_RETURN, 0x1C, 13, 13},
    {SDL_SCANCODE_LCTRL, 0x1D, 0, 0},
    {SDL_SCANCODE_A, 0x1E, 'a', 'A'}, {SDL_SCANCODE_S, 0x1F, 's', 'S'}, {SDL_SCANCODE_D, 0x20, 'd', 'D'},
    {SDL_SCANCODE_F, 0x21, 'f', 'F'}, {SDL_SCANCODE_G, 0x22, 'g', 'G'}, {SDL_SCANCODE_H, 0x23, 'h', 'H'},
    {SDL_SCANCODE_J, 0x24, 'j', 'J'}, {SDL_SCANCODE_K, 0x25, 'k', 'K'}, {SDL_SCANCODE_L, 0x26, 'l', 'L'},
    {SDL_SCANCODE_SEMICOLON, 0x27, ';', ':'}, {SDL_SCANCODE_APOSTROPHE, 0x28, '\'', '"'},
    {SDL_SCANCODE_GRAVE, 0x29, '`', '~'}, {SDL_SCANCODE_LSHIFT, 0x2A, 0, 0},
    {SDL_SCANCODE_BACKSLASH, 0x2B, '\\', '|'},
    {SDL_SCANCODE_Z, 0x2C, 'z', 'Z'}, {SDL_SCANCODE_X, 0x2D, 'x', 'X'}, {SDL_SCANCODE_C, 0x2E, 'c', 'C'},
    {SDL_SCANCODE_V, 0x2F, 'v', 'V'}, {SDL_SCANCODE_B, 0x30, 'b', 'B'}, {SDL_SCANCODE_N, 0x31, 'n', 'N'},
    {SDL_SCANCODE_M, 0x32, 'm', 'M'}, {SDL_SCANCODE_COMMA, 0x33, ',', '<'}, {SDL_SCANCODE_PERIOD, 0x34, '.', '>'},
    {SDL_SCANCODE_SLASH, 0x35, '/', '?'}, {SDL_SCANCODE_RSHIFT, 0x36, 0, 0},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37, '*', '*'}, {SDL_SCANCODE_LALT, 0x38, 0, 0},
    {SDL_SCANCODE_SPACE, 0x39, ' ', ' '}, {SDL_SCANCODE_CAPSLOCK, 0x3A, 0, 0},
    {SDL_SCANCODE_F1, 0x3B, 0, 0}, {SDL_SCANCODE_F2, 0x3C, 0, 0}, {SDL_SCANCODE_F3, 0x3D, 0, 0},
    {SDL_SCANCODE_F4, 0x3E, 0, 0}, {SDL_SCANCODE_F5, 0x3F, 0, 0}, {SDL_SCANCODE_F6, 0x40, 0, 0},
    {SDL_SCANCODE_F7, 0x41, 0, 0}, {SDL_SCANCODE_F8, 0x42, 0, 0}, {SDL_SCANCODE_F9, 0x43, 0, 0},
    {SDL_SCANCODE_F10, 0x44, 0, 0}, {SDL_SCANCODE_NUMLOCKCLEAR, 0x45, 0, 0},
    {SDL_SCANCODE_SCROLLLOCK, 0x46, 0, 0},
    // The keypad as with Num Lock off: cursor keys, digits with Shift.
    {SDL_SCANCODE_KP_7, 0x47, 0, '7'}, {SDL_SCANCODE_KP_8, 0x48, 0, '8'}, {SDL_SCANCODE_KP_9, 0x49, 0, '9'},
    {SDL_SCANCODE_KP_MINUS, 0x4A, '-', '-'}, {SDL_SCANCODE_KP_4, 0x4B, 0, '4'}, {SDL_SCANCODE_KP_5, 0x4C, 0, '5'},
    {SDL_SCANCODE_KP_6, 0x4D, 0, '6'}, {SDL_SCANCODE_KP_PLUS, 0x4E, '+', '+'}, {SDL_SCANCODE_KP_1, 0x4F, 0, '1'},
    {SDL_SCANCODE_KP_2, 0x50, 0, '2'}, {SDL_SCANCODE_KP_3, 0x51, 0, '3'}, {SDL_SCANCODE_KP_0, 0x52, 0, '0'},
    {SDL_SCANCODE_KP_PERIOD, 0x53, 0, '.'}, {SDL_SCANCODE_NONUSBACKSLASH, 0x56, '\\', '|'},
    {SDL_SCANCODE_F11, 0x57, 0, 0}, {SDL_SCANCODE_F12, 0x58, 0, 0},
    // Keys a PC sends with an 0xE0 prefix, here as the twin key without it.
    {SDL_SCANCODE_KP_ENTER, 0x1C, 13, 13}, {SDL_SCANCODE_RCTRL, 0x1D, 0, 0},
    {SDL_SCANCODE_KP_DIVIDE, 0x35, '/', '/'}, {SDL_SCANCODE_RALT, 0x38, 0, 0},
    {SDL_SCANCODE_HOME, 0x47, 0, 0}, {SDL_SCANCODE_UP, 0x48, 0, 0}, {SDL_SCANCODE_PAGEUP, 0x49, 0, 0},
    {SDL_SCANCODE_LEFT, 0x4B, 0, 0}, {SDL_SCANCODE_RIGHT, 0x4D, 0, 0}, {SDL_SCANCODE_END, 0x4F, 0, 0},
    {SDL_SCANCODE_DOWN, 0x50, 0, 0}, {SDL_SCANCODE_PAGEDOWN, 0x51, 0, 0}, {SDL_SCANCODE_INSERT, 0x52, 0, 0},
    {SDL_SCANCODE_DELETE, 0x53, 0, 0},
};
// clang-format on

}  // namespace

// Modifiers change only the character, never the code, so a release matches its press even when
// Shift was let go in between.
PcKey pc_key(SDL_Scancode scancode, KeyModifiers m) {
    for (const KeyRow& row : key_rows) {
        if (row.sdl != scancode) continue;
        PcKey key{row.scancode, static_cast<uint8_t>(m.shift ? row.shifted : row.plain)};
        bool letter = row.plain >= 'a' && row.plain <= 'z';
        // Caps Lock swaps the two cases for letters alone: with it on, A gives 'A' and Shift+A
        // gives 'a', while 1 still gives '1'.
        if (letter && m.caps_lock) key.ascii = static_cast<uint8_t>(m.shift ? row.plain : row.shifted);
        // Letters become control codes 1 to 26, whatever Shift and Caps Lock chose: Ctrl+C gives
        // 'c' - 'a' + 1 = 3.
        if (m.ctrl && letter) key.ascii = static_cast<uint8_t>(row.plain - 'a' + 1);
        // Comes last so that Alt wins over Ctrl: Alt+A arrives as code 0x1E with character 0.
        if (m.alt) key.ascii = 0;
        return key;
    }
    return {};
}

}  // namespace host::window
