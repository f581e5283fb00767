/*
 * Keeps only the latest noted return address, resolving it to a segment and offset when asked.
 */
#include "services/service_entry.h"

#include "pc/cpu.h"

namespace {
const void* call_site = nullptr;
}

void note_call_site(const void* return_address) { call_site = return_address; }

CodeLocation last_call_site_location() { return pc::cpu::code_location(call_site); }
