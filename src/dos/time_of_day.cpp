// The DOS clock (function 2Ch). Its own file, so that a test program can
// link a fixed clock in its place.
#include "dos/real_mode.h"
#include "pc/dos.h"

namespace pc::dos {

TimeOfDay time_of_day() {
    ::dos::real_mode::Registers r{0x2C00, 0, 0, 0};
    ::dos::real_mode::dos_call(r);
    return {static_cast<uint8_t>(r.cx >> 8), static_cast<uint8_t>(r.cx), static_cast<uint8_t>(r.dx >> 8),
            static_cast<uint8_t>(r.dx)};
}

}  // namespace pc::dos
