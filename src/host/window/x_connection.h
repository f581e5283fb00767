// The window's X connection, watched for its loss: the server ending, the
// connection killed (as `xkill` does), the window destroyed from outside.
// Xlib's default handlers end the whole program at the first of these,
// with its texts unwritten; here a lost display is met as a closed window.
//
// Once the connection is gone, nothing may call into Xlib on it again:
// each call would find the dead socket and report it once more, and SDL's
// second connection to the same server, unused during a run, ends the
// program when SDL closes it. SDL's video is then left as it is until the
// process ends, and the server has let go of the window already.
#pragma once

struct _XDisplay;

namespace host::window {

enum class XLoss {
    none,
    window,      // the window was destroyed, the connection lives on
    connection,  // the connection broke: the server ended, or it was killed
};

// Takes the errors of `display`, where `window` is SDL's window, from Xlib's
// default handlers; others still go where they went.
void watch_x_connection(_XDisplay* display, unsigned long window);
// The window was closed: its errors go where they went before.
void forget_x_connection();
// A DestroyNotify for `window` came.
void x_window_destroyed(unsigned long window);
XLoss x_connection_loss();
// The display's name, as Xlib knows it, for a message.
const char* x_display_name();

}  // namespace host::window
