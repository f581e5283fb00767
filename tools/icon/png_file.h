// Writes an RGBA image as a PNG file, through libpng.
#pragma once
#include <string>

#include "tools/icon/title_icon.h"

namespace tools::icon {

// False with libpng's reason when the file cannot be written.
bool write_png(const RgbaImage& image, const std::string& path, std::string& error);

}  // namespace tools::icon
