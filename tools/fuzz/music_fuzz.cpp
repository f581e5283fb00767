// libFuzzer target for the music player: whatever the music string and the
// few variables it may use, the player plays it to its end or refuses it
// with error 5. Along the way the note queue never holds more than its 38
// entries, no entry lasts longer than the notation can make one, nothing is
// read past any string (each lives in a buffer of exactly its size, under
// AddressSanitizer), and the speaker and timer are given back afterwards.
#include <stddef.h>
#include <stdint.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "pc/cpu.h"
#include "pc/dos.h"
#include "services/failure.h"
#include "services/music.h"
#include "services/note_queue.h"
#include "vpc/machine.h"

namespace {

// The longest entry: tempo 32, a whole note, dots until they add nothing:
// 3000 + 1500 + 750 + ... + 1 = 5993, which lasts 5993 + 2996 ticks.
constexpr uint64_t longest_entry_clocks = 8989ull * music_tick_clocks;
// A whole second pass of the theme is 6.1 s; a string that still plays
// after this long is long, not stuck, as the entry check shows.
constexpr uint64_t time_limit_seconds = 60;
// Variable strings stay short, so that strings that play each other,
// nested as deep as the player allows, still end in moments.
constexpr size_t longest_variable_string = 8;
constexpr int variable_count = 3;

uint16_t raised_error = 0;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "music_fuzz: %s\n", what);
    std::abort();
}

// Watches the queue at every event of the run.
class QueueWatch : public vpc::Host {
public:
    void pace(vpc::Machine& machine, uint64_t) override { check(machine); }
    void retrace(vpc::Machine& machine) override { check(machine); }
    void speaker_changed(vpc::Machine& machine, const vpc::SpeakerChange&) override { check(machine); }

private:
    void check(const vpc::Machine& machine) {
        uint8_t length = note_queue_length();
        if (length > note_queue_capacity) fail("the note queue holds more than 38 entries");
        if (length != last_length_ || !machine.timer_handler_installed()) {
            last_length_ = length;
            changed_at_ = machine.now();
        } else if (machine.now() - changed_at_ > longest_entry_clocks + music_tick_clocks) {
            fail("an entry plays longer than any the notation can make");
        }
    }
    uint8_t last_length_ = 0;
    uint64_t changed_at_ = 0;
};

// The input: three bytes of variable numbers, then the music string and the
// strings of variables "a", "b" and "c", separated by zero bytes.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) {
        static const char* const names[variable_count] = {"a", "b", "c"};
        int32_t numbers[variable_count] = {};
        for (int i = 0; i < variable_count && size > 0; ++i, ++data, --size)
            numbers[i] = static_cast<int8_t>(*data) * 3;  // negatives, notes, tempos and past them
        std::vector<std::vector<uint8_t>> parts(1);
        for (size_t i = 0; i < size; ++i) {
            if (data[i] == 0 && parts.size() <= variable_count)
                parts.emplace_back();
            else
                parts.back().push_back(data[i]);
        }
        parts.resize(variable_count + 1);
        music_ = own(parts[0], UINT16_MAX);
        for (int i = 0; i < variable_count; ++i) {
            Text name = own(std::vector<uint8_t>(names[i], names[i] + 1), 1);
            variables_[i] = {name, own(parts[i + 1], longest_variable_string), numbers[i]};
        }
    }
    Text music() const { return music_; }
    const MusicVariable* variables() const { return variables_; }

private:
    // Each text gets a buffer of exactly its length (none at all when
    // empty), so that AddressSanitizer catches any read past its end.
    Text own(const std::vector<uint8_t>& bytes, size_t longest) {
        size_t length = bytes.size() < longest ? bytes.size() : longest;
        buffers_.emplace_back(new uint8_t[length]);
        uint8_t* buffer = buffers_.back().get();
        for (size_t i = 0; i < length; ++i) buffer[i] = bytes[i];
        return {buffer, static_cast<uint16_t>(length)};
    }
    std::vector<std::unique_ptr<uint8_t[]>> buffers_;
    Text music_{};
    MusicVariable variables_[variable_count]{};
};

void require_given_back(const vpc::Machine& machine) {
    if (machine.speaker_on()) fail("the speaker is left on");
    if (machine.timer_handler_installed()) fail("the timer handler is left installed");
    if (machine.channel0_period() != vpc::normal_timer_period) fail("the timer is left at the music rate");
}

}  // namespace

// The failure path of the program, as far as the player sees it: note the
// number, hand back what the player took, end the run.
void raise_error(uint16_t number) {
    raised_error = number;
    stop_music_player();
    pc::dos::exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    vpc::Setup setup;
    setup.time_limit = time_limit_seconds * vpc::clock_hz;
    vpc::Machine machine(setup);
    QueueWatch watch;
    machine.set_host(&watch);
    raised_error = 0;

    vpc::RunResult result = machine.run([&] {
        reserve_note_queue();
        start_music_player();
        play_music(input.music(), input.variables(), variable_count);
        while (machine.timer_handler_installed()) pc::cpu::halt();
    });
    switch (result.outcome) {
    case vpc::Outcome::returned:
        if (raised_error != 0) fail("returned after an error");
        break;
    case vpc::Outcome::exited:
        if (raised_error != error::illegal_function_call) fail("ended with an error other than 5");
        break;
    case vpc::Outcome::timed_out:
        // Only a tune still playing may run out of time.
        if (!machine.timer_handler_installed()) fail("waits with nothing playing");
        machine.run([] { stop_music_player(); });
        break;
    case vpc::Outcome::faulted:
        std::fprintf(stderr, "music_fuzz: fault: %s\n", result.fault.c_str());
        std::abort();
    }
    require_given_back(machine);
    return 0;
}
