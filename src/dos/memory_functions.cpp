// GCC may turn copies and clears of aggregates into calls of these even in
// freestanding code; there is no C library to provide them. Written with
// string instructions, so that the compiler cannot turn them back into calls
// of themselves.
#include <stddef.h>
#include <stdint.h>

extern "C" {

void* memcpy(void* dst, const void* src, size_t count) {
    void* d = dst;
    asm volatile("rep movsb" : "+D"(d), "+S"(src), "+c"(count) : : "memory");
    return dst;
}

void* memmove(void* dst, const void* src, size_t count) {
    if (dst <= src) return memcpy(dst, src, count);
    void* d = static_cast<uint8_t*>(dst) + count - 1;
    const void* s = static_cast<const uint8_t*>(src) + count - 1;
    asm volatile("std\n\trep movsb\n\tcld" : "+D"(d), "+S"(s), "+c"(count) : : "memory");
    return dst;
}

void* memset(void* dst, int value, size_t count) {
    void* d = dst;
    asm volatile("rep stosb" : "+D"(d), "+c"(count) : "a"(value) : "memory");
    return dst;
}

int memcmp(const void* a, const void* b, size_t count) {
    auto pa = static_cast<const uint8_t*>(a);
    auto pb = static_cast<const uint8_t*>(b);
    for (size_t i = 0; i < count; ++i)
        if (pa[i] != pb[i]) return pa[i] < pb[i] ? -1 : 1;
    return 0;
}
}
