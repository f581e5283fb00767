#include "host/window/frontend.h"

#include <SDL.h>

#include <cstdlib>

#include "host/window/keys.h"
#include "host/picture/layout.h"

namespace host {

namespace {

constexpr const char* window_title = "Dusk Lantern 07";
constexpr int text_width = 720, text_height = 400;

// The text screen at a comfortable size for the desktop: twice, one and a
// half times or once its size, whichever fits.
void initial_size(AspectChoice aspect, int& width, int& height) {
    double shape = shown_aspect(text_width, text_height, aspect);
    int base_width = text_width, base_height = static_cast<int>(text_width / shape + 0.5);
    SDL_Rect usable{0, 0, 0, 0};
    bool known = SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0;
    for (double factor : {2.0, 1.5, 1.0}) {
        width = static_cast<int>(base_width * factor);
        height = static_cast<int>(base_height * factor);
        if (!known || (width <= usable.w * 9 / 10 && height <= usable.h * 9 / 10)) return;
    }
}

}  // namespace

bool display_announced() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

WindowFrontend::WindowFrontend(AspectChoice aspect, ScalingChoice scaling) : aspect_(aspect), scaling_(scaling) {}

WindowFrontend::~WindowFrontend() { close(); }

bool WindowFrontend::open(std::string& error) {
    if (!display_announced()) {
        error = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("the display cannot be opened: ") + SDL_GetError();
        return false;
    }
    video_started_ = true;
    // X11 takes partial updates of the window's pixels straight from shared
    // memory; going through a GL texture instead redraws the whole window
    // each time, which costs a lot where GL is emulated on the CPU.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && std::string(driver) == "x11") SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    int width = 0, height = 0;
    initial_size(aspect_, width, height);
    window_ = SDL_CreateWindow(window_title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_RESIZABLE);
    if (window_ == nullptr || SDL_GetWindowSurface(window_) == nullptr) {
        error = std::string("no window can be opened: ") + SDL_GetError();
        close();
        return false;
    }
    SDL_SetWindowMinimumSize(window_, 160, 120);
    redraw_ = true;
    clock_.resync(0);
    return true;
}

void WindowFrontend::close() {
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    window_ = nullptr;
    output_.clear();
    output_width_ = output_height_ = 0;
    if (video_started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    video_started_ = false;
}

void WindowFrontend::pace(vpc::Machine& machine, uint64_t clock) {
    if (window_ == nullptr) return;
    if (!pacing_started_) {
        // Virtual time starts now, not when the window was made.
        pacing_started_ = true;
        clock_.resync(machine.now());
    }
    for (;;) {
        if (!handle_events(machine)) {
            close();
            closed_by_user_ = true;
            return;
        }
        if (key_fed_) {
            key_fed_ = false;
            return;
        }
        if (clock_.wait_until(clock)) return;
    }
}

bool WindowFrontend::handle_events(vpc::Machine& machine) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        switch (event.type) {
        case SDL_QUIT: return false;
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
    uint64_t when = std::max(machine.now(), clock_.now());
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
    if (window_ == nullptr) return;
    ScreenSnapshot screen = take_snapshot(machine);
    bool same = screen_seen_ && same_picture(last_screen_, screen);
    if (same && !redraw_ && !exposed_) return;
    PixelRect changed{};
    if (!same) {
        render_picture(screen, picture_);
        changed = changed_area(shown_, picture_);
        std::swap(picture_, shown_);
        last_screen_ = std::move(screen);
        screen_seen_ = true;
    }
    present(changed, redraw_);
    redraw_ = exposed_ = false;
}

void WindowFrontend::present(const PixelRect& changed, bool everything) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) return;
    PictureLayout layout = layout_picture(shown_.width, shown_.height, surface->w, surface->h, aspect_, scaling_);
    if (scaler_.configure(shown_.width, shown_.height, layout) || surface->w != output_width_ ||
        surface->h != output_height_)
        everything = true;
    PixelRect drawn;
    if (everything) {
        output_width_ = surface->w;
        output_height_ = surface->h;
        output_.assign(static_cast<size_t>(output_width_) * static_cast<size_t>(output_height_), 0);
        scaler_.draw(shown_, {0, 0, shown_.width, shown_.height}, output_.data(), output_width_);
        drawn = {0, 0, output_width_, output_height_};
    } else {
        drawn = scaler_.draw(shown_, changed, output_.data(), output_width_);
    }
    if (!drawn.empty()) {
        if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
        uint8_t* target = static_cast<uint8_t*>(surface->pixels) + static_cast<ptrdiff_t>(drawn.y) * surface->pitch +
                          drawn.x * surface->format->BytesPerPixel;
        SDL_ConvertPixels(drawn.width, drawn.height, SDL_PIXELFORMAT_RGB888,
                          &output_[static_cast<size_t>(drawn.y) * static_cast<size_t>(output_width_) +
                                   static_cast<size_t>(drawn.x)],
                          output_width_ * 4, surface->format->format, target, surface->pitch);
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    }
    if (everything || exposed_) {
        SDL_UpdateWindowSurface(window_);
    } else if (!drawn.empty()) {
        SDL_Rect rect{drawn.x, drawn.y, drawn.width, drawn.height};
        SDL_UpdateWindowSurfaceRects(window_, &rect, 1);
    }
}

}  // namespace host
