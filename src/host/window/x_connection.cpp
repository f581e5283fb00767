#include "host/window/x_connection.h"

#include <X11/Xlib.h>

namespace host::window {

namespace {

Display* watched = nullptr;
Window watched_window = 0;
XLoss loss = XLoss::none;
XErrorHandler previous_error_handler = nullptr;
XIOErrorHandler previous_io_error_handler = nullptr;

int on_error(Display* display, XErrorEvent* error) {
    if (display == watched && display != nullptr) {
        // What is done to a window or a connection already lost fails too.
        if (loss != XLoss::none) return 0;
        if ((error->error_code == BadWindow || error->error_code == BadDrawable) &&
            error->resourceid == watched_window) {
            loss = XLoss::window;
            return 0;
        }
    }
    return previous_error_handler != nullptr ? previous_error_handler(display, error) : 0;
}

int on_io_error(Display* display) {
    if (display == watched && display != nullptr) {
        loss = XLoss::connection;
        return 0;
    }
    return previous_io_error_handler != nullptr ? previous_io_error_handler(display) : 0;
}

// Xlib calls this after the handler above, where it would end the process.
void on_io_error_exit(Display*, void*) {}

}  // namespace

void watch_x_connection(_XDisplay* display, unsigned long window) {
    watched = display;
    watched_window = window;
    loss = XLoss::none;
    // SDL has put its own handler in by now, which passes errors on to
    // Xlib's: that one is what others go on to. (SDL puts Xlib's back when
    // its video ends.)
    XErrorHandler error_handler = XSetErrorHandler(on_error);
    if (error_handler != on_error) previous_error_handler = error_handler;
    XIOErrorHandler io_error_handler = XSetIOErrorHandler(on_io_error);
    if (io_error_handler != on_io_error) previous_io_error_handler = io_error_handler;
    XSetIOErrorExitHandler(display, on_io_error_exit, nullptr);
}

void forget_x_connection() {
    watched = nullptr;
    watched_window = 0;
}

void x_window_destroyed(unsigned long window) {
    if (window == watched_window && watched != nullptr && loss == XLoss::none) loss = XLoss::window;
}

XLoss x_connection_loss() { return watched != nullptr ? loss : XLoss::none; }

const char* x_display_name() { return watched != nullptr ? DisplayString(watched) : ""; }

}  // namespace host::window
