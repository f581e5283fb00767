// The C library's memory copies for the page, each the one instruction
// WebAssembly's bulk memory operations give (the library's loops cost the
// module 3 KB and copy a byte or a word at a time); the compiler emits the
// same instructions inline, these serve the C++ library's own calls.
#include <stddef.h>

extern "C" void* memcpy(void* to, const void* from, size_t count) {
    __builtin_memcpy(to, from, count);
    return to;
}

extern "C" void* memmove(void* to, const void* from, size_t count) {
    __builtin_memmove(to, from, count);
    return to;
}

extern "C" void* memset(void* to, int byte, size_t count) {
    __builtin_memset(to, byte, count);
    return to;
}
