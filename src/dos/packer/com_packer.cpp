// Packs a flat .COM image behind the unpacker stub (unpacker.S), so that the
// 32-bit code -m16 emits, heavy with prefixes, costs fewer bytes on disk.
//
//   dl07_com_packer <unpacker.bin> <image.bin> <out.COM>
//
// The parse is optimal for the stream's bit costs. The packed stream is
// decoded again here, by the same rules as the stub, and compared with the
// image before anything is written.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t load_offset = 0x100;
constexpr uint32_t segment_bytes = 0x10000;
constexpr uint32_t stack_room = 0x100;  // below the top of the block, for DOS's stack
constexpr size_t parameter_offset = 2;  // after the stub's first jump
constexpr size_t longest_offset = 256 * 255;

bool read_file(const std::string& path, Bytes& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

int gamma_bits(size_t value) {
    int bits = 1;
    while (value > 1) {
        bits += 2;
        value >>= 1;
    }
    return bits;
}

int copy_bits(size_t distance, size_t length) {
    return 1 + gamma_bits((distance - 1) / 256 + 1) + 8 + gamma_bits(length - 1);
}

class StreamWriter {
public:
    void bit(int b) {
        if (bits_left_ == 0) {
            bit_byte_ = out_.size();
            out_.push_back(0);
            bits_left_ = 8;
        }
        --bits_left_;
        if (b) out_[bit_byte_] |= static_cast<uint8_t>(1u << bits_left_);
    }
    void byte(uint8_t b) { out_.push_back(b); }
    void number(size_t value) {
        int top = 0;
        while ((value >> (top + 1)) != 0) ++top;
        for (int i = top - 1; i >= 0; --i) {
            bit(1);
            bit(static_cast<int>(value >> i & 1));
        }
        bit(0);
    }
    const Bytes& bytes() const { return out_; }

private:
    Bytes out_;
    size_t bit_byte_ = 0;
    int bits_left_ = 0;
};

Bytes pack(const Bytes& image) {
    const size_t n = image.size();
    struct Step {
        uint32_t cost = std::numeric_limits<uint32_t>::max();
        uint32_t distance = 0, length = 1;  // length 1: a literal
    };
    std::vector<Step> best(n + 1);
    best[n].cost = 0;
    for (size_t i = n; i-- > 0;) {
        best[i] = {best[i + 1].cost + 9, 0, 1};
        size_t farthest = i < longest_offset ? i : longest_offset;
        for (size_t distance = 1; distance <= farthest; ++distance) {
            size_t from = i - distance;
            size_t length = 0;
            while (i + length < n && image[from + length] == image[i + length]) ++length;
            for (size_t l = 2; l <= length; ++l) {
                uint32_t cost = best[i + l].cost + static_cast<uint32_t>(copy_bits(distance, l));
                if (cost < best[i].cost) best[i] = {cost, static_cast<uint32_t>(distance), static_cast<uint32_t>(l)};
            }
        }
    }
    StreamWriter w;
    for (size_t i = 0; i < n; i += best[i].length) {
        if (best[i].length == 1) {
            w.bit(0);
            w.byte(image[i]);
            continue;
        }
        size_t back = best[i].distance - 1;
        w.bit(1);
        w.number(back / 256 + 1);
        w.byte(static_cast<uint8_t>(back % 256));
        w.number(best[i].length - 1);
    }
    return w.bytes();
}

// The stub's decoder, step for step.
bool unpack(const Bytes& stream, size_t image_size, Bytes& out) {
    size_t at = 0;
    unsigned bits = 0x80;
    auto take_byte = [&](uint8_t& b) {
        if (at >= stream.size()) return false;
        b = stream[at++];
        return true;
    };
    auto take_bit = [&](int& bit) {
        bits = (bits << 1) & 0x1FF;
        if ((bits & 0xFF) == 0) {
            uint8_t b;
            if (!take_byte(b)) return false;
            bits = (static_cast<unsigned>(b) << 1 | 1) & 0x1FF;
        }
        bit = bits >> 8 & 1;
        bits &= 0xFF;
        return true;
    };
    auto take_number = [&](size_t& value) {
        value = 1;
        for (;;) {
            int more, digit;
            if (!take_bit(more)) return false;
            if (!more) return true;
            if (!take_bit(digit)) return false;
            value = value * 2 + static_cast<size_t>(digit);
        }
    };
    out.clear();
    while (out.size() < image_size) {
        int is_copy;
        if (!take_bit(is_copy)) return false;
        if (!is_copy) {
            uint8_t b;
            if (!take_byte(b)) return false;
            out.push_back(b);
            continue;
        }
        size_t high, length;
        uint8_t low;
        if (!take_number(high) || !take_byte(low) || !take_number(length)) return false;
        size_t distance = (high - 1) * 256 + low + 1;
        if (distance > out.size()) return false;
        for (size_t k = 0; k <= length; ++k) out.push_back(out[out.size() - distance]);
    }
    return out.size() == image_size;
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
    if (stub.size() < parameter_offset + 8) return fail("the unpacker stub is too short");

    Bytes stream = pack(image);
    Bytes check;
    if (!unpack(stream, image.size(), check) || check != image) return fail("the packed stream does not unpack to the image");

    uint32_t file_end = load_offset + static_cast<uint32_t>(stub.size() + stream.size());
    uint32_t image_end = load_offset + static_cast<uint32_t>(image.size());
    uint32_t moved_to = ((file_end > image_end ? file_end : image_end) + 15) & ~15u;
    uint32_t decoder_and_stream = static_cast<uint32_t>(stub.size() + stream.size());  // an upper bound
    uint32_t needed = moved_to + decoder_and_stream + stack_room;
    if (needed > segment_bytes) return fail("the image is too large to unpack within 64 KiB");

    put_word(stub, parameter_offset, (needed + 15) / 16);
    put_word(stub, parameter_offset + 2, moved_to);
    put_word(stub, parameter_offset + 4, file_end);
    put_word(stub, parameter_offset + 6, image_end);

    std::ofstream out(argv[3], std::ios::binary);
    out.write(reinterpret_cast<const char*>(stub.data()), static_cast<std::streamsize>(stub.size()));
    out.write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
    if (!out) return fail(std::string("cannot write ") + argv[3]);
    std::printf("packed %zu bytes of image into %zu (%zu of stub)\n", image.size(), stub.size() + stream.size(), stub.size());
    return 0;
}
