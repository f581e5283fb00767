// The notes of a PC-speaker recording: the speaker is a square wave, so a
// note is a run of level changes close together and a pause is a stretch
// without any, whatever level the speaker rests at (emulators differ: the
// middle, the bottom, or anywhere).
#pragma once
#include <vector>

namespace tests::dos_check {

struct HeardNote {
    double start_ms, end_ms;  // the first and last level change
    double tone_hz;
};

// `samples` at `rate` per second, any scale.
std::vector<HeardNote> notes_in(const std::vector<double>& samples, int rate);

}  // namespace tests::dos_check
