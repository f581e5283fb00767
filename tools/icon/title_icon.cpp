/*
 * Runs the intro on a virtual machine, keeps one frame of it, and shrinks the logo found there
 * into square icons. An observer captures the frame during the run; the lit rectangle is then
 * measured once and can serve icons of several sizes. Scaling works out box filter weights for
 * columns and rows separately and multiplies them per pixel, summing in linear light before going
 * back to sRGB.
 */
#include "tools/icon/title_icon.h"

#include <algorithm>
#include <cmath>

#include "app/program_run.h"
#include "host/picture/layout.h"
#include "vpc/machine.h"

namespace tools::icon {

namespace {

// The logo takes text rows 5 to 20; the signature on row 23 would be a
// smudge at icon sizes, so the search for lit pixels stops above it.
constexpr int logo_last_text_row = 20;
constexpr int text_cell_height = 16;

// The first gated speaker change arms the watcher, and the next retrace in text mode renders the
// picture. After that have_title_ blocks further retraces, so later screens cannot overwrite the
// title.
class TitleWatcher : public vpc::Observer {
public:
    explicit TitleWatcher(host::picture::RgbPicture& title) : title_(title) {}
    void speaker_changed(vpc::Machine&, const vpc::SpeakerChange& change) override {
        if (change.gate) tune_started_ = true;
    }
    void retrace(vpc::Machine& machine) override {
        if (!tune_started_ || have_title_ || !machine.is_text_mode()) return;
        host::picture::render_picture(host::picture::take_snapshot(machine), title_);
        have_title_ = true;
    }
    bool have_title() const { return have_title_; }

private:
    host::picture::RgbPicture& title_;
    bool tune_started_ = false, have_title_ = false;
};

// Averaging needs linear values: black and white mix to 0.5, which to_srgb turns into 188, where
// averaging the sRGB bytes would give a darker 128.
double to_linear(uint32_t channel) {
    double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

uint8_t to_srgb(double linear) {
    // Summed weights can drift just past 1 by rounding; the clamp keeps the result within a byte.
    linear = std::clamp(linear, 0.0, 1.0);
    double c = linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
    return static_cast<uint8_t>(std::lround(c * 255));
}

// How much of the output pixel [from, from + 1) a source span of `scale`
// output pixels a source pixel covers, for every source pixel: a box filter
// along one axis, as weights[output][k] for source pixels first[output] + k.
struct AxisWeights {
    std::vector<int> first;
    std::vector<std::vector<double>> weights;
};

// At scale 0.4 and offset 0, output pixel 0 covers source [0, 2.5) and gets weights 0.4, 0.4 and
// 0.2. They add up to 1 wherever the span lies wholly inside the source.
AxisWeights box_weights(int source_size, double scale, double offset, int output_size) {
    AxisWeights axis;
    axis.first.resize(static_cast<size_t>(output_size));
    axis.weights.resize(static_cast<size_t>(output_size));
    for (int o = 0; o < output_size; ++o) {
        // Output pixel o covers source coordinates [lo, hi).
        double lo = (o - offset) / scale, hi = (o + 1 - offset) / scale;
        int begin = std::max(0, static_cast<int>(std::floor(lo)));
        // Output pixels in the margin end up with end <= begin and so no weights; those on the
        // edge sum to less than 1 and fade to black.
        int end = std::min(source_size, static_cast<int>(std::ceil(hi)));
        axis.first[static_cast<size_t>(o)] = begin;
        for (int s = begin; s < end; ++s) {
            double covered = std::min(hi, s + 1.0) - std::max(lo, static_cast<double>(s));
            axis.weights[static_cast<size_t>(o)].push_back(std::max(0.0, covered) * scale);
        }
    }
    return axis;
}

// Coverage of the output pixel (x, y) by a rounded square of the whole
// size, sampled 4 x 4, so that the corners are smooth.
double square_coverage(int x, int y, int size) {
    double radius = size / 8.0;
    int inside = 0;
    for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
            double px = x + (sx + 0.5) / 4, py = y + (sy + 0.5) / 4;
            // Distance past the straight part of the side, 0 between the corners. Only where dx
            // and dy are both positive can a sample fall outside the arc.
            double dx = std::max({radius - px, 0.0, px - (size - radius)});
            double dy = std::max({radius - py, 0.0, py - (size - radius)});
            inside += dx * dx + dy * dy <= radius * radius;
        }
    return inside / 16.0;
}

}  // namespace

bool draw_title_screen(host::picture::RgbPicture& title) {
    vpc::Setup setup;
    setup.time_of_day = {0, 0, 0, 0};
    vpc::Machine machine(setup);
    TitleWatcher watcher(title);
    machine.set_observer(&watcher);
    vpc::RunResult result = machine.run([] { intro_main(); });
    // The watcher is destroyed before the machine, so the machine must not keep a pointer to it.
    machine.set_observer(nullptr);
    return result.outcome == vpc::Outcome::exited && watcher.have_title();
}

Area logo_area(const host::picture::RgbPicture& title) {
    // Inverted bounds: the first lit pixel replaces all four, and right stays -1 if there is none.
    int left = title.width, right = -1, top = title.height, bottom = -1;
    int rows = std::min(title.height, logo_last_text_row * text_cell_height);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < title.width; ++x)
            if (title.at(x, y) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0) return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

RgbaImage make_icon(const host::picture::RgbPicture& picture, const Area& area, int size) {
    RgbaImage icon;
    icon.width = icon.height = size;
    icon.pixels.assign(static_cast<size_t>(size) * size * 4, 0);
    // An empty area gives a fully transparent icon, without the black square.
    if (area.width <= 0 || area.height <= 0 || size <= 0) return icon;

    // A picture pixel's width over its height as a 4:3 monitor shows it.
    double pixel_aspect = host::picture::shown_aspect(picture.width, picture.height,
                                                      host::AspectChoice::four_by_three) *
                          picture.height / picture.width;
    double margin = size / 16.0;
    double room = size - 2 * margin;
    // The tighter side decides. At size 64 the room is 56; a 400 x 100 area with pixel_aspect 0.75
    // gives min(0.56, 0.187), filling the width and about 19 pixels of height.
    double scale_y = std::min(room / area.height, room / (area.width * pixel_aspect));
    double scale_x = scale_y * pixel_aspect;
    double offset_x = (size - area.width * scale_x) / 2, offset_y = (size - area.height * scale_y) / 2;
    AxisWeights columns = box_weights(area.width, scale_x, offset_x, size);
    AxisWeights rows = box_weights(area.height, scale_y, offset_y, size);

    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double sum[3] = {0, 0, 0};
            const auto& wy = rows.weights[static_cast<size_t>(y)];
            const auto& wx = columns.weights[static_cast<size_t>(x)];
            for (size_t j = 0; j < wy.size(); ++j)
                for (size_t i = 0; i < wx.size(); ++i) {
                    // The weights count from the area's corner, hence the added area.x and area.y.
                    uint32_t rgb = picture.at(area.x + columns.first[static_cast<size_t>(x)] + static_cast<int>(i),
                                              area.y + rows.first[static_cast<size_t>(y)] + static_cast<int>(j));
                    double w = wx[i] * wy[j];
                    sum[0] += w * to_linear(rgb >> 16 & 0xFF);
                    sum[1] += w * to_linear(rgb >> 8 & 0xFF);
                    sum[2] += w * to_linear(rgb & 0xFF);
                }
            uint8_t* out = &icon.pixels[(static_cast<size_t>(y) * size + x) * 4];
            for (int c = 0; c < 3; ++c) out[c] = to_srgb(sum[c]);
            // Coverage goes into alpha alone; the colour stays unmultiplied, as RgbaImage
            // requires.
            out[3] = static_cast<uint8_t>(std::lround(square_coverage(x, y, size) * 255));
        }
    return icon;
}

}  // namespace tools::icon
