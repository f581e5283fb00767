// The program's session with DOS: which DOS it runs on, and the way back.
#pragma once
#include <stdint.h>

#include "pc/dos.h"

using DosVersion = pc::dos::Version;
DosVersion dos_version();

[[noreturn]] void return_to_dos(uint8_t exit_code);

// Forgets any half-done work of the services (the floating-point state) after a failure.
void drop_service_temporaries();
