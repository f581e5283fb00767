// The run on WebAssembly, which cannot switch stacks: the program runs on
// the caller's own stack and goes on to its end there. A stop (exit, a
// fault, the time limit) leaves the program's calls behind at once through
// the page, which calls the program for the machine and catches the stop
// as a thrown value, so Machine::run returns as it does with a coroutine.
//
// Such a run cannot pause half-way for the wall clock, and needs not: the
// page lets the virtual PC run free to its end (well under a millisecond)
// and plays the recording. Emscripten's fibers could pause it, but they
// rewrite every function that may be on the stack at a halt, which makes
// the module about half as big again and each halt slower.

#include "vpc/machine.h"

namespace vpc {

namespace {

void (*run_program)() = nullptr;

}  // namespace

extern "C" {
// The page's side: calls vpc_run_program and returns when it returns or
// when the program stops, with the stack pointer as it was.
__attribute__((import_module("vpc"), import_name("call_program"))) void page_call_program();
// Throws the value that call_program catches.
[[noreturn]] __attribute__((import_module("vpc"), import_name("leave_program"))) void page_leave_program();

__attribute__((export_name("vpc_run_program"))) void vpc_run_program() { run_program(); }
}

void Machine::enter_program() {
    run_program = [] { Machine::active().run_entry(); };
    page_call_program();
}

void Machine::leave_program() { page_leave_program(); }

}  // namespace vpc
