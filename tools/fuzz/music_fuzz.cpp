// libFuzzer target for the music player: whatever the music string and the
// few variables it may use, the player plays it to its end or refuses it
// with error 5. Along the way the note queue never holds more than its 38
// entries, the tune lasts no longer than its notes can, nothing is read past
// any string (each lives in a buffer of exactly its size, under
// AddressSanitizer), and the speaker and timer are given back afterwards.
#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "pc/cpu.h"
#include "pc/dos.h"
#include "services/failure.h"
#include "services/music.h"
#include "services/music_reader.h"
#include "services/note_queue.h"
#include "vpc/machine.h"

namespace {

// The longest a note can last: tempo 32, a whole note, dots until they add
// nothing: 3000 + 1500 + 750 + ... + 1 = 5993, which lasts 5993 + 2996 ticks
// with its silence (and a tick more for rounding the two parts apart).
constexpr uint64_t longest_note_clocks = 8990ull * music_tick_clocks;
// Strings that could last longer than this are stopped here, still playing.
constexpr uint64_t time_limit_clocks = 60 * vpc::clock_hz;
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
class QueueWatch : public vpc::Observer {
public:
    void pace(vpc::Machine&, uint64_t) override { check(); }
    void retrace(vpc::Machine&) override { check(); }
    void speaker_changed(vpc::Machine&, const vpc::SpeakerChange&) override { check(); }

private:
    static void check() {
        if (note_queue_length() > note_queue_capacity) fail("the note queue holds more than 38 entries");
    }
};

// The input: three bytes of variable numbers, then, separated by zero bytes,
// the music string, the strings of the three variables and their names.
// A name not given is "a", "b" or "c"; a name is up to four bytes and holds
// no ";", which ends a name in the notation.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) {
        static const char* const default_names[variable_count] = {"a", "b", "c"};
        constexpr size_t longest_name = 4;
        int32_t numbers[variable_count] = {};
        for (int i = 0; i < variable_count && size > 0; ++i, ++data, --size)
            numbers[i] = static_cast<int8_t>(*data) * 3;  // negatives, notes, tempos and past them
        std::vector<std::vector<uint8_t>> parts(1);
        for (size_t i = 0; i < size; ++i) {
            if (data[i] == 0 && parts.size() < 1 + 2 * variable_count) parts.emplace_back();
            else parts.back().push_back(data[i]);
        }
        size_t given = parts.size();
        parts.resize(1 + 2 * variable_count);
        music_ = own(parts[0], UINT16_MAX);
        for (int i = 0; i < variable_count; ++i) {
            std::vector<uint8_t> name;
            if (given > static_cast<size_t>(1 + variable_count + i)) {
                for (uint8_t c : parts[1 + variable_count + i])
                    if (c != ';' && name.size() < longest_name) name.push_back(c);
            } else {
                name.push_back(static_cast<uint8_t>(default_names[i][0]));
            }
            variables_[i] = {own(name, longest_name), own(parts[i + 1], longest_variable_string), numbers[i]};
        }
    }
    Text music() const { return music_; }
    const MusicVariable* variables() const { return variables_; }

    // At most how many characters the player can read, every variable
    // played at every "x" as deep as it allows; each can add one note.
    uint64_t most_characters_played() const {
        uint64_t below = 0;  // the longest a variable string can unfold at the depth under this one
        for (int depth = max_music_string_depth; depth >= 2; --depth) {
            uint64_t longest = 0;
            for (const MusicVariable& v : variables_) longest = std::max(longest, unfolded(v.string, below));
            below = longest;
        }
        return unfolded(music_, below);
    }

private:
    static uint64_t unfolded(Text text, uint64_t per_variable) {
        uint64_t calls = 0;
        for (uint16_t i = 0; i < text.length; ++i) calls += (text.bytes[i] | 0x20) == 'x';
        return std::min<uint64_t>(text.length + calls * per_variable, UINT32_MAX);
    }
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
    // A tune that cannot outlast the limit must end before it.
    uint64_t longest_tune = input.most_characters_played() * longest_note_clocks + music_tick_clocks;
    bool must_end = longest_tune < time_limit_clocks;
    vpc::Setup setup;
    setup.time_limit = must_end ? longest_tune : time_limit_clocks;
    vpc::Machine machine(setup);
    QueueWatch watch;
    machine.set_observer(&watch);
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
        if (must_end) fail("plays longer than its notes can last");
        // Only a tune still playing may run out of time.
        if (!machine.timer_handler_installed()) fail("waits with nothing playing");
        machine.run([] { stop_music_player(); });
        break;
    }
    require_given_back(machine);
    return 0;
}
