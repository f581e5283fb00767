// Checks a screenshot of the dl07 window (raw 8-bit RGB, as ImageMagick
// writes it with "rgb:") against what the screen must show.
//
//   dl07_shot_check title SHOT.rgb W H            the logo in light cyan, filling a 4:3 window
//   dl07_shot_check credits SHOT.rgb W H          the credit lines at full red, and nothing else
//   dl07_shot_check red SHOT.rgb W H              prints the brightest red and how many pixels are at full red
//   dl07_shot_check centred-title SHOT.rgb W H    the title at 4:3, as tall as the shot, between even black bars
//   dl07_shot_check integer-title SHOT.rgb W H KX KY    the 720x400 title blown up KX across and KY down
//   dl07_shot_check integer-credits SHOT.rgb W H KX KY  the 320x200 credits so, at any step of the glow
// W and H: the shot's width and height.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <vector>

namespace {

struct Shot {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // inclusive
    long count = 0;
    void add(int x, int y) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        ++count;
    }
};

bool near(const char* what, double measured, double expected, double tolerance) {
    bool ok = std::fabs(measured - expected) <= tolerance;
    std::printf("%-34s %.4f (expected %.4f +- %.4f) %s\n", what, measured, expected, tolerance, ok ? "ok" : "WRONG");
    return ok;
}

bool four_by_three(const Shot& s) { return near("window width / height", double(s.width) / s.height, 4.0 / 3.0, 0.01); }

// Light cyan (text colour 11) in the logo rows, which fill columns 13 to 68
// (the full-width blocks of logo row 15 reach both edges) and rows 5 to 20:
// a lower half block on top, an upper half block at the bottom.
bool check_title(const Shot& s) {
    bool ok = four_by_three(s);
    std::map<unsigned, long> colours;
    Box logo;
    long lit = 0, off_hue = 0;
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            const unsigned char* p = s.at(x, y);
            if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
            ++lit;
            // Scaling blends the colour with black at glyph edges, nothing else.
            if (std::abs(p[1] - p[2]) > 1 || std::abs(3 * p[0] - p[1]) > 4) ++off_hue;
            ++colours[unsigned(p[0]) << 16 | unsigned(p[1]) << 8 | p[2]];
            if (p[1] >= 128 && y < s.height * 85 / 100) logo.add(x, y);
        }
    }
    unsigned top_colour = 0;
    long top_count = 0;
    for (auto [colour, count] : colours)
        if (count > top_count) top_colour = colour, top_count = count;
    std::printf("%-34s #%06X, %.1f %% of %ld lit pixels\n", "commonest colour", top_colour,
                100.0 * top_count / std::max(lit, 1L), lit);
    std::printf("%-34s %ld\n", "pixels not a shade of it", off_hue);
    ok = ok && top_colour == 0x55FFFF && top_count >= lit / 2 && off_hue == 0;
    if (top_colour != 0x55FFFF) std::printf("the art colour is not light cyan #55FFFF\n");
    double w = s.width, h = s.height;
    ok &= near("logo left edge / width", logo.left / w, 12 * 9 / 720.0, 0.005);
    ok &= near("logo right edge / width", (logo.right + 1) / w, 68 * 9 / 720.0, 0.005);
    ok &= near("logo top / height", logo.top / h, (4 * 16 + 8) / 400.0, 0.005);
    ok &= near("logo bottom / height", (logo.bottom + 1) / h, (19 * 16 + 8) / 400.0, 0.005);
    return ok;
}

bool full_red(const unsigned char* p) { return p[0] == 255 && p[1] == 0 && p[2] == 0; }

