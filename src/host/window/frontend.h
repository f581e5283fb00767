// The run in a desktop window: the VGA picture, scaled sharply at 4:3, and
// the keyboard. Closing the window lets the program finish unseen.
#pragma once
#include <stdint.h>

#include <set>
#include <string>
#include <vector>

#include "host/frontend.h"
#include "host/picture/presenter.h"
#include "host/picture/scaler.h"
#include "host/settings.h"

struct SDL_Window;

namespace host::window {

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
    // False once the user has closed the window.
    bool handle_events(vpc::Machine& machine);
    // After SDL has talked to the X server: true, the window let go of as a
    // closed one and the user told why, once its display was found lost.
    bool let_go_if_display_lost();
    void key_event(vpc::Machine& machine, bool down, int sdl_scancode, unsigned modifiers, bool repeat);
    void toggle_full_screen();
    // Brings the window up to date with the presenter's picture: the
    // `changed` parts of it, and all of it after a resize or an exposure.
    void show(const std::vector<picture::PixelRect>& changed);
    // Draws the `changed` parts of the picture into the window, or all of
    // it when `everything`.
    void present(const std::vector<picture::PixelRect>& changed, bool everything);

    AspectChoice aspect_;
    ScalingChoice scaling_;
    SDL_Window* window_ = nullptr;
    int display_fd_ = -1;  // the X server's connection, where events arrive
    // The screens taken at retraces, held until their sound is heard, and
    // the picture shown.
    picture::Presenter presenter_;
    std::vector<picture::PixelRect> changed_;  // of the screen shown last
    picture::PictureScaler scaler_;
    std::vector<uint32_t> output_;  // the window's pixels, 0x00RRGGBB, where they cannot be drawn in place
    int output_width_ = 0, output_height_ = 0;
    void* drawn_into_ = nullptr;  // the window surface's pixels at the last full draw
    bool redraw_ = true;          // the window's size or contents were lost: scale everything again
    bool exposed_ = false;        // the window needs its pixels shown again
    bool key_fed_ = false;
    bool events_owed_ = false;  // a present may have read events without serving them
    uint64_t wall_ = 0;         // where the wall clock stood when the events were served
    bool video_started_ = false;
    bool closed_by_user_ = false;
    std::set<int> swallowed_keys_;  // window keys whose release the PC must not see
};

}  // namespace host::window
