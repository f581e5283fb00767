// The system clock as the BIOS counts it. Its own file, so that a test
// program can link its own in its place.
#include "dos/real_mode.h"
#include "pc/timer.h"

namespace pc::timer {

// A doubleword at 0040:006Ch; one 32-bit read cannot be torn by the tick
// that updates it.
uint32_t system_ticks() { return ::dos::real_mode::peek32(0x0040, 0x006C); }

}  // namespace pc::timer
