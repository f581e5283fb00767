// dl07_icon: draws the desktop icon from the title screen at build time, so
// that no picture of the glyphs is kept in the sources.
//
//   dl07_icon OUTDIR NAME SIZE...
//
// writes OUTDIR/SIZExSIZE/apps/NAME.png for each size, as the hicolor
// icon theme lays its icons out.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tools/icon/png_file.h"
#include "tools/icon/title_icon.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: dl07_icon OUTDIR NAME SIZE...\n");
        return 2;
    }
    host::picture::RgbPicture title;
    if (!tools::icon::draw_title_screen(title)) {
        std::fprintf(stderr, "dl07_icon: the run never showed the title screen\n");
        return 1;
    }
    tools::icon::Area logo = tools::icon::logo_area(title);
    for (int i = 3; i < argc; ++i) {
        int size = std::atoi(argv[i]);
        if (size < 8 || size > 1024) {
            std::fprintf(stderr, "dl07_icon: %s is no icon size (8 to 1024)\n", argv[i]);
            return 2;
        }
        std::string dir = std::string(argv[1]) + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
        std::error_code made;
        std::filesystem::create_directories(dir, made);
        std::string error;
        if (made ||
            !tools::icon::write_png(tools::icon::make_icon(title, logo, size), dir + "/" + argv[2] + ".png", error)) {
            std::fprintf(stderr, "dl07_icon: %s\n", made ? (dir + ": " + made.message()).c_str() : error.c_str());
            return 1;
        }
    }
    return 0;
}
