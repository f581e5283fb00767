// Where the picture goes in a frame of a given size, and how it is scaled:
// free of any window system, so the window and the capture's video share it.
#pragma once
#include "host/settings.h"

namespace host::picture {

struct PictureLayout {
    int x = 0, y = 0, width = 0, height = 0;  // destination rectangle, in output pixels
    // Sharp scaling: the picture is first blown up by these whole factors
    // with nearest-pixel sampling, then filtered bilinearly to the rectangle.
    // Integer scaling: the factors themselves.
    int prescale_x = 1, prescale_y = 1;
    bool bilinear = false;
};

// The picture as a monitor shows it: 4:3, or square pixels.
double shown_aspect(int picture_width, int picture_height, AspectChoice aspect);

PictureLayout layout_picture(int picture_width, int picture_height, int output_width, int output_height,
                             AspectChoice aspect, ScalingChoice scaling);
// The sharp scaling alone, for a front end that offers no other (and so
// need not carry the search for whole factors).
PictureLayout sharp_layout(int picture_width, int picture_height, int output_width, int output_height,
                           AspectChoice aspect);

}  // namespace host::picture
