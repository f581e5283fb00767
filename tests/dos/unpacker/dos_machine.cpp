/*
 * Runs a COM image in a 16-bit Unicorn machine until it comes back to its entry point, exits
 * through an interrupt or fails. run_com lays out memory and registers and installs three hooks,
 * which share one State through their data pointer. The hooks record progress in its Outcome and
 * stop the emulation; run_com then settles the failure text and copies out the final registers and
 * the 64 KB segment before it closes the engine.
 */
#include "dos_machine.h"

#include <unicorn/unicorn.h>

#include <fstream>
#include <iterator>

namespace tests::dos_machine {

namespace {

constexpr uint32_t psp_linear = uint32_t{program_segment} * 16;
constexpr uint32_t entry_linear = psp_linear + 0x100;

// Lives on run_com's stack and is handed to the hooks by address, so it must outlast the
// emulation.
struct State {
    Outcome run;
    bool started = false;
    uint64_t limit = 0;
};

uint16_t reg16(uc_engine* uc, int reg) {
    uint16_t value = 0;
    uc_reg_read(uc, reg, &value);
    return value;
}

void stop_failed(uc_engine* uc, State& state, const std::string& why) {
    state.run.end = Outcome::End::failed;
    state.run.failure = why;
    uc_emu_stop(uc);
}

void on_code(uc_engine* uc, uint64_t address, uint32_t, void* data) {
    auto& state = *static_cast<State*>(data);
    // The first instruction also sits at the entry address, so `started` tells that first pass
    // from a later return. The hook runs before the instruction does, so the registers are those
    // the program hands over.
    if (address == entry_linear && state.started) {
        state.run.end = Outcome::End::handed_over;
        uc_emu_stop(uc);
        return;
    }
    state.started = true;
    // The count goes up before the test: with a limit of 3, the fourth instruction ends the run
    // and the count reads 4.
    if (++state.run.instructions > state.limit) stop_failed(uc, state, "the instruction limit was reached");
}

void on_write(uc_engine*, uc_mem_type, uint64_t address, int size, int64_t, void* data) {
    auto& run = static_cast<State*>(data)->run;
    auto first = static_cast<uint32_t>(address);
    // The last byte is inclusive: a 2-byte write at 0x20100 touches 0x20100 and 0x20101. Without
    // the -1, a write ending exactly at the segment's end would count as outside.
    uint32_t last = first + static_cast<uint32_t>(size) - 1;
    if (first < run.lowest_write) run.lowest_write = first;
    if (last > run.highest_write) run.highest_write = last;
    if (first < psp_linear || last >= psp_linear + 0x10000) run.wrote_outside_segment = true;
}

void on_interrupt(uc_engine* uc, uint32_t number, void* data) {
    auto& state = *static_cast<State*>(data);
    uint16_t ax = reg16(uc, UC_X86_REG_AX);
    if (number == 0x20) {
        state.run.end = Outcome::End::exited;
        state.run.exit_code = 0;
        uc_emu_stop(uc);
    } else if (number == 0x21 && ax >> 8 == 0x09) {
        // Real-mode addressing: DS 0x1000 with DX 0x0120 gives linear 0x10120. The loop's bound
        // ends the search when no terminator turns up.
        uint32_t at = uint32_t{reg16(uc, UC_X86_REG_DS)} * 16 + reg16(uc, UC_X86_REG_DX);
        for (int n = 0; n < 4096; ++n, ++at) {
            char c = 0;
            uc_mem_read(uc, at, &c, 1);
            if (c == '$') return;
            state.run.output += c;
        }
        stop_failed(uc, state, "a string for function 09h without its $");
    } else if (number == 0x21 && ax >> 8 == 0x4C) {
        state.run.end = Outcome::End::exited;
        state.run.exit_code = ax & 0xFF;
        uc_emu_stop(uc);
    } else {
        stop_failed(uc, state, "int " + std::to_string(number) + " with AX " + std::to_string(ax));
    }
}

}  // namespace

Outcome run_com(const Bytes& com, uint32_t paragraphs_free, uint64_t instruction_limit) {
    State state;
    state.limit = instruction_limit;
    uc_engine* uc = nullptr;
    if (uc_open(UC_ARCH_X86, UC_MODE_16, &uc) != UC_ERR_OK) {
        state.run.failure = "the emulator did not start";
        return state.run;
    }
    // This is 1 MB plus 64 KB, enough for the highest real-mode address, FFFF:FFFF, which is
    // linear 0x10FFEF.
    uc_mem_map(uc, 0, 0x110000, UC_PROT_ALL);
    // The PSP: int 20h at 0, the segment past the program's block at 2.
    uint16_t top = static_cast<uint16_t>(program_segment + paragraphs_free);
    uint8_t psp[4] = {0xCD, 0x20, static_cast<uint8_t>(top), static_cast<uint8_t>(top >> 8)};
    uc_mem_write(uc, psp_linear, psp, sizeof psp);
    uc_mem_write(uc, entry_linear, com.data(), com.size());
    uint16_t segment = program_segment;
    for (int reg : {UC_X86_REG_CS, UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_SS}) uc_reg_write(uc, reg, &segment);
    // DOS puts the stack at the top of the segment, or of the block when it is smaller.
    uint16_t sp = paragraphs_free >= 0x1000 ? 0xFFFE : static_cast<uint16_t>(paragraphs_free * 16 - 2);
    // 0x1000 paragraphs make a full 64 KB. A smaller block of 0x800 paragraphs gives 0x800 * 16 -
    // 2 = 0x7FFE, the last word inside it.
    uc_reg_write(uc, UC_X86_REG_SP, &sp);

    uc_hook code_hook, write_hook, interrupt_hook;
    // A begin address above the end address (1, 0) makes Unicorn apply the hook to the whole
    // address space.
    uc_hook_add(uc, &code_hook, UC_HOOK_CODE, reinterpret_cast<void*>(on_code), &state, 1, 0);
    uc_hook_add(uc, &write_hook, UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(on_write), &state, 1, 0);
    uc_hook_add(uc, &interrupt_hook, UC_HOOK_INTR, reinterpret_cast<void*>(on_interrupt), &state, 1, 0);
    // The start is given as a linear address with CS set; nothing lies at the end address.
    uc_err error = uc_emu_start(uc, entry_linear, 0x10FFFF, 0, 0);
    // A reason already recorded by a hook is kept, as it says more than the engine's own error. An
    // engine error does replace an exit or a handover.
    if (error != UC_ERR_OK && state.run.end != Outcome::End::failed) {
        state.run.end = Outcome::End::failed;
        state.run.failure = std::string("the emulator stopped: ") + uc_strerror(error);
    } else if (error == UC_ERR_OK && state.run.end == Outcome::End::failed && state.run.failure.empty()) {
        // The engine stopped without an error and no hook gave a reason, so execution was not
        // ended by one of the hooks.
        state.run.failure = "the program ran off";
    }
    // Registers and memory have to be read before uc_close, which frees the engine that holds
    // them.
    state.run.cs = reg16(uc, UC_X86_REG_CS);
    state.run.ds = reg16(uc, UC_X86_REG_DS);
    state.run.es = reg16(uc, UC_X86_REG_ES);
    state.run.ss = reg16(uc, UC_X86_REG_SS);
    state.run.sp = reg16(uc, UC_X86_REG_SP);
    state.run.segment.resize(0x10000);
    uc_mem_read(uc, psp_linear, state.run.segment.data(), state.run.segment.size());
    uc_close(uc);
    return state.run;
}

// A file that cannot be opened gives empty Bytes, the same as an empty file.
Bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

}  // namespace tests::dos_machine
