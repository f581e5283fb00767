// The program's session with DOS: which DOS it runs on, and the way back.
#pragma once
#include <stdint.h>

struct DosVersion {
    uint8_t major;
    uint8_t minor;
};
DosVersion dos_version();

[[noreturn]] void return_to_dos(uint8_t exit_code);

// Forgets any half-done work of the services (the floating-point state) after a failure.
void drop_service_temporaries();
