// Every operation the program calls notes where it was called from, so that a
// failure found deep inside a service is reported at the program's call site.
#pragma once
#include <stdint.h>

#include "pc/cpu.h"

void note_call_site(const void* return_address);

using CodeLocation = pc::cpu::CodeLocation;
// Where the program last called into a service, as segment and offset.
CodeLocation last_call_site_location();

// A service entry point is never inlined, so that its return address lies in
// the caller's code.
#define SERVICE_ENTRY __attribute__((noinline))
#define NOTE_CALL_SITE() note_call_site(__builtin_return_address(0))
