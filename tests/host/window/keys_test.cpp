/*
 * Feeds pc_key SDL keys with modifiers and compares the scancode and character it returns with a
 * table of expected pairs.
 */
#include "host/window/keys.h"

#include <gtest/gtest.h>

namespace {

// The rows pin how modifiers combine: Shift and Caps Lock cancel out on a letter, Ctrl+C gives 3
// ('C' less 64), and Alt+X keeps its scancode but has character 0. Keypad 8 shares 0x48 with the
// up arrow and gives '8' under Shift. A key without a PC counterpart here, the application key,
// gives 0 for both.
TEST(WindowKeys, KeysArriveAsPcScancodesAndCharacters) {
    struct Case {
        SDL_Scancode key;
        bool shift, ctrl, alt, caps;
        uint8_t scancode, ascii;
    } cases[] = {
        {SDL_SCANCODE_ESCAPE, false, false, false, false, 0x01, 27},
        {SDL_SCANCODE_A, false, false, false, false, 0x1E, 'a'},
        {SDL_SCANCODE_A, true, false, false, false, 0x1E, 'A'},
        {SDL_SCANCODE_A, false, false, false, true, 0x1E, 'A'},
        {SDL_SCANCODE_A, true, false, false, true, 0x1E, 'a'},
        {SDL_SCANCODE_C, false, true, false, false, 0x2E, 3},
        {SDL_SCANCODE_X, false, false, true, false, 0x2D, 0},
        {SDL_SCANCODE_1, true, false, false, false, 0x02, '!'},
        {SDL_SCANCODE_SPACE, false, false, false, false, 0x39, ' '},
        {SDL_SCANCODE_RETURN, false, false, false, false, 0x1C, 13},
        {SDL_SCANCODE_SLASH, true, false, false, false, 0x35, '?'},
        {SDL_SCANCODE_F1, false, false, false, false, 0x3B, 0},
        {SDL_SCANCODE_F12, false, false, false, false, 0x58, 0},
        {SDL_SCANCODE_UP, false, false, false, false, 0x48, 0},
        {SDL_SCANCODE_KP_8, false, false, false, false, 0x48, 0},
        {SDL_SCANCODE_KP_8, true, false, false, false, 0x48, '8'},
        {SDL_SCANCODE_LSHIFT, false, false, false, false, 0x2A, 0},
        {SDL_SCANCODE_APPLICATION, false, false, false, false, 0, 0},
    };
    // The SDL scancode in the message tells which key failed; rows for the same key differ in
    // modifiers alone.
    for (const Case& c : cases) {
        host::window::KeyModifiers m;
        m.shift = c.shift;
        m.ctrl = c.ctrl;
        m.alt = c.alt;
        m.caps_lock = c.caps;
        host::window::PcKey key = host::window::pc_key(c.key, m);
        EXPECT_EQ(key.scancode, c.scancode) << "SDL scancode " << int(c.key);
        EXPECT_EQ(key.ascii, c.ascii) << "SDL scancode " << int(c.key);
    }
}

}  // namespace
