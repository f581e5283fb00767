// Running out of memory ends dl07 the same way wherever it happens: in its
// own code (std::bad_alloc), in SDL, whose allocations return null instead,
// or on the sound device's thread, where nothing can be thrown. The throw
// reaches main, which has given back the terminal and the sound device by
// the time it says so in one line.
#pragma once
#include <stddef.h>

namespace host::dl07 {

// Hands SDL allocation functions that note a failure. To be called before
// any other SDL call, since SDL frees with the functions it has then.
void watch_sdl_allocations();
// Memory ran out where nothing can be thrown: the run is woken to end.
void note_out_of_memory();
// Throws std::bad_alloc if memory ran out anywhere so far.
void throw_if_out_of_memory();
// Throws std::bad_alloc unless this much more memory could be had: for code
// that does not survive an allocation that fails.
void require_memory_to_spare(size_t bytes);

}  // namespace host::dl07
