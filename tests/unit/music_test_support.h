// What the music player tests share: running music strings after start-up,
// reading the speaker timeline back as tones in ticks, and naming cases.
#pragma once
#include <stdint.h>
#include <string.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/cpu.h"
#include "services/music.h"
#include "support/program_harness.h"
#include "vpc/machine.h"

namespace tests::music {

using tests::harness::clocks_per_tick;

inline Text text(const char* s) { return {reinterpret_cast<const uint8_t*>(s), static_cast<uint16_t>(strlen(s))}; }

// Inside a run: lets the queue play out until the player hands the timer back.
inline void wait_until_silent() {
    while (vpc::Machine::active().timer_handler_installed()) pc::cpu::halt();
}

struct Tone {
    uint64_t start;  // timer clocks
    uint64_t end;
    uint16_t divisor;
};

// Every stretch of the timeline with the speaker on, in order.
inline std::vector<Tone> tones(const vpc::Machine& machine) {
    std::vector<Tone> result;
    const std::vector<vpc::SpeakerChange>& timeline = machine.speaker_timeline();
    for (size_t i = 0; i < timeline.size(); ++i) {
        if (!timeline[i].gate) continue;
        uint64_t end = i + 1 < timeline.size() ? timeline[i + 1].clock : UINT64_MAX;
        if (end > timeline[i].clock) result.push_back({timeline[i].clock, end, timeline[i].divisor});
    }
    return result;
}

// A string played after start-up, then left to play out; the times are
// those the run saw.
struct PlayedString {
    vpc::RunResult result;
    uint64_t called_at = 0;
    uint64_t returned_at = 0;
    uint64_t silent_at = 0;
    std::vector<Tone> tones;
};

inline PlayedString play_and_wait(vpc::Machine& machine, const char* music, const MusicVariable* variables = nullptr,
                                  uint16_t variable_count = 0) {
    PlayedString played;
    played.result = tests::harness::run_after_start(machine, [&] {
        played.called_at = machine.now();
        play_music(text(music), variables, variable_count);
        played.returned_at = machine.now();
        wait_until_silent();
        played.silent_at = machine.now();
    });
    played.tones = tones(machine);
    return played;
}

inline uint64_t ticks(uint64_t clocks) { return clocks / clocks_per_tick; }

// A case's name from its music string. GoogleTest takes only letters,
// digits and '_' in a name, so every other character is spelled out: each
// string keeps one name of its own, the same in every build.
inline std::string case_name(const char* music) {
    std::string name;
    for (const char* c = music; *c != 0; ++c) {
        if ((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9')) {
            name += *c;
            continue;
        }
        switch (*c) {
        case ' ': name += "_"; break;
        case '\t': name += "_tab_"; break;
        case '#': name += "_sharp"; break;
        case '+': name += "_plus"; break;
        case '-': name += "_minus"; break;
        case '.': name += "_dot"; break;
        case '<': name += "_down_"; break;
        case '>': name += "_up_"; break;
        default: name += "_" + std::to_string(static_cast<unsigned char>(*c)) + "_"; break;
        }
    }
    return name.empty() ? "nothing" : name;
}

// The same for a case that carries its music string as `music`.
struct CaseName {
    template <typename Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const {
        return case_name(info.param.music);
    }
};

}  // namespace tests::music
