// What the start-up code runs once the machine is set up.
#include "app/program_run.h"

extern "C" [[noreturn]] void dos_program_main() { intro_main(); }
