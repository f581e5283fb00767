// The theme tune: four eight-note phrases over A minor, C, G and F, each the same
// arpeggio figure: a leap to the fifth, down through the third to the root, then
// back up the chord and home. The G phrase reaches for the top G and stops on its
// fifth, so the line stays open into the F phrase instead of coming to rest.
// The octave change after the first phrase's last note sits before its rest, so
// the C phrase carries no octave command at all.
#include "intro/intro.h"

const uint8_t theme_tune_bytes[164] = {
    't', '2', '3', '0', 'l', '7',
    // A minor: o3ap24 o4ep24 cp24 o3ap24 ap24 o4cp24 ep24 o3ao4p24
    'o', '3', 'a', 'p', '2', '4', 'o', '4', 'e', 'p', '2', '4', 'c', 'p', '2', '4', 'o', '3', 'a', 'p', '2', '4',
    'a', 'p', '2', '4', 'o', '4', 'c', 'p', '2', '4', 'e', 'p', '2', '4', 'o', '3', 'a', 'o', '4', 'p', '2', '4',
    // C major: cp24 gp24 ep24 cp24 cp24 ep24 gp24 cp24
    'c', 'p', '2', '4', 'g', 'p', '2', '4', 'e', 'p', '2', '4', 'c', 'p', '2', '4',
    'c', 'p', '2', '4', 'e', 'p', '2', '4', 'g', 'p', '2', '4', 'c', 'p', '2', '4',
    // G major: o3gp24 o4dp24 o3bp24 gp24 gp24 bp24 o4gp24 dp24
    'o', '3', 'g', 'p', '2', '4', 'o', '4', 'd', 'p', '2', '4', 'o', '3', 'b', 'p', '2', '4', 'g', 'p', '2', '4',
    'g', 'p', '2', '4', 'b', 'p', '2', '4', 'o', '4', 'g', 'p', '2', '4', 'd', 'p', '2', '4',
    // F major: o3fp24 o4cp24 o3ap24 fp24 fp24 ap24 o4cp24 o3fp24
    'o', '3', 'f', 'p', '2', '4', 'o', '4', 'c', 'p', '2', '4', 'o', '3', 'a', 'p', '2', '4', 'f', 'p', '2', '4',
    'f', 'p', '2', '4', 'a', 'p', '2', '4', 'o', '4', 'c', 'p', '2', '4', 'o', '3', 'f', 'p', '2', '4',
};

const Text theme_tune = {theme_tune_bytes, 164};
