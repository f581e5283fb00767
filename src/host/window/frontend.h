// The run in a desktop window: the VGA picture, scaled sharply at 4:3, and
// the keyboard. Closing the window lets the program finish unseen.
#pragma once
#include <stdint.h>

#include <set>
#include <vector>
#include <string>

#include "host/picture/frame_render.h"
#include "host/frontend.h"
#include "host/held_frames.h"
#include "host/settings.h"
#include "host/picture/scaler.h"
#include "host/window/palette_repaint.h"

struct SDL_Window;

namespace host {

// A display to open a window on is announced by $DISPLAY or $WAYLAND_DISPLAY.
bool display_announced();

class WindowFrontend : public Frontend {
public:
    WindowFrontend(AspectChoice aspect, ScalingChoice scaling);
    ~WindowFrontend() override;

    bool open(std::string& error) override;
    void close() override;
    bool closed_by_user() const override { return closed_by_user_; }

    void retrace(vpc::Machine& machine) override;

protected:
    Meet meet_retrace(const vpc::Machine& machine) const override;
    int input_fd() const override { return window_ != nullptr ? display_fd_ : -1; }
    bool input_waiting() const override { return window_ != nullptr && events_owed_; }
    Served serve(vpc::Machine& machine, uint64_t wall, bool input_ready) override;
    uint64_t next_showing() const override;
    void show_due(uint64_t wall) override;

private:
    // Picks a video driver that shows a window; false, with the reason, when
    // no display answers.
    bool start_video(std::string& error);
    // Whether retrace number `frame` shows anything but the picture on screen.
    bool picture_changes(const vpc::Machine& machine, uint64_t frame) const;
    // False once the user has closed the window.
    bool handle_events(vpc::Machine& machine);
    // After SDL has talked to the X server: true, the window let go of as a
    // closed one and the user told why, once its display was found lost.
    bool let_go_if_display_lost();
    void key_event(vpc::Machine& machine, bool down, int sdl_scancode, unsigned modifiers, bool repeat);
    void toggle_full_screen();
    // Brings the window up to date with `screen` (taking it), or with what
    // it shows already when that is null (after a resize or an exposure).
    void show(ScreenSnapshot* screen);
    // Brings the window up to date with `shown_`: the `changed` parts of it,
    // or all of it when `everything`.
    void present(const std::vector<PixelRect>& changed, bool everything);

    AspectChoice aspect_;
    ScalingChoice scaling_;
    SDL_Window* window_ = nullptr;
    int display_fd_ = -1;  // the X server's connection, where events arrive
    // The machine's side: the newest snapshot taken, whether or not shown yet.
    ScreenSnapshot taken_;
    bool taken_any_ = false;
    uint64_t seen_changes_ = 0;  // the machine's display change count at the last snapshot
    bool blinking_cells_ = false;  // the last snapshot has cells with the blink bit
    HeldFrames<ScreenSnapshot> held_;
    // The window's side: what it shows.
    ScreenSnapshot last_screen_;
    bool screen_seen_ = false;
    RgbPicture picture_, shown_;
    PictureScaler scaler_;
    std::vector<uint32_t> output_;  // the window's pixels, 0x00RRGGBB, where they cannot be drawn in place
    int output_width_ = 0, output_height_ = 0;
    void* drawn_into_ = nullptr;    // the window surface's pixels at the last full draw
    PaletteRepaint palette_repaint_;
    bool redraw_ = true;   // the window's size or contents were lost: scale everything again
    bool exposed_ = false; // the window needs its pixels shown again
    bool key_fed_ = false;
    bool events_owed_ = false;  // a present may have read events without serving them
    uint64_t wall_ = 0;         // where the wall clock stood when the events were served
    bool video_started_ = false;
    bool closed_by_user_ = false;
    std::set<int> swallowed_keys_;  // window keys whose release the PC must not see
};

}  // namespace host
