#include "services/clock.h"

#include "pc/dos.h"

ClockReading read_clock() {
    pc::dos::TimeOfDay t = pc::dos::time_of_day();
    return {t.hours, t.minutes, t.seconds, t.hundredths};
}