// "Art By r4zk" and "Coded By NeB" on the 40 x 25 grid of the 320 x 200
// mode: x from 112, y 72 to 95.
bool check_credits(const Shot& s, bool quiet) {
    Box red, other;
    int brightest = 0;
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            const unsigned char* p = s.at(x, y);
            if (p[1] == 0 && p[2] == 0) brightest = std::max(brightest, int(p[0]));
            if (full_red(p)) red.add(x, y);
            else if (p[0] != 0 || p[1] != 0 || p[2] != 0) {
                // Blends of red and black at the glyph edges are fine; nothing else is.
                if (p[1] != 0 || p[2] != 0) other.add(x, y);
            }
        }
    }
    if (quiet) {
        std::printf("%d %ld\n", brightest, red.count);
        return true;
    }
    bool ok = four_by_three(s);
    std::printf("%-34s %ld\n", "full red pixels", red.count);
    std::printf("%-34s %ld\n", "pixels of any other colour", other.count);
    ok = ok && red.count >= 2000 && other.count == 0;
    double w = s.width, h = s.height;
    ok &= near("credits left edge / width", red.left / w, 112 / 320.0, 0.006);
    ok &= red.right + 1 <= w * 208 / 320 + 3 && red.right + 1 >= w * 200 / 320;
    std::printf("%-34s %.4f (expected from %.4f to %.4f)\n", "credits right edge / width", (red.right + 1) / w,
                200 / 320.0, 208 / 320.0);
    ok &= near("credits top / height", red.top / h, 72 / 200.0, 0.006);
    ok &= red.bottom + 1 <= h * 96 / 200 + 3 && red.bottom + 1 >= h * 92 / 200;
    std::printf("%-34s %.4f (expected from %.4f to %.4f)\n", "credits bottom / height", (red.bottom + 1) / h,
                92 / 200.0, 96 / 200.0);
    return ok;
}

// The title on a screen wider than 4:3 (full screen): the picture at 4:3,
// as tall as the screen, and black bars of one width either side. Where
// the picture lies is told by the logo, which spans cells 12 to 67 and
// lines 71 to 310 of the 720 x 400 text screen.
bool check_centred_title(const Shot& s) {
    Box logo;
    for (int y = 0; y < s.height * 85 / 100; ++y)
        for (int x = 0; x < s.width; ++x)
            if (s.at(x, y)[1] >= 128) logo.add(x, y);
    if (logo.count == 0) {
        std::printf("no logo in the shot\n");
        return false;
    }
    double width = (logo.right + 1 - logo.left) * 720.0 / (56 * 9);
    double height = (logo.bottom + 1 - logo.top) * 400.0 / (15 * 16);
    double left = logo.left - width * (12 * 9) / 720.0, top = logo.top - height * (4 * 16 + 7) / 400.0;
    double right = s.width - left - width, bottom = s.height - top - height;
    std::printf("%-34s %.1f x %.1f at %.1f, %.1f\n", "picture, as the logo places it", width, height, left, top);
    std::printf("%-34s left %.1f, right %.1f\n", "bars", left, right);
    bool ok = near("picture width / height", width / height, 4.0 / 3.0, 0.01);
    ok &= near("right bar less left bar (pixels)", right - left, 0, 4);
    ok &= near("space above the picture (pixels)", top, 0, 3);
    ok &= near("space below the picture (pixels)", bottom, 0, 3);
    long lit_in_bars = 0;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if ((x < left - 1 || x > s.width - right) && (s.at(x, y)[0] | s.at(x, y)[1] | s.at(x, y)[2]) != 0)
                ++lit_in_bars;
    std::printf("%-34s %ld\n", "lit pixels in the bars", lit_in_bars);
    return ok && lit_in_bars == 0;
}

// Whole-number scaling: the picture, `width` x `height`, blown up `kx`
// across and `ky` down and centred, each of its pixels a block of one
// colour and the rest of the shot black. Reads the picture back.
bool read_blocks(const Shot& s, int width, int height, int kx, int ky, Shot& picture) {
    int left = (s.width - width * kx) / 2, top = (s.height - height * ky) / 2;
    long unlike_block = 0, lit_outside = 0;
    picture.width = width;
    picture.height = height;
    picture.rgb.assign(static_cast<size_t>(width) * height * 3, 0);
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            const unsigned char* p = s.at(x, y);
            int px = x - left, py = y - top;
            if (px < 0 || py < 0 || px >= width * kx || py >= height * ky) {
                lit_outside += p[0] != 0 || p[1] != 0 || p[2] != 0;
                continue;
            }
            const unsigned char* corner = s.at(left + px / kx * kx, top + py / ky * ky);
            unlike_block += std::memcmp(p, corner, 3) != 0;
            std::memcpy(&picture.rgb[(static_cast<size_t>(py / ky) * width + px / kx) * 3], corner, 3);
        }
    }
    std::printf("%-34s %dx%d at %d,%d\n", "picture", width * kx, height * ky, left, top);
    std::printf("%-34s %ld\n", "pixels unlike their block", unlike_block);
    std::printf("%-34s %ld\n", "lit pixels outside the picture", lit_outside);
    return left >= 0 && top >= 0 && unlike_block == 0 && lit_outside == 0;
}

bool exactly(const char* what, int measured, int expected) {
    std::printf("%-34s %d (expected %d) %s\n", what, measured, expected, measured == expected ? "ok" : "WRONG");
    return measured == expected;
}

