// Checks what an emulator session handed back against a capture of the
// virtual PC, or against another session.
//
//   dl07_emulator_check title SESSION CAPTURE/title.png
//       the frame shown longest (the title screen) holds, cell for cell, what
//       the capture's title screen holds; each read with its own font (the
//       emulator's from the CHARS.COM chart among the session's frames)
//   dl07_emulator_check credits SESSION CAPTURE/credits.png
//       the first frame at full red is the capture's hold, pixel for pixel
//   dl07_emulator_check hold SESSION MIN_MS MAX_MS
//       the hold (the full-red frame) stayed up that long
//   dl07_emulator_check tune SESSION/sound.wav CAPTURE/dl07.wav MS CENTS FIRST_LAST_MS CLICKS_MS
//       64 notes (for each run of the intro the session holds), each at the
//       theme's pitch within CENTS, starting and ending where the capture's
//       do within MS, the tune's very first and last edge within
//       FIRST_LAST_MS (each run placed on the capture's by the median of the
//       notes' offsets); bursts shorter than CLICKS_MS are left out and said
//   dl07_emulator_check same-run SESSION_A SESSION_B
//       the title screen, the hold and the tune of session B are session A's
//       (every run of the tune in B against A's first)
//   dl07_emulator_check screens SESSION
//       the text of every text-mode frame, read with the chart's font
//
// Exit code 0 when all is as expected; otherwise what differs, and 1.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "capture_support.h"
#include "recording_notes.h"
#include "session_frames.h"
#include "support/theme_model.h"
#include "text_cells.h"

