// The theme tune: four eight-note phrases over A minor, C, G and F, each the same
// arpeggio figure: a leap to the fifth, down through the third to the root, then
// back up the chord and home. The G phrase reaches for the top G and stops on its
// fifth, so the line stays open into the F phrase instead of coming to rest.
// The octave change after the first phrase's last note sits before its rest, so
// the C phrase carries no octave command at all.
#include "intro/intro.h"

const uint8_t theme_tune_bytes[] =
    "t230l7"
    "o3ap24o4ep24cp24o3ap24ap24o4cp24ep24o3ao4p24"  // A minor
    "cp24gp24ep24cp24cp24ep24gp24cp24"              // C major
    "o3gp24o4dp24o3bp24gp24gp24bp24o4gp24dp24"      // G major
    "o3fp24o4cp24o3ap24fp24fp24ap24o4cp24o3fp24";   // F major

// The literal's closing NUL is no part of the tune.
const Text theme_tune = {theme_tune_bytes, sizeof theme_tune_bytes - 1};
