// Packs a flat .COM image behind the unpacker stub (unpacker.S), so that the
// 32-bit code -m16 emits, heavy with prefixes, costs fewer bytes on disk.
//
//   dl07_com_packer <unpacker.bin> <image.bin> <out.COM>
//
// The image first goes through a call filter: the target of every 32-bit
// near call (66 E8 rel32) is written as an address, not a distance, so that
// calls of one routine look alike wherever they stand. The filtered bytes
// are then coded bit by bit by a binary range coder, each bit's probability
// mixed from a few context models (context_model.h). The stream is decoded
// again here, by the same rules as the stub, and compared with the image
// before anything is written.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "context_model.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t load_offset = 0x100;
constexpr uint32_t segment_bytes = 0x10000;
// The stub copies itself and the stream to a segment of its own, whose upper
// part holds its tables and variables from this offset on.
constexpr uint32_t stub_segment_tables = context_model::stretch_offset;
constexpr size_t parameter_offset = 2;  // after the stub's first jump
constexpr size_t parameter_bytes = 4;

bool read_file(const std::string& path, Bytes& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

// 66 E8 rel32 -> 66 E8 abs32, the address counted in the segment the image
// runs in. Scanning goes on after the four operand bytes, so that the
// stub, scanning the filtered bytes, finds exactly the same calls.
void filter_calls(Bytes& image, bool to_addresses) {
    for (size_t i = 0; i + 6 <= image.size();) {
        if (image[i] != 0x66 || image[i + 1] != 0xE8) {
            ++i;
            continue;
        }
        uint32_t operand = 0;
        for (int k = 0; k < 4; ++k) operand |= static_cast<uint32_t>(image[i + 2 + k]) << (8 * k);
        uint32_t next = load_offset + static_cast<uint32_t>(i) + 6;
        operand = to_addresses ? operand + next : operand - next;
        for (int k = 0; k < 4; ++k) image[i + 2 + k] = static_cast<uint8_t>(operand >> (8 * k));
        i += 6;
    }
}

// A range coder: the 1 takes the lower p / 4096 of the range. The low end
// is kept with a carry bit; a byte goes out only once no carry can reach
// it, and a run of FFh bytes waits for the carry that may still come.
class Encoder {
public:
    void code(int bit, uint32_t p1) {
        uint32_t bound = (range_ >> 12) * p1;
        if (bit) {
            range_ = bound;
        } else {
            low_ += bound;
            range_ -= bound;
        }
        while (range_ < (1u << 24)) {
            range_ <<= 8;
            shift_low();
        }
    }
    // Enough bytes for the stub's code to lie in the last range, whatever
    // it would read after them (it reads nothing past them).
    Bytes finish() {
        for (int k = 0; k < 5; ++k) shift_low();
        return out_;
    }

private:
    void shift_low() {
        if (static_cast<uint32_t>(low_) < 0xFF000000u || (low_ >> 32) != 0) {
            auto carry = static_cast<uint8_t>(low_ >> 32);
            uint8_t byte = cache_;
            do {
                out_.push_back(static_cast<uint8_t>(byte + carry));
                byte = 0xFF;
            } while (--pending_ != 0);
            cache_ = static_cast<uint8_t>(low_ >> 24);
        }
        ++pending_;
        low_ = (low_ & 0x00FFFFFF) << 8;
    }

    uint64_t low_ = 0;
    uint32_t range_ = 0xFFFFFFFF;
    uint8_t cache_ = 0;
    uint32_t pending_ = 1;
    Bytes out_;
};

Bytes pack(const Bytes& filtered) {
    context_model::Model model;
    Encoder encoder;
    for (size_t i = 0; i < filtered.size(); ++i) {
        model.begin_byte(filtered.data(), i);
        for (int b = 7; b >= 0; --b) {
            int bit = filtered[i] >> b & 1;
            encoder.code(bit, model.predict());
            model.update(bit);
        }
    }
    return encoder.finish();
}

// The stub's decoder, step for step.
bool unpack(const Bytes& stream, size_t image_size, Bytes& out) {
    size_t at = 0;
    bool overran = false;
    auto next_byte = [&]() -> uint32_t {
        if (at < stream.size()) return stream[at++];
        overran = true;
        return 0;
    };
    uint32_t range = 0xFFFFFFFF, code = 0;
    for (int k = 0; k < 5; ++k) code = code << 8 | next_byte();
    context_model::Model model;
    out.assign(image_size, 0);
    for (size_t i = 0; i < image_size; ++i) {
        model.begin_byte(out.data(), i);
        uint32_t byte = 1;
        while (byte < 0x100) {
            uint32_t bound = (range >> 12) * model.predict();
            int bit = code < bound;
            if (bit) {
                range = bound;
            } else {
                code -= bound;
                range -= bound;
            }
            while (range < (1u << 24)) {
                range <<= 8;
                code = code << 8 | next_byte();
            }
            model.update(bit);
            byte = byte * 2 + static_cast<uint32_t>(bit);
        }
        out[i] = static_cast<uint8_t>(byte);
    }
    filter_calls(out, false);
    return !overran;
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
    if (argc != 4) return fail("usage: dl07_com_packer <unpacker.bin> <image.bin> <out.COM>");
    Bytes stub, image;
    if (!read_file(argv[1], stub)) return fail(std::string("cannot read ") + argv[1]);
    if (!read_file(argv[2], image)) return fail(std::string("cannot read ") + argv[2]);
    if (stub.size() < parameter_offset + parameter_bytes) return fail("the unpacker stub is too short");

    Bytes filtered = image;
    filter_calls(filtered, true);
    Bytes stream = pack(filtered);
    Bytes check;
    if (!unpack(stream, image.size(), check) || check != image) return fail("the packed stream does not unpack to the image");

    uint32_t file_end = load_offset + static_cast<uint32_t>(stub.size() + stream.size());
    uint32_t image_end = load_offset + static_cast<uint32_t>(image.size());
    if (file_end > stub_segment_tables) return fail("the packed file does not fit below the stub's tables");
    if (image_end > segment_bytes - 0x100) return fail("the image is too large for one segment");

    put_word(stub, parameter_offset, file_end);
    put_word(stub, parameter_offset + 2, image_end);

    std::ofstream out(argv[3], std::ios::binary);
    out.write(reinterpret_cast<const char*>(stub.data()), static_cast<std::streamsize>(stub.size()));
    out.write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
    if (!out) return fail(std::string("cannot write ") + argv[3]);
    std::printf("packed %zu bytes of image into %zu (%zu of stub, %zu of stream: %.1f%% of the image)\n", image.size(),
                stub.size() + stream.size(), stub.size(), stream.size(), 100.0 * stream.size() / image.size());
    return 0;
}
