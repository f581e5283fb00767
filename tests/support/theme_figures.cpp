// Figures of the theme tune for the tests written in shell, from the one
// model of it, so that no script restates one.
//
//   dl07_theme_figures NAME
//     shortest_note_ms   how long the shortest note of the theme sounds
#include <cstdio>
#include <cstring>

#include "support/theme_model.h"

int main(int argc, char** argv) {
    const tests::theme_model::Tune& theme = tests::theme_model::theme();
    if (!theme.error.empty() || theme.notes.empty()) {
        std::fprintf(stderr, "dl07_theme_figures: the theme cannot be read: %s\n", theme.error.c_str());
        return 1;
    }
    if (argc == 2 && std::strcmp(argv[1], "shortest_note_ms") == 0) {
        uint32_t shortest = theme.notes.front().sounding;
        for (const tests::theme_model::Note& note : theme.notes)
            shortest = note.sounding < shortest ? note.sounding : shortest;
        std::printf("%.3f\n", tests::theme_model::ms_of_ticks(shortest));
        return 0;
    }
    std::fprintf(stderr, "usage: dl07_theme_figures shortest_note_ms\n");
    return 2;
}
