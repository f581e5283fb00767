// The run on a stack of its own, as a coroutine of the caller: the program
// halts deep inside its own calls, and a stop (exit, a fault, the time
// limit) leaves those calls behind and goes back to Machine::run.
#include <ucontext.h>

#include <cstdlib>

#include "vpc/machine.h"

namespace vpc {

namespace {

Machine* active_machine = nullptr;

constexpr size_t run_stack_bytes = 512 * 1024;

}  // namespace

struct Machine::Context {
    ucontext_t harness{};
    ucontext_t program{};
    std::vector<char> stack;
    std::function<void()> entry;
    RunResult result;
};

Machine::~Machine() {
    if (active_machine == this) active_machine = nullptr;
    delete context_;
}

Machine& Machine::active() {
    if (active_machine == nullptr) std::abort();  // pc:: called outside Machine::run
    return *active_machine;
}

RunResult Machine::run(const std::function<void()>& entry) {
    delete context_;
    context_ = new Context;
    context_->stack.resize(run_stack_bytes);
    context_->entry = entry;
    getcontext(&context_->program);
    context_->program.uc_stack.ss_sp = context_->stack.data();
    context_->program.uc_stack.ss_size = context_->stack.size();
    context_->program.uc_link = nullptr;
    makecontext(&context_->program, reinterpret_cast<void (*)()>(+[] {
                    Machine& machine = *active_machine;
                    machine.context_->entry();
                    machine.stop(Outcome::returned);
                }),
                0);
    Machine* previous = active_machine;
    active_machine = this;
    swapcontext(&context_->harness, &context_->program);
    active_machine = previous;
    return context_->result;
}

void Machine::stop(Outcome outcome, const std::string& fault) {
    context_->result.outcome = outcome;
    context_->result.fault = fault;
    swapcontext(&context_->program, &context_->harness);
    std::abort();  // a stopped run is never resumed
}

void Machine::exit(uint8_t code) {
    context_->result.exit_code = code;
    stop(Outcome::exited);
}

}  // namespace vpc
