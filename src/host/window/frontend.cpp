#include "host/window/frontend.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/picture/layout.h"
#include "host/sdl_error.h"
#include "host/window/keys.h"
#include "host/window/window_size.h"
#include "host/window/x_connection.h"

namespace host::window {

namespace {

constexpr const char* window_title = "Dusk Lantern 07";

const char* environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// Where no display answers, SDL goes on to drivers that show nothing at
// all; a window there is a run that no one sees.
bool shows_nothing(const char* driver) {
    for (const char* blind : {"offscreen", "dummy", "evdev"})
        if (driver != nullptr && std::strcmp(driver, blind) == 0) return true;
    return false;
}

}  // namespace

bool display_announced() { return environment("DISPLAY") != nullptr || environment("WAYLAND_DISPLAY") != nullptr; }

WindowFrontend::WindowFrontend(AspectChoice aspect, ScalingChoice scaling) : aspect_(aspect), scaling_(scaling) {}

WindowFrontend::~WindowFrontend() { close(); }

bool WindowFrontend::open(std::string& error) {
    if (!display_announced()) {
        error = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
        return false;
    }
    if (!start_video(error)) return false;
    // X11 takes partial updates of the window's pixels straight from shared
    // memory; going through a GL texture instead redraws the whole window
    // each time, which costs a lot where GL is emulated on the CPU.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && std::string(driver) == "x11") SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Rect usable{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 0, 0};
    WindowSize size = opening_size(usable.w, usable.h, aspect_, scaling_);
    window_ = SDL_CreateWindow(window_title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width, size.height,
                               SDL_WINDOW_RESIZABLE);
    if (window_ == nullptr || SDL_GetWindowSurface(window_) == nullptr) {
        error = "no window can be opened: " + sdl_error();
        close();
        return false;
    }
    SDL_SetWindowMinimumSize(window_, 160, 120);
    SDL_SysWMinfo system{};
    SDL_VERSION(&system.version);
    display_fd_ = -1;
    if (SDL_GetWindowWMInfo(window_, &system) == SDL_TRUE && system.subsystem == SDL_SYSWM_X11) {
        display_fd_ = ConnectionNumber(system.info.x11.display);
        watch_x_connection(system.info.x11.display, system.info.x11.window);
        // SDL passes a DestroyNotify on only this way: a window destroyed from
        // outside is seen at once, not at the next picture drawn into it.
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    }
    redraw_ = true;
    return true;
}

bool WindowFrontend::start_video(std::string& error) {
    // The run reads keys, never text: the X input method's table of compose
    // sequences, thousands of lines parsed at every start, stays empty.
    setenv("XCOMPOSEFILE", "/dev/null", 0);
    const char* x11 = environment("DISPLAY");
    const char* wayland = environment("WAYLAND_DISPLAY");
    const char* forced = environment("SDL_VIDEODRIVER");
    // Only the display systems announced are tried, so that none but a
    // real display can be taken.
    if (forced == nullptr) {
        std::string drivers = x11 != nullptr ? "x11" : "";
        if (wayland != nullptr) drivers += drivers.empty() ? "wayland" : ",wayland";
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    std::string where;
    if (x11 != nullptr) where = std::string("DISPLAY=") + x11;
    if (wayland != nullptr) where += (where.empty() ? "WAYLAND_DISPLAY=" : ", WAYLAND_DISPLAY=") + std::string(wayland);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = "the display cannot be opened (" +
                (forced != nullptr ? std::string("SDL_VIDEODRIVER=") + forced + ": " + sdl_error() : where) + ")";
        return false;
    }
    video_started_ = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (shows_nothing(driver)) {
        error = std::string("SDL's ") + driver + " video driver shows no window";
        close();
        return false;
    }
    return true;
}

void WindowFrontend::close() {
    if (x_connection_loss() != XLoss::none) {
        // A display that went away is let go of without a word to it.
        window_ = nullptr;
        video_started_ = false;
    }
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    window_ = nullptr;
    display_fd_ = -1;
    events_owed_ = false;
    presenter_.drop_held();
    output_.clear();
    output_width_ = output_height_ = 0;
    if (video_started_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        forget_x_connection();
    }
    video_started_ = false;
}

bool WindowFrontend::let_go_if_display_lost() {
    XLoss loss = x_connection_loss();
    if (loss == XLoss::none || window_ == nullptr) return loss != XLoss::none;
    if (loss == XLoss::connection)
        std::fprintf(stderr, "dl07: the display %s went away; the run finishes unseen and unheard\n", x_display_name());
    else std::fprintf(stderr, "dl07: the window was destroyed from outside; the run finishes unseen and unheard\n");
    close();
    closed_by_user_ = true;
    return true;
}

Frontend::Meet WindowFrontend::meet_retrace(const vpc::Machine& machine) const {
    if (window_ == nullptr) return Meet::any_time;
    // Without the display's descriptor events are only seen by looking.
    if (display_fd_ < 0 || presenter_.may_change(machine, machine.retraces() + 1)) return Meet::on_time;
    // A key wakes the run as it comes and reaches the machine at that time:
    // the machine must only not have gone ahead of it.
    return machine.listening_for_keys() ? Meet::frame_late : Meet::any_time;
}

Served WindowFrontend::serve(vpc::Machine& machine, uint64_t wall, bool input_ready) {
    Served served;
    if (window_ == nullptr) return served;
    // Each look at an empty event queue is a round trip to the X server.
    if (!input_ready && !events_owed_ && display_fd_ >= 0) return served;
    events_owed_ = false;
    wall_ = wall;
    key_fed_ = false;
    if (!handle_events(machine)) {
        close();
        closed_by_user_ = true;
        return served;
    }
    if (let_go_if_display_lost()) return served;
    served.key = key_fed_;
    return served;
}

bool WindowFrontend::handle_events(vpc::Machine& machine) {
    SDL_Event event;
    while (x_connection_loss() == XLoss::none && SDL_PollEvent(&event) != 0) {
        switch (event.type) {
        case SDL_QUIT: return false;
        case SDL_SYSWMEVENT:
            if (event.syswm.msg->subsystem == SDL_SYSWM_X11 && event.syswm.msg->msg.x11.event.type == DestroyNotify)
                x_window_destroyed(event.syswm.msg->msg.x11.event.xdestroywindow.window);
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
            case SDL_WINDOWEVENT_CLOSE: return false;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_RESIZED: redraw_ = true; break;
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_RESTORED: exposed_ = true; break;
            default: break;
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            key_event(machine, event.type == SDL_KEYDOWN, event.key.keysym.scancode, event.key.keysym.mod,
                      event.key.repeat != 0);
            break;
        default: break;
        }
    }
    return true;
}

void WindowFrontend::key_event(vpc::Machine& machine, bool down, int sdl_scancode, unsigned modifiers, bool repeat) {
    SDL_Scancode scancode = static_cast<SDL_Scancode>(sdl_scancode);
    bool alt = (modifiers & KMOD_ALT) != 0;
    bool enter = scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER;
    if (down && (scancode == SDL_SCANCODE_F11 || (enter && alt))) {
        swallowed_keys_.insert(sdl_scancode);
        if (!repeat) toggle_full_screen();
        return;
    }
    if (!down && swallowed_keys_.erase(sdl_scancode) != 0) return;
    KeyModifiers m;
    m.shift = (modifiers & KMOD_SHIFT) != 0;
    m.ctrl = (modifiers & KMOD_CTRL) != 0;
    m.alt = alt;
    m.caps_lock = (modifiers & KMOD_CAPS) != 0;
    PcKey key = pc_key(scancode, m);
    if (key.scancode == 0) return;
    // The key reaches the PC when it went down on the wall clock.
    uint64_t when = std::max(machine.now(), wall_);
    if (down) machine.schedule_scancode(when, key.scancode, key.ascii);
    else machine.schedule_scancode(when, static_cast<uint8_t>(key.scancode | 0x80));
    key_fed_ = true;
}

void WindowFrontend::toggle_full_screen() {
    bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    redraw_ = true;
}

void WindowFrontend::retrace(vpc::Machine& machine) {
    if (window_ != nullptr && presenter_.take(machine)) show_due(wall());
}

uint64_t WindowFrontend::next_showing() const {
    // What the presenter answers when no frame is held is the interface's own.
    static_assert(picture::Presenter::nothing_held == no_frame_held);
    return window_ != nullptr ? presenter_.next_due(picture_delay()) : no_frame_held;
}

void WindowFrontend::show_due(uint64_t wall) {
    while (window_ != nullptr && presenter_.show_next(wall, picture_delay(), changed_)) show(changed_);
    if (window_ != nullptr && (redraw_ || exposed_) && presenter_.shown_any()) show({});
}

void WindowFrontend::show(const std::vector<picture::PixelRect>& changed) {
    present(changed, redraw_);
    if (let_go_if_display_lost()) return;
    redraw_ = exposed_ = false;
    // Showing the pixels waits for the X server, and what it sent meanwhile
    // is read then: it is served before the run sleeps again.
    events_owed_ = true;
}

void WindowFrontend::present(const std::vector<picture::PixelRect>& changed, bool everything) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) return;
    const picture::RgbPicture& shown = presenter_.picture();
    picture::PictureLayout layout = picture::layout_picture(shown.width, shown.height, surface->w, surface->h, aspect_,
                                                            scaling_);
    if (scaler_.configure(shown.width, shown.height, layout) || surface->w != output_width_ ||
        surface->h != output_height_ || surface->pixels != drawn_into_)
        everything = true;
    // The scaler draws straight into the window's pixels where they are laid
    // out as its own; otherwise into a buffer of its own, converted after.
    bool direct = surface->format->format == SDL_PIXELFORMAT_RGB888 && surface->pitch == surface->w * 4 &&
                  !SDL_MUSTLOCK(surface);
    if (everything) {
        output_width_ = surface->w;
        output_height_ = surface->h;
        drawn_into_ = surface->pixels;
        if (direct) std::vector<uint32_t>().swap(output_);
        else output_.resize(static_cast<size_t>(output_width_) * static_cast<size_t>(output_height_));
    }
    uint32_t* target = direct ? static_cast<uint32_t*>(surface->pixels) : output_.data();
    auto convert = [&](const SDL_Rect& rect) {
        if (direct) return;
        if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
        uint8_t* into = static_cast<uint8_t*>(surface->pixels) + static_cast<ptrdiff_t>(rect.y) * surface->pitch +
                        rect.x * surface->format->BytesPerPixel;
        SDL_ConvertPixels(
            rect.w, rect.h, SDL_PIXELFORMAT_RGB888,
            &output_[static_cast<size_t>(rect.y) * static_cast<size_t>(output_width_) + static_cast<size_t>(rect.x)],
            output_width_ * 4, surface->format->format, into, surface->pitch);
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    };
    if (everything) {
        scaler_.draw_whole(shown, target, output_width_, output_height_);
        convert({0, 0, output_width_, output_height_});
        SDL_UpdateWindowSurface(window_);
        return;
    }
    std::vector<SDL_Rect> rects;
    auto draw = [&](const picture::PixelRect& source) {
        picture::PixelRect drawn = scaler_.draw(shown, source, target, output_width_);
        if (!drawn.empty()) rects.push_back({drawn.x, drawn.y, drawn.width, drawn.height});
    };
    for (const picture::PixelRect& source : changed) draw(source);
    for (const SDL_Rect& rect : rects) convert(rect);
    if (exposed_) {
        SDL_UpdateWindowSurface(window_);
    } else if (!rects.empty()) {
        SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
    }
}

}  // namespace host::window
