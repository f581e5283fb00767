/*
 * Computes where a picture lies in the output and by which whole factors it is enlarged first.
 * Integer scaling searches the pairs of factors that fit; sharp scaling fits a rectangle of the
 * wanted shape and derives the factors from it. fit() serves both, as the fallback of the first
 * and the base of the second. Picture sizes are divisors here and must be above zero.
 */
#include "host/picture/layout.h"

#include <algorithm>
#include <cmath>

namespace host::picture {

namespace {

// The largest rectangle of the given aspect that fits, centred.
PictureLayout fit(double aspect, int output_width, int output_height) {
    PictureLayout l;
    l.width = output_width;
    // Tries the full width first, then the full height if that is too tall: 4:3 in 1000 x 600
    // would need 750 lines, so it becomes 800 x 600 at x 100.
    l.height = static_cast<int>(std::lround(output_width / aspect));
    if (l.height > output_height) {
        l.height = output_height;
        l.width = static_cast<int>(std::lround(output_height * aspect));
    }
    // Rounding can give 0 in a very narrow or flat output; a side is kept at one pixel or more.
    l.width = std::max(l.width, 1);
    l.height = std::max(l.height, 1);
    l.x = (output_width - l.width) / 2;
    l.y = (output_height - l.height) / 2;
    return l;
}

}  // namespace

double shown_aspect(int picture_width, int picture_height, AspectChoice aspect) {
    return aspect == AspectChoice::four_by_three ? 4.0 / 3.0 : static_cast<double>(picture_width) / picture_height;
}

PictureLayout layout_picture(int picture_width, int picture_height, int output_width, int output_height,
                             AspectChoice aspect, ScalingChoice scaling) {
    double wanted = shown_aspect(picture_width, picture_height, aspect);
    if (scaling == ScalingChoice::integer) {
        // Whole factors on each axis. Not every aspect is reachable that way,
        // so: the largest picture among the pairs whose shape comes within a
        // small margin of the best shape that fits.
        constexpr double shape_margin = 0.05;
        int max_x = output_width / picture_width, max_y = output_height / picture_height;
        // The logarithm makes a shape too wide by some ratio as wrong as one too narrow by the
        // same ratio.
        auto shape_error = [&](int kx, int ky) {
            return std::fabs(std::log(static_cast<double>(kx * picture_width) / (ky * picture_height) / wanted));
        };
        // Two passes, since the margin is measured from the best error of all pairs. For 320 x 200
        // in 1920 x 1200 at 4:3, factors 5 and 6 match exactly; 4 and 5 are within the margin but
        // smaller, so 1600 x 1200 wins.
        double best = 1e9;
        for (int ky = 1; ky <= max_y; ++ky)
            for (int kx = 1; kx <= max_x; ++kx) best = std::min(best, shape_error(kx, ky));
        int chosen_x = 0, chosen_y = 0;
        for (int ky = 1; ky <= max_y; ++ky) {
            for (int kx = 1; kx <= max_x; ++kx) {
                if (shape_error(kx, ky) > best + shape_margin) continue;
                if (kx * ky > chosen_x * chosen_y ||
                    (kx * ky == chosen_x * chosen_y && shape_error(kx, ky) < shape_error(chosen_x, chosen_y))) {
                    chosen_x = kx;
                    chosen_y = ky;
                }
            }
        }
        // Still 0 when not even factor 1 fits on both axes, as the loops then never ran.
        if (chosen_x > 0) {
            PictureLayout l;
            l.width = chosen_x * picture_width;
            l.height = chosen_y * picture_height;
            l.x = (output_width - l.width) / 2;
            l.y = (output_height - l.height) / 2;
            l.prescale_x = chosen_x;
            l.prescale_y = chosen_y;
            return l;
        }
        // An output smaller than the picture: fit it, still without blending.
        return fit(wanted, output_width, output_height);
    }
    return sharp_layout(picture_width, picture_height, output_width, output_height, aspect);
}

PictureLayout sharp_layout(int picture_width, int picture_height, int output_width, int output_height,
                           AspectChoice aspect) {
    PictureLayout l = fit(shown_aspect(picture_width, picture_height, aspect), output_width, output_height);
    // Rounded down, so the filter only has to stretch the rest: 720 x 400 shown at 1920 x 1440 is
    // enlarged 2 and 3 times to 1440 x 1200 first.
    l.prescale_x = std::max(1, l.width / picture_width);
    l.prescale_y = std::max(1, l.height / picture_height);
    l.bilinear = true;
    return l;
}

}  // namespace host::picture
