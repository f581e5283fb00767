// Packs a flat .COM image behind the unpacker stub (unpacker.S), so that the
// 32-bit code -m16 emits, heavy with prefixes, costs fewer bytes on disk and
// unpacks in a moment.
//
//   dl07_com_packer <unpacker.bin> <image.bin> <out.COM> [<code.bin>]
//
// code.bin, the image's code alone (its first bytes), tells where its data
// begins, which the stream codes apart (stream_format.h); without it the
// whole image counts as code.
//
// The image goes through the call filter (call_filter.h), is split into
// literals and copies (optimal_parse.h) and range-coded bit by bit in
// adaptive slots (stream_format.h). The split is priced by the slots' state
// of the split before (the first by no state at all), a few times over, and
// the smallest stream is kept.
// It is decoded again here, by the stub's rules, and compared with the image
// before anything is written.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "call_filter.h"
#include "optimal_parse.h"
#include "stream_format.h"
#include "stub_layout.h"

namespace {

using namespace dos::packer;

constexpr int parse_rounds = 12;

bool read_file(const std::string& path, Bytes& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

// Whether the stream unpacks to `filtered` whatever bytes follow it: all of
// them between the two extremes, if both do.
bool unpacks_to(const Bytes& stream, const Bytes& filtered, size_t data_from) {
    Bytes check;
    for (uint8_t fill : {0x00, 0xFF})
        if (!unpack(stream, filtered.size(), data_from, check, fill) || check != filtered) return false;
    return true;
}

Bytes pack(const Bytes& filtered, size_t data_from) {
    OptimalParser parser(filtered, data_from);
    BitCosts costs;
    PathCosts path;
    Bytes best;
    for (int round = 0; round < parse_rounds; ++round) {
        std::vector<Token> tokens = parser.parse(costs, round > 0 ? &path : nullptr);
        Bytes stream = encode(filtered, tokens, data_from);
        if (best.empty() || stream.size() < best.size()) best = stream;
        costs = costs_of(filtered, data_from, tokens);
        path = path_costs_of(filtered, data_from, tokens);
    }
    // The encoder's last bytes pin the code down for any bytes after them;
    // those that no decoding needs go.
    Bytes shorter = best;
    while (!shorter.empty()) {
        shorter.pop_back();
        if (!unpacks_to(shorter, filtered, data_from)) break;
        best = shorter;
    }
    return best;
}

void put_word(Bytes& b, size_t at, uint32_t value) {
    b[at] = static_cast<uint8_t>(value);
    b[at + 1] = static_cast<uint8_t>(value >> 8);
}

int fail(const std::string& message) {
    std::fprintf(stderr, "dl07_com_packer: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) return fail("usage: dl07_com_packer <unpacker.bin> <image.bin> <out.COM> [<code.bin>]");
    Bytes stub, image, code;
    if (!read_file(argv[1], stub)) return fail(std::string("cannot read ") + argv[1]);
    if (!read_file(argv[2], image)) return fail(std::string("cannot read ") + argv[2]);
    if (argc == 5 && !read_file(argv[4], code)) return fail(std::string("cannot read ") + argv[4]);
    if (stub.size() < image_end_word) return fail("the unpacker stub is too short");
    if (image.empty()) return fail("the image is empty");
    size_t data_from = argc == 5 ? code.size() : image.size();
    if (data_from > image.size() || !std::equal(code.begin(), code.end(), image.begin()))
        return fail("the code is not the start of the image");
    if (image.size() > moved_by) return fail("the image would overwrite the moved stub");

    Bytes filtered = image;
    filter_calls(filtered, true);
    Bytes stream = pack(filtered, data_from);
    Bytes check;
    for (uint8_t fill : {0x00, 0xFF}) {
        if (!unpack(stream, image.size(), data_from, check, fill)) return fail("the packed stream does not unpack");
        filter_calls(check, false);
        if (check != image) return fail("the packed stream does not unpack to the image");
    }

    uint32_t file_end = load_offset + static_cast<uint32_t>(stub.size() + stream.size());
    uint32_t image_end = load_offset + static_cast<uint32_t>(image.size());
    if (file_end + moved_by + reads_past_end > slots_at) return fail("the moved file would overlap the stub's slots");

    put_word(stub, stub.size() - image_end_word, image_end);
    put_word(stub, stub.size() - data_start_word, load_offset + static_cast<uint32_t>(data_from));

    std::ofstream out(argv[3], std::ios::binary);
    out.write(reinterpret_cast<const char*>(stub.data()), static_cast<std::streamsize>(stub.size()));
    out.write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
    if (!out) return fail(std::string("cannot write ") + argv[3]);
    std::printf("packed %zu bytes of image into %zu (%zu of stub, %zu of stream: %.1f%% of the image)\n", image.size(),
                stub.size() + stream.size(), stub.size(), stream.size(), 100.0 * stream.size() / image.size());
    return 0;
}
