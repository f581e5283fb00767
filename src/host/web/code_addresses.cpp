// The start of the image that failure locations count from (the linker's
// symbol on Linux).
#include "host/web/code_addresses.h"

extern "C" const char __executable_start[1] = {0};
