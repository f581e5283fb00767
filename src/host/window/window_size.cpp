#include "host/window/window_size.h"

#include <algorithm>

#include "host/picture/layout.h"

namespace host::window {

namespace {

constexpr int text_width = 720, text_height = 400;
// Where the desktop's size is not known, the window may take this much.
constexpr int assumed_width = 1600, assumed_height = 1200;

}  // namespace

WindowSize opening_size(int usable_width, int usable_height, AspectChoice aspect, ScalingChoice scaling) {
    bool known = usable_width > 0 && usable_height > 0;
    // A window that fills the desktop leaves no room for its frame or a panel.
    int room_width = (known ? usable_width : assumed_width) * 9 / 10;
    int room_height = (known ? usable_height : assumed_height) * 9 / 10;
    if (scaling == ScalingChoice::integer) {
        picture::PictureLayout fitted = picture::layout_picture(text_width, text_height, room_width, room_height,
                                                                aspect, scaling);
        return {text_width * fitted.prescale_x, text_height * fitted.prescale_y};
    }
    double shape = picture::shown_aspect(text_width, text_height, aspect);
    int base_height = static_cast<int>(text_width / shape + 0.5);
    WindowSize size;
    for (double factor : {2.0, 1.5, 1.0}) {
        size = {static_cast<int>(text_width * factor), static_cast<int>(base_height * factor)};
        if (size.width <= room_width && size.height <= room_height) break;
    }
    return size;
}

}  // namespace host::window
