// A bare 386 in real mode (the unicorn emulator) with just enough DOS for a
// .COM program's first steps: it loads the file at PSP:0100h with a given
// amount of memory, answers int 21h functions 09h and 4Ch and int 20h, and
// stops when the program exits or when control comes back to 0100h, where
// an unpacker hands over to the image it has unpacked. It counts the
// instructions run and where memory was written.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tests::dos_machine {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t program_segment = 0x1000;  // the PSP
constexpr uint16_t memory_top = 0x9FC0;       // 639 KB, as a PC with VGA has

struct Outcome {
    enum class End { handed_over, exited, failed };
    End end = End::failed;
    std::string failure;  // what went wrong, when it failed
    int exit_code = -1;
    std::string output;  // what int 21h function 09h wrote
    uint64_t instructions = 0;
    // The lowest and highest linear address written, and whether any write
    // fell outside the program's 64 KiB.
    uint32_t lowest_write = 0xFFFFFFFF;
    uint32_t highest_write = 0;
    bool wrote_outside_segment = false;
    // At the hand-over.
    uint16_t cs = 0, ds = 0, es = 0, ss = 0, sp = 0;
    Bytes segment;  // the program's 64 KiB as the run left them
};

// `paragraphs_free`: the size of the block DOS gave the program, from the PSP on.
Outcome run_com(const Bytes& com, uint32_t paragraphs_free = memory_top - program_segment,
                uint64_t instruction_limit = 200'000'000);

Bytes read_file(const std::string& path);

}  // namespace tests::dos_machine