bool within(const char* what, int measured, int from, int to) {
    bool ok = measured >= from && measured <= to;
    std::printf("%-34s %d (expected %d to %d) %s\n", what, measured, from, to, ok ? "ok" : "WRONG");
    return ok;
}

// The title at whole factors: the logo in light cyan and nothing blended,
// in cells 12 to 67 of the text screen, from the lower half block of row 4
// to the upper half block of row 19 (the 9x16 font's half blocks part after
// the cell's seventh line).
bool check_integer_title(const Shot& s, int kx, int ky) {
    Shot picture;
    bool ok = read_blocks(s, 720, 400, kx, ky, picture);
    Box logo;
    long other = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const unsigned char* p = picture.at(x, y);
            if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
            if (p[0] != 0x55 || p[1] != 0xFF || p[2] != 0xFF) ++other;
            if (y < 340) logo.add(x, y);
        }
    }
    std::printf("%-34s %ld\n", "lit pixels not #55FFFF", other);
    ok &= other == 0;
    ok &= exactly("logo left edge", logo.left, 12 * 9);
    ok &= exactly("logo right edge", logo.right + 1, 68 * 9);
    ok &= exactly("logo top", logo.top, 4 * 16 + 7);
    ok &= exactly("logo bottom", logo.bottom + 1, 19 * 16 + 7);
    return ok;
}

// The credits at whole factors, at any step of the glow: the two lines in
// one shade of red, x from 112, y 72 to 95 of the 320 x 200 screen.
bool check_integer_credits(const Shot& s, int kx, int ky) {
    Shot picture;
    bool ok = read_blocks(s, 320, 200, kx, ky, picture);
    Box red;
    std::map<unsigned, long> shades;
    long other = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const unsigned char* p = picture.at(x, y);
            if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
            if (p[1] != 0 || p[2] != 0) ++other;
            else red.add(x, y), ++shades[p[0]];
        }
    }
    std::printf("%-34s %ld in %zu shades\n", "red pixels", red.count, shades.size());
    std::printf("%-34s %ld\n", "lit pixels not red", other);
    ok &= other == 0 && shades.size() == 1 && red.count > 0;
    ok &= exactly("credits left edge", red.left, 112);
    ok &= within("credits right edge", red.right + 1, 200, 208);
    ok &= exactly("credits top", red.top, 72);
    ok &= within("credits bottom", red.bottom + 1, 92, 96);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    bool integer = argc == 7 && std::strncmp(argv[1], "integer-", 8) == 0;
    if (argc != 5 && !integer) {
        std::fprintf(stderr,
                     "usage: dl07_shot_check title|centred-title|credits|red SHOT.rgb WIDTH HEIGHT\n"
                     "       dl07_shot_check integer-title|integer-credits SHOT.rgb WIDTH HEIGHT KX KY\n");
        return 2;
    }
    Shot s;
    s.width = std::atoi(argv[3]);
    s.height = std::atoi(argv[4]);
    std::ifstream in(argv[2], std::ios::binary);
    s.rgb.assign(std::istreambuf_iterator<char>(in), {});
    if (s.width <= 0 || s.height <= 0 || s.rgb.size() != static_cast<size_t>(s.width) * s.height * 3) {
        std::fprintf(stderr, "dl07_shot_check: %s is not a %sx%s RGB picture\n", argv[2], argv[3], argv[4]);
        return 2;
    }
    if (integer) {
        int kx = std::atoi(argv[5]), ky = std::atoi(argv[6]);
        if (kx <= 0 || ky <= 0) {
            std::fprintf(stderr, "dl07_shot_check: the factors must be whole numbers from 1\n");
            return 2;
        }
        if (std::strcmp(argv[1], "integer-title") == 0) return check_integer_title(s, kx, ky) ? 0 : 1;
        if (std::strcmp(argv[1], "integer-credits") == 0) return check_integer_credits(s, kx, ky) ? 0 : 1;
    }
    if (std::strcmp(argv[1], "title") == 0) return check_title(s) ? 0 : 1;
    if (std::strcmp(argv[1], "centred-title") == 0) return check_centred_title(s) ? 0 : 1;
    if (std::strcmp(argv[1], "credits") == 0) return check_credits(s, false) ? 0 : 1;
    if (std::strcmp(argv[1], "red") == 0) return check_credits(s, true) ? 0 : 1;
    std::fprintf(stderr, "dl07_shot_check: no check named %s\n", argv[1]);
    return 2;
}
