// The size the window opens at: the text screen, which the run shows first,
// as large as sits comfortably on the desktop.
#pragma once
#include "host/settings.h"

namespace host::window {

struct WindowSize {
    int width = 0, height = 0;
};

// `usable_width` x `usable_height` is the desktop's room for windows, 0 x 0
// where it is not known. Sharp scaling: the 4:3 (or square-pixel) text
// screen twice, one and a half times or once its size. Integer scaling: the
// text screen blown up by the whole factors, across and down, whose shape
// comes nearest the aspect, so that the picture fills the window.
WindowSize opening_size(int usable_width, int usable_height, AspectChoice aspect, ScalingChoice scaling);

}  // namespace host::window