namespace {

using tests::capture::Image;
using tests::dos_check::Frame;

constexpr uint32_t full_red = 0xFF0000;
constexpr int differences_shown = 12;
// What an emulator's tune may differ by from the capture's: every edge, the
// pitch, and the first and last edge, where the tune takes the speaker over
// from the count it had before and gives it back; and bursts of the speaker
// shorter than clicks_ms (far shorter than the theme's notes), which an
// emulator that falls behind the host's clock may make, are left out.
struct Tolerance {
    double ms, cents, first_last_ms, clicks_ms;
};

bool load_frames(const std::string& session, std::vector<Frame>& frames) {
    std::string error;
    frames = tests::dos_check::read_session_frames(session, error);
    if (!error.empty()) std::printf("%s\n", error.c_str());
    return error.empty();
}

bool load_png(const std::string& path, Image& image) {
    std::string error;
    image = tests::capture::decode_png(tests::capture::read_bytes(path), error);
    if (!error.empty()) std::printf("%s: %s\n", path.c_str(), error.c_str());
    return error.empty();
}

// The credits all at full red on black. A frame drawn while the fade's last
// step reached the DAC shows two levels, one above the other: still the fade.
bool all_at_full_red(const Image& image) {
    bool red = false;
    for (uint32_t p : image.pixels) {
        if (p == full_red) red = true;
        else if (p != 0) return false;
    }
    return red;
}

int hold_index(const std::vector<Frame>& frames) {
    for (size_t i = 0; i < frames.size(); ++i)
        if (all_at_full_red(frames[i].image)) return static_cast<int>(i);
    return -1;
}

// The title screen is up for the whole tune: the frame shown longest before
// the credits.
const Frame* title_frame(const std::vector<Frame>& frames) {
    const Frame* best = nullptr;
    double longest = -1;
    size_t credits = hold_index(frames) < 0 ? frames.size() : static_cast<size_t>(hold_index(frames));
    for (size_t i = 0; i < credits; ++i) {
        if (tests::dos_check::is_character_chart(frames[i].image)) continue;
        if (tests::dos_check::shown_ms(frames, i) > longest) {
            longest = tests::dos_check::shown_ms(frames, i);
            best = &frames[i];
        }
    }
    return best;
}

int check_title(const std::string& session, const std::string& capture_png) {
    std::vector<Frame> frames;
    Image capture;
    if (!load_frames(session, frames) || !load_png(capture_png, capture)) return 1;
    const Frame* chart = nullptr;
    for (const Frame& f : frames)
        if (tests::dos_check::is_character_chart(f.image)) chart = &f;
    if (chart == nullptr) {
        std::printf("no frame of %s shows the CHARS.COM chart, so the emulator's font is unknown\n", session.c_str());
        return 1;
    }
    const Frame* title = title_frame(frames);
    tests::dos_check::Font font = tests::dos_check::font_from_chart(chart->image);
    tests::dos_check::Font reference_font = tests::dos_check::capture_font();
    if (title->image.width != 80 * font.width || title->image.height != 25 * font.height) {
        std::printf("%s is %dx%d, not an 80x25 text screen in the chart's %dx%d cells\n", title->file.c_str(),
                    title->image.width, title->image.height, font.width, font.height);
        return 1;
    }
    int differences = 0, cursor_cells = 0;
    for (int cell = 0; cell < 80 * 25; ++cell) {
        tests::dos_check::CellReading want = tests::dos_check::read_cell(capture, reference_font, cell,
                                                                         reference_font.height);
        tests::dos_check::CellReading got = tests::dos_check::read_cell(title->image, font, cell, font.height);
        if (tests::dos_check::same_content(got, want)) continue;
        // The text cursor blinks in the bottom rows of one cell; above it
        // the cell must hold what the capture's does.
        int above_cursor = font.height * 13 / 16;
        if (tests::dos_check::same_content(tests::dos_check::read_cell(title->image, font, cell, above_cursor),
                                           tests::dos_check::read_cell(capture, reference_font, cell,
                                                                       reference_font.height * 13 / 16)) &&
            ++cursor_cells == 1)
            continue;
        if (differences++ < differences_shown)
            std::printf("row %d column %d: the emulator shows %s, the capture %s\n", cell / 80 + 1, cell % 80 + 1,
                        got.describe().c_str(), want.describe().c_str());
    }
    std::printf("title screen %s (%dx%d cells of %dx%d) against %s: %d of 2000 cells differ%s\n", title->file.c_str(),
                80, 25, font.width, font.height, capture_png.c_str(), differences,
                cursor_cells == 1 ? "; one cell differs only where the cursor is drawn" : "");
    return differences == 0 ? 0 : 1;
}

int compare_pictures(const Image& got, const Image& want, const std::string& what) {
    Image shrunk = tests::dos_check::shrink_to(got, want.width, want.height);
    if (shrunk.pixels.empty()) {
        std::printf("%s: a %dx%d frame is not the %dx%d picture blown up by whole factors\n", what.c_str(), got.width,
                    got.height, want.width, want.height);
        return 1;
    }
    int differences = 0;
    for (int y = 0; y < want.height; ++y)
        for (int x = 0; x < want.width; ++x)
            if (shrunk.at(x, y) != want.at(x, y) && differences++ < differences_shown)
                std::printf("%s: pixel x %d y %d is %06X, expected %06X\n", what.c_str(), x, y, shrunk.at(x, y),
                            want.at(x, y));
    std::printf("%s: %d of %d pixels differ\n", what.c_str(), differences, want.width * want.height);
    return differences == 0 ? 0 : 1;
}

int check_credits(const std::string& session, const std::string& capture_png) {
    std::vector<Frame> frames;
    Image capture;
    if (!load_frames(session, frames) || !load_png(capture_png, capture)) return 1;
    int hold = hold_index(frames);
    if (hold < 0) {
        std::printf("no frame of %s shows the credits at full red\n", session.c_str());
        return 1;
    }
    return compare_pictures(frames[static_cast<size_t>(hold)].image, capture,
                            "the hold " + frames[static_cast<size_t>(hold)].file);
}

int check_hold(const std::string& session, double min_ms, double max_ms) {
    std::vector<Frame> frames;
    if (!load_frames(session, frames)) return 1;
    int hold = hold_index(frames);
    if (hold < 0 || static_cast<size_t>(hold) + 1 >= frames.size()) {
        std::printf("no frame of %s shows the hold and what came after it\n", session.c_str());
        return 1;
    }
    double ms = tests::dos_check::shown_ms(frames, static_cast<size_t>(hold));
    bool ok = ms >= min_ms && ms <= max_ms;
    std::printf("the hold began at wall %.0f ms and stayed up %.0f ms (expected %.0f to %.0f ms)\n",
                frames[static_cast<size_t>(hold)].wall_ms, ms, min_ms, max_ms);
    return ok ? 0 : 1;
}

bool load_notes(const std::string& wav, std::vector<tests::dos_check::HeardNote>& notes) {
    std::string error;
    tests::capture::Sound sound = tests::capture::decode_wav(tests::capture::read_bytes(wav), error);
    if (!error.empty() || sound.channels != 1) {
        std::printf("%s: %s\n", wav.c_str(), error.empty() ? "not mono" : error.c_str());
        return false;
    }
    notes = tests::dos_check::notes_in(sound.samples, sound.sample_rate);
    return true;
}

// One pass of the tune note by note: the same count, pitch and placement
// relative to the first.
int compare_pass(const std::vector<tests::dos_check::HeardNote>& got,
                 const std::vector<tests::dos_check::HeardNote>& want,
                 const std::vector<tests::theme_model::Note>& theme, const Tolerance& tolerance,
                 const std::string& what) {
    // A late first note must not shift every other: the median offset places
    // the recording.
    std::vector<double> offsets;
    for (size_t k = 0; k < got.size(); ++k) offsets.push_back(got[k].start_ms - want[k].start_ms);
    std::nth_element(offsets.begin(), offsets.begin() + offsets.size() / 2, offsets.end());
    double offset = offsets[offsets.size() / 2];
    double worst_cents = 0, worst_start = 0, worst_end = 0;
    int faults = 0;
    for (size_t k = 0; k < got.size(); ++k) {
        double cents = 1200 * std::log2(got[k].tone_hz / theme[k].tone_hz);
        double start = got[k].start_ms - offset - want[k].start_ms;
        double end = got[k].end_ms - offset - want[k].end_ms;
        double slack = std::max(0.0, tolerance.first_last_ms - tolerance.ms);
        if (k == 0) start = std::max(0.0, std::fabs(start) - slack);
        if (k + 1 == got.size()) end = std::max(0.0, std::fabs(end) - slack);
        worst_cents = std::max(worst_cents, std::fabs(cents));
        worst_start = std::max(worst_start, std::fabs(start));
        worst_end = std::max(worst_end, std::fabs(end));
        if (std::fabs(cents) > tolerance.cents || std::fabs(start) > tolerance.ms || std::fabs(end) > tolerance.ms) {
            if (faults++ < differences_shown)
                std::printf(
                    "%s: note %zu at %.2f Hz (%+.1f cents), starts %+.2f ms and ends %+.2f ms off the reference\n",
                    what.c_str(), k + 1, got[k].tone_hz, cents, start, end);
        }
    }
    std::printf(
        "%s: %zu notes; worst pitch %.2f cents, worst start %.2f ms, worst end %.2f ms off "
        "(allowed %.1f cents, %.1f ms, the first and last edge %.1f ms)\n",
        what.c_str(), got.size(), worst_cents, worst_start, worst_end, tolerance.cents, tolerance.ms,
        tolerance.first_last_ms);
    return faults == 0 ? 0 : 1;
}

// A recording of one or more runs of the intro: every pass of the tune
// (the theme twice) against the reference's one.
int compare_notes(const std::vector<tests::dos_check::HeardNote>& heard,
                  const std::vector<tests::dos_check::HeardNote>& want, const Tolerance& tolerance,
                  const std::string& what) {
    std::vector<tests::dos_check::HeardNote> got;
    int clicks = 0;
    double longest_click = 0;
    for (const tests::dos_check::HeardNote& note : heard) {
        if (note.end_ms - note.start_ms >= tolerance.clicks_ms) {
            got.push_back(note);
        } else {
            ++clicks;
            longest_click = std::max(longest_click, note.end_ms - note.start_ms);
        }
    }
    if (clicks > 0)
        std::printf("%s: %d burst(s) shorter than %.0f ms left out, the longest %.1f ms\n", what.c_str(), clicks,
                    tolerance.clicks_ms, longest_click);
    const tests::theme_model::Tune& twice = tests::theme_model::theme_twice();
    if (!twice.error.empty() || twice.notes.empty()) {
        std::printf("the theme tune cannot be read: %s\n", twice.error.c_str());
        return 1;
    }
    if (want.size() != twice.notes.size() || got.empty() || got.size() % want.size() != 0) {
        std::printf("%s: %zu notes heard, the reference has %zu; the tune has %zu\n", what.c_str(), got.size(),
                    want.size(), twice.notes.size());
        return 1;
    }
    int faults = 0;
    size_t passes = got.size() / want.size();
    for (size_t pass = 0; pass < passes; ++pass) {
        std::vector<tests::dos_check::HeardNote> one(got.begin() + static_cast<long>(pass * want.size()),
                                                     got.begin() + static_cast<long>((pass + 1) * want.size()));
        faults += compare_pass(one, want, twice.notes, tolerance,
                               passes == 1 ? what : what + ", run " + std::to_string(pass + 1));
    }
    return faults == 0 ? 0 : 1;
}

int check_tune(const std::string& recording, const std::string& capture_wav, const Tolerance& tolerance) {
    std::vector<tests::dos_check::HeardNote> got, want;
    if (!load_notes(recording, got) || !load_notes(capture_wav, want)) return 1;
    return compare_notes(got, want, tolerance, recording + " against " + capture_wav);
}

int check_same_run(const std::string& a, const std::string& b) {
    std::vector<Frame> frames_a, frames_b;
    if (!load_frames(a, frames_a) || !load_frames(b, frames_b)) return 1;
    int faults = compare_pictures(title_frame(frames_b)->image, title_frame(frames_a)->image, "title screen of " + b);
    int hold_a = hold_index(frames_a), hold_b = hold_index(frames_b);
    if (hold_a < 0 || hold_b < 0) {
        std::printf("a session never reached the hold\n");
        return 1;
    }
    faults += compare_pictures(frames_b[static_cast<size_t>(hold_b)].image, frames_a[static_cast<size_t>(hold_a)].image,
                               "hold of " + b);
    std::vector<tests::dos_check::HeardNote> notes_a, notes_b;
    if (!load_notes(a + "/sound.wav", notes_a) || !load_notes(b + "/sound.wav", notes_b)) return 1;
    // The same emulator and mixer on both sides, the runs started at other
    // moments of the sample grid: an edge a sample or two apart, which over
    // the shortest note's middle makes up to about a cent; the first and last
    // edge as DOSBox-X's 8254 places them (see tests/dos/README.md).
    faults += compare_notes(notes_b, notes_a, {0.1, 1, 27.5, 65}, "tune of " + b);
    return faults == 0 ? 0 : 1;
}

// Every text frame as the chart's font reads it, one line a row, code page
// 437 as bytes; a cell that cannot be read shows as '?'.
int print_screens(const std::string& session) {
    std::vector<Frame> frames;
    if (!load_frames(session, frames)) return 1;
    const Frame* chart = nullptr;
    for (const Frame& f : frames)
        if (tests::dos_check::is_character_chart(f.image)) chart = &f;
    if (chart == nullptr) {
        std::printf("no frame of %s shows the CHARS.COM chart\n", session.c_str());
        return 1;
    }
    tests::dos_check::Font font = tests::dos_check::font_from_chart(chart->image);
    for (const Frame& f : frames) {
        if (f.image.width != 80 * font.width || f.image.height != 25 * font.height) continue;
        std::printf("--- %s\n", f.file.c_str());
        for (int row = 0; row < 25; ++row) {
            std::string line;
            for (int column = 0; column < 80; ++column) {
                tests::dos_check::CellReading r = tests::dos_check::read_cell(f.image, font, row * 80 + column,
                                                                              font.height);
                line += r.uniform ? ' ' : r.options.empty() ? '?' : static_cast<char>(r.options.front().code);
            }
            while (!line.empty() && line.back() == ' ') line.pop_back();
            std::printf("%s\n", line.c_str());
        }
    }
    return 0;
}

int usage() {
    std::fprintf(stderr,
                 "usage: dl07_emulator_check title SESSION TITLE.png\n"
                 "       dl07_emulator_check credits SESSION CREDITS.png\n"
                 "       dl07_emulator_check hold SESSION MIN_MS MAX_MS\n"
                 "       dl07_emulator_check tune RECORDING.wav CAPTURE.wav MS CENTS FIRST_LAST_MS CLICKS_MS\n"
                 "       dl07_emulator_check same-run SESSION_A SESSION_B\n"
                 "       dl07_emulator_check screens SESSION\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> a(argv + 1, argv + argc);
    if (a.size() == 3 && a[0] == "title") return check_title(a[1], a[2]);
    if (a.size() == 3 && a[0] == "credits") return check_credits(a[1], a[2]);
    if (a.size() == 4 && a[0] == "hold") return check_hold(a[1], std::atof(a[2].c_str()), std::atof(a[3].c_str()));
    if (a.size() == 7 && a[0] == "tune")
        return check_tune(a[1], a[2],
                          {std::atof(a[3].c_str()), std::atof(a[4].c_str()), std::atof(a[5].c_str()),
                           std::atof(a[6].c_str())});
    if (a.size() == 2 && a[0] == "screens") return print_screens(a[1]);
    if (a.size() == 3 && a[0] == "same-run") return check_same_run(a[1], a[2]);
    return usage();
}
