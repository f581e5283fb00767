// The run in a desktop window: the VGA picture, scaled sharply at 4:3, and
// the keyboard. Closing the window lets the program finish unseen.
#pragma once
#include <stdint.h>

#include <set>
#include <string>

#include "host/picture/frame_render.h"
#include "host/frontend.h"
#include "host/live_clock.h"
#include "host/settings.h"
#include "host/picture/scaler.h"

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

    void pace(vpc::Machine& machine, uint64_t clock) override;
    void retrace(vpc::Machine& machine) override;

private:
    // False once the user has closed the window.
    bool handle_events(vpc::Machine& machine);
    void key_event(vpc::Machine& machine, bool down, int sdl_scancode, unsigned modifiers, bool repeat);
    void toggle_full_screen();
    // Brings the window up to date with `shown_`: the `changed` part of it,
    // or all of it when `everything`.
    void present(const PixelRect& changed, bool everything);

    AspectChoice aspect_;
    ScalingChoice scaling_;
    LiveClock clock_;
    SDL_Window* window_ = nullptr;
    ScreenSnapshot last_screen_;
    bool screen_seen_ = false;
    RgbPicture picture_, shown_;
    PictureScaler scaler_;
    std::vector<uint32_t> output_;  // the window's pixels, 0x00RRGGBB
    int output_width_ = 0, output_height_ = 0;
    bool redraw_ = true;   // the window's size or contents were lost: scale everything again
    bool exposed_ = false; // the window needs its pixels shown again
    bool key_fed_ = false;
    bool video_started_ = false;
    bool pacing_started_ = false;
    bool closed_by_user_ = false;
    std::set<int> swallowed_keys_;  // window keys whose release the PC must not see
};

}  // namespace host
