// Checks a screenshot of the dl07 window (raw 8-bit RGB, as ImageMagick
// writes it with "rgb:") against what the screen must show.
//
//   dl07_shot_check title   SHOT.rgb WIDTH HEIGHT   the logo in light cyan, filling a 4:3 window
//   dl07_shot_check credits SHOT.rgb WIDTH HEIGHT   the credit lines at full red, and nothing else
//   dl07_shot_check red     SHOT.rgb WIDTH HEIGHT   prints the brightest red and how many pixels are at full red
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
    std::printf("%-34s #%06X, %.1f %% of %ld lit pixels\n", "commonest colour", top_colour, 100.0 * top_count / std::max(lit, 1L), lit);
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
    std::printf("%-34s %.4f (expected from %.4f to %.4f)\n", "credits right edge / width", (red.right + 1) / w, 200 / 320.0, 208 / 320.0);
    ok &= near("credits top / height", red.top / h, 72 / 200.0, 0.006);
    ok &= red.bottom + 1 <= h * 96 / 200 + 3 && red.bottom + 1 >= h * 92 / 200;
    std::printf("%-34s %.4f (expected from %.4f to %.4f)\n", "credits bottom / height", (red.bottom + 1) / h, 92 / 200.0, 96 / 200.0);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: dl07_shot_check title|credits|red SHOT.rgb WIDTH HEIGHT\n");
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
    if (std::strcmp(argv[1], "title") == 0) return check_title(s) ? 0 : 1;
    if (std::strcmp(argv[1], "credits") == 0) return check_credits(s, false) ? 0 : 1;
    if (std::strcmp(argv[1], "red") == 0) return check_credits(s, true) ? 0 : 1;
    std::fprintf(stderr, "dl07_shot_check: no check named %s\n", argv[1]);
    return 2;
}
