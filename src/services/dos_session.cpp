/*
 * Forwards version, exit and floating-point reset requests to the DOS and processor layers.
 */
#include "services/dos_session.h"

#include "pc/cpu.h"
#include "pc/dos.h"

DosVersion dos_version() { return pc::dos::version(); }

void return_to_dos(uint8_t exit_code) { pc::dos::exit(exit_code); }

void drop_service_temporaries() { pc::cpu::reset_floating_point(); }
