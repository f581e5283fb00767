// What the PC layer itself hands back when the program exits, whatever path
// it took: no vector of the program's may stay in the table once DOS frees
// its memory.
#pragma once

namespace give_back {
// The timer: its normal rate, the system's handler, the speaker silent.
void timer();
void keyboard();
}  // namespace give_back
