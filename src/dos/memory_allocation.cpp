// Memory from DOS (function 48h) that the program can reach with a near
// pointer: a block that starts above the program's segment and ends within
// its 64 KiB.
#include "dos/real_mode.h"
#include "pc/dos.h"

using namespace real_mode;

namespace {

constexpr uint32_t segment_bytes = 0x10000;
// A hole below the program (a freed environment, say) can come first; it is
// kept while the next block is asked for, so that DOS does not hand it out
// again, and freed once the search is over.
constexpr int attempts = 4;

bool allocate_paragraphs(uint16_t paragraphs, uint16_t& segment) {
    Registers r{0x4800, paragraphs, 0, 0};
    if (dos_call(r)) return false;
    segment = r.ax;
    return true;
}

void free_block(uint16_t segment) {
    asm volatile("pushw %%es\n\tmov %1, %%es\n\tint $0x21\n\tpopw %%es" : : "a"(uint16_t{0x4900}), "r"(segment)
                 : "cc", "memory");
}

uint16_t data_segment() {
    uint16_t ds;
    asm("mov %%ds, %0" : "=r"(ds));
    return ds;
}

}  // namespace

namespace pc::dos {

void* allocate(uint16_t bytes) {
    auto paragraphs = static_cast<uint16_t>((uint32_t{bytes} + 15) / 16);
    uint16_t own = data_segment();
    uint16_t out_of_reach[attempts];
    int held = 0;
    void* block = nullptr;
    while (held < attempts) {
        uint16_t segment;
        if (!allocate_paragraphs(paragraphs, segment)) break;
        uint32_t offset = (uint32_t{segment} - own) * 16;
        if (segment > own && offset + uint32_t{paragraphs} * 16 <= segment_bytes) {
            block = reinterpret_cast<void*>(static_cast<uintptr_t>(offset));
            break;
        }
        out_of_reach[held++] = segment;
    }
    while (held > 0) free_block(out_of_reach[--held]);
    return block;
}

}  // namespace pc::dos
