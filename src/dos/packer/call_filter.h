// The call filter: the target of every 32-bit near call (66 E8 rel32) is
// written as an address, not a distance, so that calls of one routine read
// alike wherever they stand. The stub undoes it (unpacker.S) by the same scan.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace dos::packer {

// Where DOS loads a .COM program, and so where the image runs.
constexpr uint32_t load_offset = 0x100;

// Scanning goes on after the four operand bytes, so that the stub, scanning
// the filtered bytes, finds exactly the same calls.
inline void filter_calls(std::vector<uint8_t>& image, bool to_addresses) {
    for (size_t i = 0; i + 6 <= image.size();) {
        if (image[i] != 0x66 || image[i + 1] != 0xE8) {
            ++i;
            continue;
        }
        uint32_t operand = 0;
        for (int k = 0; k < 4; ++k) operand |= static_cast<uint32_t>(image[i + 2 + k]) << (8 * k);
        uint32_t next = load_offset + static_cast<uint32_t>(i) + 6;
        operand = to_addresses ? operand + next : operand - next;
        for (int k = 0; k < 4; ++k) image[i + 2 + k] = static_cast<uint8_t>(operand >> (8 * k));
        i += 6;
    }
}

}  // namespace dos::packer
