#include "services/service_entry.h"

namespace {
const void* call_site = nullptr;
}

void note_call_site(const void* return_address) { call_site = return_address; }
const void* last_call_site() { return call_site; }
