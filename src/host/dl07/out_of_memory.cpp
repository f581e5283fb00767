/*
 * Allocation failures that cannot throw where they happen set one shared flag and wake the run;
 * throw_if_out_of_memory then turns the flag into std::bad_alloc on the thread that calls it.
 */
#include "host/dl07/out_of_memory.h"

#include <SDL.h>
#include <sys/mman.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "host/live_clock.h"

namespace host::dl07 {

namespace {

// Never cleared: once set, every later check throws.
std::atomic<bool> ran_out{false};

void* sdl_malloc(size_t size) {
    void* memory = std::malloc(size);
    // malloc may answer null for zero bytes, which is no failure.
    if (memory == nullptr && size != 0) note_out_of_memory();
    return memory;
}

void* sdl_calloc(size_t count, size_t size) {
    void* memory = std::calloc(count, size);
    if (memory == nullptr && count != 0 && size != 0) note_out_of_memory();
    return memory;
}

void* sdl_realloc(void* memory, size_t size) {
    void* moved = std::realloc(memory, size);
    if (moved == nullptr && size != 0) note_out_of_memory();
    return moved;
}

void sdl_free(void* memory) { std::free(memory); }

}  // namespace

void watch_sdl_allocations() { SDL_SetMemoryFunctions(sdl_malloc, sdl_calloc, sdl_realloc, sdl_free); }

void note_out_of_memory() {
    // Set before the wake, so that the woken run finds it.
    ran_out = true;
    wake_live_clock();
}

void throw_if_out_of_memory() {
    if (ran_out) throw std::bad_alloc();
}

void require_memory_to_spare(size_t bytes) {
    // Address space is what a limit on memory counts, and what a mapping takes.
    void* spare = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (spare == MAP_FAILED) throw std::bad_alloc();
    // Only a probe: nothing stays reserved for the caller afterwards.
    munmap(spare, bytes);
}

}  // namespace host::dl07
