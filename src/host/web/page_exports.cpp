// What the page's script calls on the main thread: its settings, a run and
// its recording, keys, and the stage. Numbers cross as doubles and ints,
// texts through one buffer in the module's memory.
#include <stdint.h>

#include <string>
#include <string_view>
#include <vector>

#include "host/picture/frame_render.h"
#include "host/web/notice_screen.h"
#include "host/web/page_settings.h"
#include "host/web/run_recording.h"
#include "host/web/screen_words.h"
#include "host/web/stage.h"

#define PAGE_EXPORT(name) extern "C" __attribute__((export_name(#name)))

namespace {

std::string message;  // the module's text for the page: why something failed, or a scene's words
std::vector<char> text_in;

pc::dos::TimeOfDay run_time{};
std::vector<host::web::KeyEvent> keys;
host::web::RunRecording recording;
std::vector<double> speaker_numbers;

host::picture::RgbPicture picture;
host::web::Stage stage;
int32_t shown[11];

bool record() {
    recording = host::web::record_run(run_time, keys);
    message = recording.failure;
    return recording.failure.empty();
}

uint64_t clock_of(double clock) { return clock <= 0 ? 0 : static_cast<uint64_t>(clock); }

}  // namespace

// Room for a text of `length` bytes, and a NUL after it.
PAGE_EXPORT(dl07_text) char* dl07_text(int length) {
    text_in.assign(static_cast<size_t>(length < 0 ? 0 : length) + 1, '\0');
    return text_in.data();
}

PAGE_EXPORT(dl07_message) const char* dl07_message() { return message.c_str(); }
PAGE_EXPORT(dl07_message_length) int dl07_message_length() { return static_cast<int>(message.size()); }

// The text holds the query as URLSearchParams writes it; the settings it
// gives are taken whole or not at all.
PAGE_EXPORT(dl07_read_settings) int dl07_read_settings() {
    std::string_view query(text_in.data(), text_in.empty() ? 0 : text_in.size() - 1);
    host::Settings read;
    if (!host::web::read_page_settings(query, read, message)) return 0;
    host::web::page_settings() = read;
    return 1;
}

PAGE_EXPORT(dl07_starts_at_once) int dl07_starts_at_once() { return host::web::page_settings().start_at_once ? 1 : 0; }

// A new run: the browser's clock reading, unless the query fixes one.
PAGE_EXPORT(dl07_new_run) int dl07_new_run(int hours, int minutes, int seconds, int hundredths) {
    run_time = host::web::page_settings().fixed_time.value_or(
        pc::dos::TimeOfDay{static_cast<uint8_t>(hours), static_cast<uint8_t>(minutes), static_cast<uint8_t>(seconds),
                           static_cast<uint8_t>(hundredths)});
    keys.clear();
    return record() ? 1 : 0;
}

// A key going down (scancode < 0x80) or up at virtual time `clock`: the run
// again, the same up to then.
PAGE_EXPORT(dl07_key) int dl07_key(double clock, int scancode, int ascii) {
    keys.push_back({clock_of(clock), static_cast<uint8_t>(scancode), static_cast<uint8_t>(ascii)});
    return record() ? 1 : 0;
}

PAGE_EXPORT(dl07_end_clock) double dl07_end_clock() { return static_cast<double>(recording.end_clock); }
PAGE_EXPORT(dl07_scene_count) int dl07_scene_count() { return static_cast<int>(recording.scenes.size()); }
PAGE_EXPORT(dl07_scene_at) int dl07_scene_at(double clock) {
    return static_cast<int>(recording.scene_at(clock_of(clock)));
}
// Where a scene begins; past the last one, the end of the run.
PAGE_EXPORT(dl07_scene_clock) double dl07_scene_clock(int scene) {
    if (scene < 0) return 0;
    if (static_cast<size_t>(scene) >= recording.scenes.size()) return static_cast<double>(recording.end_clock);
    return static_cast<double>(recording.scenes[static_cast<size_t>(scene)].clock);
}

// The speaker's timeline as clock, divisor, gate, three numbers a change.
PAGE_EXPORT(dl07_speaker_timeline) const double* dl07_speaker_timeline() {
    speaker_numbers.clear();
    for (const vpc::SpeakerChange& change : recording.speaker) {
        speaker_numbers.push_back(static_cast<double>(change.clock));
        speaker_numbers.push_back(change.divisor);
        speaker_numbers.push_back(change.gate ? 1 : 0);
    }
    return speaker_numbers.data();
}
PAGE_EXPORT(dl07_speaker_change_count) int dl07_speaker_change_count() {
    return static_cast<int>(recording.speaker.size());
}

PAGE_EXPORT(dl07_picture_of_scene) void dl07_picture_of_scene(int scene) {
    if (scene < 0 || static_cast<size_t>(scene) >= recording.scenes.size()) return;
    host::picture::render_picture(recording.screen_of(static_cast<size_t>(scene)), picture);
}

// The scene's lines of words, for the page's screen-reader announcements,
// as the message; returns its length in bytes.
PAGE_EXPORT(dl07_words_of_scene) int dl07_words_of_scene(int scene) {
    if (scene < 0 || static_cast<size_t>(scene) >= recording.scenes.size()) return 0;
    message = host::web::screen_words(recording.screen_of(static_cast<size_t>(scene)));
    return static_cast<int>(message.size());
}

// The text in the buffer as the stage's one line.
PAGE_EXPORT(dl07_picture_of_notice) void dl07_picture_of_notice() {
    host::picture::render_picture(host::web::notice_screen(text_in.data()), picture);
}

// The picture onto a stage of this many device pixels. Returns canvas width
// and height, the changed rectangle (x, y, width, height), where the RGBA
// pixels are, and the 4:3 rectangle on the stage (x, y, width, height).
PAGE_EXPORT(dl07_show) const int32_t* dl07_show(int width, int height) {
    stage.resize(width, height);
    host::picture::PixelRect changed = stage.show(picture);
    host::web::StageRect rect = stage.shown_rect();
    int32_t values[11] = {stage.canvas_width(),
                          stage.canvas_height(),
                          changed.x,
                          changed.y,
                          changed.width,
                          changed.height,
                          static_cast<int32_t>(reinterpret_cast<uintptr_t>(stage.canvas_pixels())),
                          rect.x,
                          rect.y,
                          rect.width,
                          rect.height};
    for (int i = 0; i < 11; ++i) shown[i] = values[i];
    return shown;
}
