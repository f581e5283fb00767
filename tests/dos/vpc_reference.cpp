// Compares what a DOS test program dumped in DOSBox with what the virtual
// PC shows at the same moment of the same run.
//
//   dl07_vpc_reference title hh mm ss cc <TITLE.COM dump>
//   dl07_vpc_reference credits <CREDITS.COM dump>
//
// Exit code 0 when they agree; otherwise the differences, and 1.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "intro/intro.h"
#include "support/program_harness.h"
#include "vpc/machine.h"

namespace {

using Bytes = std::vector<uint8_t>;
// Each of the 2000 cells takes two bytes, the character and then its attribute, 4000 in all.
constexpr size_t text_bytes = 80 * 25 * 2;
constexpr size_t framebuffer_bytes = 320 * 200;
// Red, green and blue for each of 256 entries, 768 bytes, which follow the pixels in the credits
// dump.
constexpr size_t dac_bytes = 256 * 3;
// Limits the lines printed for each kind of difference; the counting goes on past it.
constexpr int differences_shown = 12;

// Accepts a dump only at its exact size, so the comparisons can index it without checks of their
// own. A file that cannot be opened reads as 0 bytes and is refused the same way.
bool read_dump(const char* path, size_t size, Bytes& out) {
    std::ifstream in(path, std::ios::binary);
    out.assign(std::istreambuf_iterator<char>(in), {});
    if (out.size() == size) return true;
    std::fprintf(stderr, "%s: %zu bytes, expected %zu\n", path, out.size(), size);
    return false;
}

// A run that ended in any other way leaves a screen not worth comparing, so both comparisons stop
// here with its fault on stderr.
bool ran_to_its_end(const vpc::RunResult& result) {
    if (result.outcome == vpc::Outcome::returned) return true;
    std::fprintf(stderr, "the virtual PC's run did not return normally: %s\n", result.fault.c_str());
    return false;
}

// The virtual PC's clock is set before the machine is built, to the time given on the command
// line.
int compare_title(const pc::dos::TimeOfDay& clock, const Bytes& dos) {
    vpc::Setup setup;
    setup.time_of_day = clock;
    vpc::Machine machine(setup);
    if (!ran_to_its_end(tests::harness::run_after_start(machine, [] { title_screen(); }))) return 1;
    int differences = 0;
    for (int cell = 0; cell < 80 * 25; ++cell) {
        uint16_t expected = machine.text_memory()[cell];
        // Puts the two bytes together low byte first: 41 1F becomes 1F41h, printed as 41 in 1F.
        // Cell 85 is reported as row 2, column 6.
        uint16_t got = static_cast<uint16_t>(dos[cell * 2] | dos[cell * 2 + 1] << 8);
        if (got == expected) continue;
        // The increment happens for every differing cell, printed or not, so the total below is
        // complete.
        if (differences++ < differences_shown)
            std::printf("row %d column %d: DOS %02X in %02X, virtual PC %02X in %02X\n", cell / 80 + 1, cell % 80 + 1,
                        got & 0xFF, got >> 8, expected & 0xFF, expected >> 8);
    }
    if (differences != 0) std::printf("%d of 2000 cells differ\n", differences);
    return differences == 0 ? 0 : 1;
}

// The virtual PC's screen as a monitor sees it once the fade-in is done and
// the hold has begun.
class HoldCamera : public vpc::Observer {
public:
    void retrace(vpc::Machine& m) override {
        // Takes the first retrace at which exactly 64 DAC writes have been made. A retrace that
        // sees more is passed over, so a run that skips the count leaves taken_ false.
        if (taken_ || m.dac_writes().size() != fade_in_steps) return;
        framebuffer_ = m.framebuffer();
        // Flattens the palette into triples in the order of the dump, so that entry n starts at n
        // * 3 in both.
        for (int i = 0; i < 256; ++i) {
            vpc::Rgb c = m.dac(i);
            dac_.insert(dac_.end(), {c.red, c.green, c.blue});
        }
        taken_ = true;
    }
    bool taken_ = false;
    Bytes framebuffer_, dac_;

private:
    static constexpr size_t fade_in_steps = 64;
};

int compare_credits(const Bytes& dos) {
    vpc::Machine machine;
    HoldCamera camera;
    // The machine gets only a pointer, so the camera has to live through the whole run.
    machine.set_observer(&camera);
    machine.set_free_running(true);
    if (!ran_to_its_end(tests::harness::run_after_start(machine, [] { show_credits(); }))) return 1;
    // Without a snapshot the camera's vectors are empty, and the loops below would read past their
    // ends.
    if (!camera.taken_) {
        std::printf("the virtual PC never reached the hold\n");
        return 1;
    }
    int differences = 0;
    for (size_t i = 0; i < framebuffer_bytes; ++i) {
        // Pixels are stored row by row: index 645 is x 5, y 2.
        if (dos[i] == camera.framebuffer_[i]) continue;
        if (differences++ < differences_shown)
            std::printf("pixel x %zu y %zu: DOS colour %u, virtual PC colour %u\n", i % 320, i / 320, dos[i],
                        camera.framebuffer_[i]);
    }
    if (differences != 0) std::printf("%d of 64000 pixels differ\n", differences);
    int dac_differences = 0;
    for (int entry = 0; entry < 256; ++entry) {
        // The DAC follows the 64000 pixels: entry 10 starts at byte 64030.
        const uint8_t* got = &dos[framebuffer_bytes + entry * 3];
        const uint8_t* expected = &camera.dac_[entry * 3];
        // Compares the whole triple, so an entry counts once however many of its colours differ.
        if (got[0] == expected[0] && got[1] == expected[1] && got[2] == expected[2]) continue;
        if (dac_differences++ < differences_shown)
            std::printf("DAC entry %d: DOS %u,%u,%u, virtual PC %u,%u,%u\n", entry, got[0], got[1], got[2], expected[0],
                        expected[1], expected[2]);
    }
    if (dac_differences != 0) std::printf("%d of 256 DAC entries differ\n", dac_differences);
    return differences + dac_differences == 0 ? 0 : 1;
}

int usage() {
    std::fprintf(stderr,
                 "usage: dl07_vpc_reference title <hh> <mm> <ss> <cc> <dump>\n"
                 "       dl07_vpc_reference credits <dump>\n");
    // 2 keeps a wrong call apart from 1, which stands for differences, an unusable dump or a
    // failed run.
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    std::string what = argv[1];
    Bytes dos;
    if (what == "title" && argc == 7) {
        // Reads base ten, so a field with a leading zero such as 08 is 8.
        auto field = [&](int i) { return static_cast<uint8_t>(std::atoi(argv[i])); };
        if (!read_dump(argv[6], text_bytes, dos)) return 1;
        return compare_title({field(2), field(3), field(4), field(5)}, dos);
    }
    if (what == "credits" && argc == 3) {
        // The dump has to be 64000 + 768 = 64768 bytes.
        if (!read_dump(argv[2], framebuffer_bytes + dac_bytes, dos)) return 1;
        return compare_credits(dos);
    }
    return usage();
}
