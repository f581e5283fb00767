/*
 * Turns an RgbaImage into a PNG file with libpng's simplified write API.
 */
#include "tools/icon/png_file.h"

#include <png.h>

namespace tools::icon {

bool write_png(const RgbaImage& image, const std::string& path, std::string& error) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    // Row stride 0 means tightly packed rows, so pixels must hold width x height x 4 bytes.
    if (png_image_write_to_file(&png, path.c_str(), 0, image.pixels.data(), 0, nullptr) != 0) return true;
    error = path + ": " + png.message;
    png_image_free(&png);
    return false;
}

}  // namespace tools::icon
