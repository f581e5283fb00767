// The run on a stack of its own, as a coroutine of the caller: the program
// halts deep inside its own calls, and a stop (exit, a fault, the time
// limit) leaves those calls behind and goes back to Machine::run.
#include <ucontext.h>

#include <cstdlib>

#include "vpc/machine.h"

namespace vpc {

namespace {

constexpr size_t run_stack_bytes = 512 * 1024;

struct CoroutineStack : Machine::RunStack {
    ucontext_t harness{};
    ucontext_t program{};
    std::vector<char> stack = std::vector<char>(run_stack_bytes);
};

}  // namespace

void Machine::enter_program() {
    auto* coroutine = new CoroutineStack;
    run_stack_.reset(coroutine);
    getcontext(&coroutine->program);
    coroutine->program.uc_stack.ss_sp = coroutine->stack.data();
    coroutine->program.uc_stack.ss_size = coroutine->stack.size();
    coroutine->program.uc_link = nullptr;
    makecontext(&coroutine->program, reinterpret_cast<void (*)()>(+[] { Machine::active().run_entry(); }), 0);
    swapcontext(&coroutine->harness, &coroutine->program);
}

void Machine::leave_program() {
    auto* coroutine = static_cast<CoroutineStack*>(run_stack_.get());
    swapcontext(&coroutine->program, &coroutine->harness);
    std::abort();  // a stopped run is never resumed
}

}  // namespace vpc
