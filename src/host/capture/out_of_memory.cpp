/*
 * Keeps the living undo steps in a doubly linked list threaded through the objects themselves, so
 * that registering one allocates nothing and one may leave from any position. A failed operator
 * new walks the list, then leaves by _exit, which runs no destructors.
 */
#include "host/capture/out_of_memory.h"

#include <unistd.h>

#include <new>

#include "host/capture/exit_codes.h"

namespace host::capture {

namespace {

UndoOnOutOfMemory* newest = nullptr;

}  // namespace

UndoOnOutOfMemory::UndoOnOutOfMemory() : older_(newest) {
    if (older_ != nullptr) older_->newer_ = this;
    newest = this;
}

UndoOnOutOfMemory::~UndoOnOutOfMemory() {
    if (newer_ != nullptr) newer_->older_ = older_;
    if (older_ != nullptr) older_->newer_ = newer_;
    if (newest == this) newest = older_;
}

void out_of_memory() noexcept {
    for (UndoOnOutOfMemory* undo = newest; undo != nullptr; undo = undo->older_) undo->undo_now();
    static const char line[] = "dl07-capture: out of memory\n";
    ssize_t ignored = ::write(STDERR_FILENO, line, sizeof line - 1);
    (void)ignored;
    ::_exit(exit_failed);
}

void end_capture_when_memory_runs_out() {
    std::set_new_handler([] { out_of_memory(); });
}

}  // namespace host::capture
