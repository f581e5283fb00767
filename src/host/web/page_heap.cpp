// The page's heap, in place of the C library's general allocator, which
// would be an eighth of the module: blocks of power-of-two sizes, a list
// of freed ones for each size to reuse, more memory from the module's end
// when a size has none. What the page allocates (a run's recording, its
// pictures, the canvas, the sound) comes in the same few sizes run after
// run, so reuse without splitting or merging keeps it bounded.
#include <errno.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

extern "C" unsigned char __heap_base;

namespace {

// What the caller gets keeps the 16-byte alignment of the C library's
// malloc, right after a header with the block's size class and, for a
// wider alignment, how far into its block the header lies.
constexpr size_t header_bytes = 16;
constexpr int smallest_class = 5;  // 32 bytes with the header
constexpr int class_count = 32;
constexpr size_t page_bytes = 65536;

struct FreeBlock {
    FreeBlock* next;
};

struct Header {
    int size_class;
    uint32_t offset;
};

FreeBlock* freed[class_count];
uintptr_t heap_top = 0;

int class_for(size_t bytes) {
    int size_class = smallest_class;
    while (size_class < class_count - 1 && (size_t{1} << size_class) - header_bytes < bytes) ++size_class;
    return (size_t{1} << size_class) - header_bytes < bytes ? -1 : size_class;
}

unsigned char* new_block(int size_class) {
    if (heap_top == 0) heap_top = (reinterpret_cast<uintptr_t>(&__heap_base) + header_bytes - 1) & ~(header_bytes - 1);
    uintptr_t block = heap_top, end = block + (uintptr_t{1} << size_class);
    if (end < block) return nullptr;
    uintptr_t memory_end = __builtin_wasm_memory_size(0) * page_bytes;
    if (end > memory_end) {
        size_t pages = (end - memory_end + page_bytes - 1) / page_bytes;
        if (__builtin_wasm_memory_grow(0, pages) == SIZE_MAX) return nullptr;
    }
    heap_top = end;
    return reinterpret_cast<unsigned char*>(block);
}

Header header_of(void* p) {
    Header header;
    memcpy(&header, static_cast<unsigned char*>(p) - header_bytes, sizeof header);
    return header;
}

void* with_header(unsigned char* block, int size_class, uint32_t offset) {
    Header header{size_class, offset};
    memcpy(block + offset, &header, sizeof header);
    return block + offset + header_bytes;
}

// The room from p to the end of its block.
size_t room_of(void* p) {
    Header header = header_of(p);
    return (size_t{1} << header.size_class) - header.offset - header_bytes;
}

}  // namespace

extern "C" void* malloc(size_t bytes) {
    int size_class = class_for(bytes);
    if (size_class < 0) return nullptr;
    unsigned char* block;
    if (freed[size_class] != nullptr) {
        block = reinterpret_cast<unsigned char*>(freed[size_class]);
        freed[size_class] = freed[size_class]->next;
    } else {
        block = new_block(size_class);
        if (block == nullptr) return nullptr;
    }
    return with_header(block, size_class, 0);
}

extern "C" void free(void* p) {
    if (p == nullptr) return;
    Header header = header_of(p);
    auto* block = reinterpret_cast<FreeBlock*>(static_cast<unsigned char*>(p) - header_bytes - header.offset);
    block->next = freed[header.size_class];
    freed[header.size_class] = block;
}

extern "C" void* calloc(size_t count, size_t size) {
    if (size != 0 && count > SIZE_MAX / size) return nullptr;
    void* p = malloc(count * size);
    if (p != nullptr) memset(p, 0, count * size);
    return p;
}

extern "C" void* realloc(void* p, size_t bytes) {
    if (p == nullptr) return malloc(bytes);
    size_t room = room_of(p);
    if (bytes <= room) return p;
    void* moved = malloc(bytes);
    if (moved == nullptr) return nullptr;
    memcpy(moved, p, room);
    free(p);
    return moved;
}

// The C++ library's operator new for over-aligned types comes with the
// plain one, so it is linked whether or not anything asks for it.
extern "C" int posix_memalign(void** out, size_t alignment, size_t bytes) {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
    if (alignment <= header_bytes) {
        *out = malloc(bytes);
        return *out != nullptr ? 0 : ENOMEM;
    }
    if (bytes > SIZE_MAX - alignment) return ENOMEM;
    int size_class = class_for(bytes + alignment);
    void* plain = size_class < 0 ? nullptr : malloc((size_t{1} << size_class) - header_bytes);
    if (plain == nullptr) return ENOMEM;
    // The same block, its header moved up to where the caller's bytes align.
    auto* block = static_cast<unsigned char*>(plain) - header_bytes;
    uintptr_t start = reinterpret_cast<uintptr_t>(block) + header_bytes;
    uintptr_t aligned = (start + alignment - 1) & ~(uintptr_t{alignment} - 1);
    *out = with_header(block, size_class, static_cast<uint32_t>(aligned - start));
    return 0;
}
