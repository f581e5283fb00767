#include "host/dl07/out_of_memory.h"

#include <SDL.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "host/live_clock.h"

namespace host {

namespace {

std::atomic<bool> ran_out{false};

void* sdl_malloc(size_t size) {
    void* memory = std::malloc(size);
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
    ran_out = true;
    wake_live_clock();
}

void throw_if_out_of_memory() {
    if (ran_out) throw std::bad_alloc();
}

}  // namespace host
