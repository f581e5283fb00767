/*
 * Shows the machine's picture in an SDL window, feeds it the keyboard and holds it to the wall
 * clock. After open succeeds, pace handles window events and waits, while retrace renders a
 * snapshot and presents it if it differs from the one on screen. Events that may have spoilt the
 * window set a redraw flag, which makes the next retrace draw even an unchanged picture. Closing
 * the window releases the SDL objects, and the null window pointer then turns later pace and
 * retrace calls into no-ops.
 */
#include "host/window_frontend.h"

#include <SDL.h>
#include <unistd.h>

#include <cstdlib>

#include "host/window_keys.h"
#include "host/window_layout.h"

namespace host {

namespace {

constexpr const char* window_title = "Dusk Lantern 07";
constexpr int text_width = 720, text_height = 400;

// The text screen at a comfortable size for the desktop: twice, one and a
// half times or once its size, whichever fits.
void initial_size(AspectChoice aspect, int& width, int& height) {
    // With a shape of 4:3 the base is 720 by 540. On a usable area of 1920 by 1080 the limit is
    // 1728 by 972, so twice the size (1440 by 1080) is too tall and one and a half times (1080 by
    // 810) is taken.
    double shape = shown_aspect(text_width, text_height, aspect);
    int base_width = text_width, base_height = static_cast<int>(text_width / shape + 0.5);
    SDL_Rect usable{0, 0, 0, 0};
    bool known = SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0;
    for (double factor : {2.0, 1.5, 1.0}) {
        width = static_cast<int>(base_width * factor);
        height = static_cast<int>(base_height * factor);
        // With no known desktop size the first factor is taken. If none fits, the loop ends with
        // the size at factor 1 still in place.
        if (!known || (width <= usable.w * 9 / 10 && height <= usable.h * 9 / 10)) return;
    }
}

}  // namespace

// A variable that is set but empty counts as not announced.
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
    // Set before the window is made, so that close() also shuts the video subsystem down when a
    // later step fails.
    video_started_ = true;
    int width = 0, height = 0;
    initial_size(aspect_, width, height);
    window_ = SDL_CreateWindow(window_title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_ != nullptr) {
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
        // Falls back to drawing in software where no accelerated renderer can be had.
        if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    // Covers both failures, since without a window the renderer stays null. The error text is read
    // before close(), whose SDL calls could replace it.
    if (renderer_ == nullptr) {
        error = std::string("no window can be opened: ") + SDL_GetError();
        close();
        return false;
    }
    SDL_SetWindowMinimumSize(window_, 160, 120);
    // Gives the window a black picture until the first retrace arrives.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
    clock_.resync(0);
    return true;
}

// May be called again at no cost, as the destructor does after an earlier close: the pointers and
// video_started_ are reset. Textures go before their renderer, and the renderer before its window,
// because SDL frees a renderer's textures along with it.
void WindowFrontend::close() {
    if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
    if (frame_ != nullptr) SDL_DestroyTexture(frame_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    prescaled_ = frame_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    frame_width_ = frame_height_ = prescaled_width_ = prescaled_height_ = 0;
    if (video_started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    video_started_ = false;
}

// Holds the machine back until the wall clock reaches `clock`, handling events between waits. It
// can return early, after a key or once the window is closed.
void WindowFrontend::pace(vpc::Machine& machine, uint64_t clock) {
    if (window_ == nullptr) return;
    if (!pacing_started_) {
        // Virtual time starts now, not when the window was made.
        pacing_started_ = true;
        clock_.resync(machine.now());
    }
    for (;;) {
        if (!handle_events(machine)) {
            // The run goes on to its normal end, at full speed and unseen.
            closed_by_user_ = true;
            close();
            // From here the machine no longer waits for the wall clock, as there is nobody to
            // watch.
            machine.set_free_running(true);
            return;
        }
        // Returns before the time is up so that the machine can run on and take the key just
        // scheduled.
        if (key_fed_) {
            key_fed_ = false;
            return;
        }
        // A wait that ends without reaching the time goes round again, to look for new events.
        if (clock_.wait_until(clock)) return;
    }
}

// Empties the event queue, or stops at the first request to close and leaves the rest unread.
bool WindowFrontend::handle_events(vpc::Machine& machine) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        switch (event.type) {
        case SDL_QUIT: return false;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) return false;
            // Any other window event, such as a resize or an exposure, may have cost the window
            // its contents; the drawing itself waits for the next retrace.
            redraw_ = true;
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET: redraw_ = true; break;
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
    // F11 and Alt+Enter belong to the window. Remembering the key lets its release be dropped too,
    // even if Alt was let go first; otherwise the PC would see a release without a press.
    if (down && (scancode == SDL_SCANCODE_F11 || ((scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER) && alt))) {
        swallowed_keys_.insert(sdl_scancode);
        // A held key repeats its press, which would flip the window back and forth.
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
    // The PC has no such key, so nothing is scheduled.
    if (key.scancode == 0) return;
    // The key reaches the PC when it went down on the wall clock.
    uint64_t when = std::max(machine.now(), clock_.now());
    // A release is the make code with the top bit set and no character: Escape goes down as 0x01
    // and comes up as 0x81.
    machine.schedule_scancode(when, down ? key.scancode : static_cast<uint8_t>(key.scancode | 0x80), down ? key.ascii : 0);
    key_fed_ = true;
}

void WindowFrontend::toggle_full_screen() {
    // SDL_WINDOW_FULLSCREEN_DESKTOP is made of more than one bit, so the masked flags are compared
    // with the whole value and not with zero.
    bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    redraw_ = true;
}

void WindowFrontend::retrace(vpc::Machine& machine) {
    if (window_ == nullptr) return;
    render_picture(take_snapshot(machine), picture_);
    // A picture that did not change since the last retrace is on the screen already.
    if (!redraw_ && picture_.width == shown_.width && picture_.height == shown_.height &&
        picture_.pixels == shown_.pixels)
        return;
    // Swapping makes the new picture the shown one without a copy; the old one's buffer is reused
    // at the next retrace.
    std::swap(picture_, shown_);
    redraw_ = false;
    present();
}

// Uploads shown_ into the frame texture, which is made anew when the picture size changes, as
// between text and graphics modes. False means there is no texture to draw from.
bool WindowFrontend::prepare_textures() {
    if (frame_ == nullptr || frame_width_ != shown_.width || frame_height_ != shown_.height) {
        if (frame_ != nullptr) SDL_DestroyTexture(frame_);
        frame_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, shown_.width,
                                   shown_.height);
        if (frame_ == nullptr) return false;
        frame_width_ = shown_.width;
        frame_height_ = shown_.height;
    }
    // The pitch is in bytes, four to a pixel: a row of 320 pixels takes 1280.
    SDL_UpdateTexture(frame_, nullptr, shown_.pixels.data(), shown_.width * 4);
    return true;
}

void WindowFrontend::present() {
    if (!prepare_textures()) return;
    int output_width = 0, output_height = 0;
    // Asks for the size in pixels, which on a high-DPI display can be larger than the window's own
    // size.
    SDL_GetRendererOutputSize(renderer_, &output_width, &output_height);
    PictureLayout layout = layout_picture(shown_.width, shown_.height, output_width, output_height, aspect_, scaling_);
    SDL_Rect target{layout.x, layout.y, layout.width, layout.height};

    SDL_Texture* source = frame_;
    // Smooth scaling alone would blur the pixels. Enlarging by whole factors first, without
    // smoothing, limits the blur to the edges of the enlarged pixels.
    bool prescale = layout.bilinear && (layout.prescale_x > 1 || layout.prescale_y > 1) &&
                    SDL_RenderTargetSupported(renderer_) == SDL_TRUE;
    if (prescale) {
        // A 320 by 200 picture with factors 3 and 4 gets a texture of 960 by 800.
        int w = shown_.width * layout.prescale_x, h = shown_.height * layout.prescale_y;
        if (prescaled_ == nullptr || prescaled_width_ != w || prescaled_height_ != h) {
            if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
            prescaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
            prescaled_width_ = w;
            prescaled_height_ = h;
        }
        // If the texture or the target cannot be had, source stays the plain frame and the picture
        // is still drawn.
        if (prescaled_ != nullptr && SDL_SetRenderTarget(renderer_, prescaled_) == 0) {
            SDL_SetTextureScaleMode(frame_, SDL_ScaleModeNearest);
            SDL_RenderCopy(renderer_, frame_, nullptr, nullptr);
            source = prescaled_;
        }
        // Drawing must go back to the window, or the clear and copy below would land in the
        // texture.
        SDL_SetRenderTarget(renderer_, nullptr);
    }
    // Clearing the whole output paints the borders around the target black.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_SetTextureScaleMode(source, layout.bilinear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    SDL_RenderCopy(renderer_, source, nullptr, &target);
    SDL_RenderPresent(renderer_);
}

// write() may take fewer bytes than offered, so the loop goes on from where it stopped; an error
// or a zero count ends it.
void WindowFrontend::stdout_written(vpc::Machine&, const uint8_t* bytes, size_t length) {
    size_t done = 0;
    while (done < length) {
        ssize_t n = ::write(STDOUT_FILENO, bytes + done, length - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
}

}  // namespace host
