/*
 * Builds a PNG in memory. encode_png first looks for a palette, which settles how many bytes a
 * pixel takes, then lays out the enlarged rows, each behind a filter byte, and packs them with
 * zlib into a single IDAT chunk. The other chunks are added around it in the order the format asks
 * for, with the pixel shape and palette before the image data.
 */
#include "host/capture/png_writer.h"

#include "host/capture/out_of_memory.h"

#include <zlib.h>

#include <numeric>
#include <unordered_map>

namespace host::capture {

namespace {

constexpr uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t colour_type_rgb = 2, colour_type_palette = 3;
constexpr uint8_t filter_none = 0;

// Most significant byte first, as PNG stores its numbers: 720 becomes 00 00 02 D0.
void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void put_chunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
    put_u32(out, static_cast<uint32_t>(data.size()));
    // Taken after the length is written, because the checksum covers the type and the data but not
    // the length.
    size_t start = out.size();
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(type[i]));
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
    put_u32(out, static_cast<uint32_t>(crc));
}

std::vector<uint8_t> deflate_all(const std::vector<uint8_t>& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(size);
    // With room for the worst case, only memory can fail it.
    if (compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK)
        out_of_memory();
    // compress2 has replaced the worst-case bound in size with the number of bytes it really used.
    packed.resize(size);
    return packed;
}

// Colour -> palette slot, in order of first appearance; empty when there are
// more than 256.
std::vector<uint32_t> palette_of(const picture::RgbPicture& picture, std::unordered_map<uint32_t, uint8_t>& slot) {
    std::vector<uint32_t> palette;
    for (uint32_t colour : picture.pixels) {
        // Known colours are passed over before the limit is tested, so exactly 256 colours still
        // fit and only a 257th gives up.
        if (slot.count(colour) != 0) continue;
        if (palette.size() == 256) return {};
        slot.emplace(colour, static_cast<uint8_t>(palette.size()));
        palette.push_back(colour);
    }
    return palette;
}

// The pixel shape that makes the whole picture 4:3, as pixels per unit along
// each axis with the unit left unknown: the chunk then gives the shape only.
// 720 x 400 gives 27:20, 320 x 200 gives 6:5.
std::vector<uint8_t> four_by_three_pixels(int width, int height) {
    // A 4:3 picture needs pixels whose width to height is 4 * height to 3 * width, and pixels per
    // unit run the other way round. 320 x 200 gives 960 and 800, which divided by 160 are 6 and 5.
    // Scaling both axes alike would cancel out, so the unscaled size will do.
    uint32_t per_unit_x = 3u * static_cast<uint32_t>(width), per_unit_y = 4u * static_cast<uint32_t>(height);
    uint32_t common = std::gcd(per_unit_x, per_unit_y);
    std::vector<uint8_t> data;
    put_u32(data, per_unit_x / common);
    put_u32(data, per_unit_y / common);
    data.push_back(0);  // unit unknown
    return data;
}

}  // namespace

std::vector<uint8_t> encode_png(const picture::RgbPicture& picture, int scale, host::AspectChoice aspect) {
    const uint32_t width = static_cast<uint32_t>(picture.width * scale);
    const uint32_t height = static_cast<uint32_t>(picture.height * scale);
    std::unordered_map<uint32_t, uint8_t> slot;
    std::vector<uint32_t> palette = palette_of(picture, slot);
    const bool indexed = !palette.empty();
    const size_t bytes_per_pixel = indexed ? 1 : 3;

    std::vector<uint8_t> raw;
    // Each row has one filter byte before its pixels: 320 x 200 at scale 2 with a palette takes
    // 400 * 641 = 256400 bytes.
    raw.reserve(height * (1 + width * bytes_per_pixel));
    std::vector<uint8_t> line;
    for (int y = 0; y < picture.height; ++y) {
        line.assign(1, filter_none);
        for (int x = 0; x < picture.width; ++x) {
            uint32_t colour = picture.at(x, y);
            for (int k = 0; k < scale; ++k) {
                if (indexed) {
                    line.push_back(slot[colour]);
                } else {
                    // Colours hold red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, so
                    // 0xAA5500 is stored as AA 55 00.
                    line.push_back(static_cast<uint8_t>(colour >> 16));
                    line.push_back(static_cast<uint8_t>(colour >> 8));
                    line.push_back(static_cast<uint8_t>(colour));
                }
            }
        }
        // The widened row is built once and repeated with its filter byte, which gives the
        // vertical scaling.
        for (int k = 0; k < scale; ++k) raw.insert(raw.end(), line.begin(), line.end());
    }

    std::vector<uint8_t> out(signature, signature + sizeof signature);
    std::vector<uint8_t> header;
    put_u32(header, width);
    put_u32(header, height);
    header.push_back(8);  // bits per sample or palette index
    header.push_back(indexed ? colour_type_palette : colour_type_rgb);
    header.insert(header.end(), {0, 0, 0});  // deflate, adaptive filtering, no interlace
    put_chunk(out, "IHDR", header);
    // Square pixels need no word: a viewer assumes them.
    if (aspect == host::AspectChoice::four_by_three)
        put_chunk(out, "pHYs", four_by_three_pixels(picture.width, picture.height));
    if (indexed) {
        std::vector<uint8_t> entries;
        for (uint32_t colour : palette)
            entries.insert(entries.end(), {static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                                           static_cast<uint8_t>(colour)});
        put_chunk(out, "PLTE", entries);
    }
    put_chunk(out, "IDAT", deflate_all(raw));
    // The end mark has no data: its length is 0 and its checksum covers the type alone.
    put_chunk(out, "IEND", {});
    return out;
}

}  // namespace host::capture
