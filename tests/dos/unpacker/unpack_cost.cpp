// What unpacking DL07.COM costs, for scripts/bench: the instructions the
// stub runs before it hands over (DOSBox's normal core takes about one
// cycle for each, so at cycles=fixed 3000 a million is a third of a second)
// and the memory it writes.
//
//   dl07_unpack_cost <DL07.COM>
#include <cstdio>

#include "dos_machine.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <DL07.COM>\n", argv[0]);
        return 2;
    }
    tests::dos_machine::Outcome run = tests::dos_machine::run_com(tests::dos_machine::read_file(argv[1]));
    if (run.end != tests::dos_machine::Outcome::End::handed_over) {
        std::fprintf(stderr, "dl07_unpack_cost: the stub did not hand over: %s%s\n", run.failure.c_str(),
                     run.output.c_str());
        return 1;
    }
    uint32_t base = uint32_t{tests::dos_machine::program_segment} * 16;
    std::printf("%llu instructions (%.2f s at cycles=fixed 3000), writes %04X to %04X of %s\n",
                static_cast<unsigned long long>(run.instructions), static_cast<double>(run.instructions) / 3000 / 1000,
                run.lowest_write - base, run.highest_write - base,
                run.wrote_outside_segment ? "more than its segment" : "its own 64 KiB segment");
    return 0;
}
