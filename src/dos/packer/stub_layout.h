// Where the stub (unpacker.S) keeps things in the program's 64 KiB segment
// while it unpacks; the same numbers stand there.
//
//   100h ...             the unpacked image, written from the start on
//   100h + moved_by ...  the stub and the stream, moved there from 100h with
//                        whatever follows them up to slots_at
//   slots_at ...         the slots' table, the coder's state (range, code),
//                        then room for the stack
#pragma once
#include <cstdint>

#include "stream_format.h"

namespace dos::packer {

constexpr uint32_t moved_by = 0x7000;
constexpr uint32_t slots_at = 0x9800;
constexpr uint32_t slots_end = slots_at + 2 * slot_count;
constexpr uint32_t coder_state_bytes = 8;
constexpr uint32_t stack_room = 0x100;
static_assert(slots_end + coder_state_bytes + stack_room <= 0x10000,
              "the slots and the stub's stack must fit the segment");

// The packer writes where the image ends, and where its data begins, into
// the stub's last two words, counted back from its end.
constexpr uint32_t image_end_word = 4;
constexpr uint32_t data_start_word = 2;

}  // namespace dos::packer
