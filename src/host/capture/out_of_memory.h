// Under a memory limit any allocation may fail, on the run's own stack too,
// where no exception can travel (it is a coroutine's, entered by
// swapcontext). So a failed allocation ends the capture where it happens:
// each part that holds something to give back (files under temporary names,
// the folder's lock, encoders, a progress bar on the terminal) registers an
// undo step that allocates nothing; on the first failed allocation they run,
// newest first, one line is said, and the capture exits 1.
#pragma once

namespace host::capture {

// For a library that reports a failed allocation itself (zlib).
[[noreturn]] void out_of_memory() noexcept;

class UndoOnOutOfMemory {
public:
    UndoOnOutOfMemory(const UndoOnOutOfMemory&) = delete;
    UndoOnOutOfMemory& operator=(const UndoOnOutOfMemory&) = delete;
    // Must not allocate, and must leave the object fit to be run again.
    virtual void undo_now() noexcept = 0;

protected:
    UndoOnOutOfMemory();
    ~UndoOnOutOfMemory();

private:
    friend void out_of_memory() noexcept;
    UndoOnOutOfMemory* newer_ = nullptr;
    UndoOnOutOfMemory* older_ = nullptr;
};

// Makes every failed operator new end the capture as above.
void end_capture_when_memory_runs_out();

}  // namespace host::capture
