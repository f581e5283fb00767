// Runs the program, or a piece of it after start-up, on a fresh virtual PC.
#pragma once
#include <functional>
#include <string>

#include "app/program_run.h"
#include "intro/intro.h"
#include "support/theme_model.h"
#include "vpc/machine.h"

namespace tests::harness {

// start_services, then `body`; the run ends where `body` returns (or earlier,
// if the program ends itself).
inline vpc::RunResult run_after_start(vpc::Machine& machine, const std::function<void()>& body) {
    return machine.run([&] {
        start_services();
        body();
    });
}

inline vpc::RunResult run_whole(vpc::Machine& machine) {
    return machine.run([] { intro_main(); });
}

inline std::string stdout_text(const vpc::Machine& machine) {
    return {machine.stdout_bytes().begin(), machine.stdout_bytes().end()};
}

// Characters of one screen row (0-based), as bytes.
inline std::string row_text(const vpc::Machine& machine, int row) {
    std::string s;
    for (int c = 0; c < machine.columns(); ++c) s += static_cast<char>(machine.text_cell(row, c) & 0xFF);
    return s;
}

// The music player's tick.
constexpr uint64_t clocks_per_tick = tests::theme_model::clocks_per_tick;

// What the title screen writes to a redirected standard output: two line
// ends, the logo rows without any, three line ends, the signature line.
inline std::string title_screen_file_bytes() {
    std::string bytes = "\r\n\r\n";
    for (int n = 0; n < 16; ++n) bytes.append(reinterpret_cast<const char*>(logo_rows[n]), 56);
    return bytes + "\r\n\r\n\r\n" + std::string(30, ' ') + "\xF9 Dusk Lantern 07 \xF9\r\n";
}

// What a whole run writes there: the title screen's texts and the credit lines.
inline std::string whole_run_file_bytes() { return title_screen_file_bytes() + "Art By r4zk\r\nCoded By NeB\r\n"; }

}  // namespace tests::harness
