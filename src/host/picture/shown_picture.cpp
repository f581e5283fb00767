/*
 * Brings the picture up to date by the least work that fits: none, a palette repaint, or a full
 * render and comparison.
 */
#include "host/picture/shown_picture.h"

#include <utility>

#include "host/picture/changed_bands.h"

namespace host::picture {

void ShownPicture::show(ScreenSnapshot screen, std::vector<PixelRect>& changed) {
    changed.clear();
    if (any_ && same_picture(screen_, screen)) return;
    if (!any_ || !palette_repaint_.repaint(screen_, screen, picture_, changed)) {
        render_picture(screen, rendered_);
        changed = changed_bands(picture_, rendered_);
        // Swapped after the comparison, which needs the old pixels.
        std::swap(rendered_, picture_);
    }
    screen_ = std::move(screen);
    any_ = true;
}

}  // namespace host::picture
