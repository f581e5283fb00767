// The frame of the program: start-up, the main sequence, the end of the run.
#pragma once
#include <stdint.h>

struct ModuleRecord {
    uint8_t module_name[8];
};
extern const ModuleRecord module_record;

// 0 while no failure is pending.
extern uint16_t error_number;

[[noreturn]] void intro_main();
void start_services();
[[noreturn]] void end_program();
