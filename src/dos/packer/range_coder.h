// A binary range coder: the 1 takes the lower p / 4096 of the range, as the
// stub's one 16-bit multiplication has it: (range / 65536) * (p * 16). The
// decoder is the stub's (unpacker.S), step for step.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace dos::packer {

constexpr int probability_bits = 12;

inline uint32_t share_of_one(uint32_t range, uint32_t p1) { return (range >> 16) * (p1 << (16 - probability_bits)); }

// Not the full range but what the stub's filling of its slots leaves in it
// (two words of Slots::first): some 7/16 of it, at no cost in code.
constexpr uint32_t first_range = 0x70007000;

// The low end is kept with a carry bit; a byte goes out only once no carry
// can reach it, and a run of FFh bytes waits for the carry that may still come.
class RangeEncoder {
public:
    void code(int bit, uint32_t p1) {
        uint32_t bound = share_of_one(range_, p1);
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
    // Enough bytes for the decoder's code to lie in the last range, whatever
    // it would read after them: of the values in that range, one whose last
    // bytes may be anything, so that the packer can drop them.
    std::vector<uint8_t> finish() {
        for (uint64_t free_bits : {0x00FFFFFFull, 0x0000FFFFull, 0x000000FFull}) {
            uint64_t value = (low_ + free_bits) & ~free_bits;
            if (value + free_bits < low_ + range_) {
                low_ = value;
                break;
            }
        }
        for (int k = 0; k < 5; ++k) shift_low();
        // The first byte is the top of a code below first_range: always 0,
        // no carry can reach it, so it is left out. The next four are
        // turned round, so that the stub loads them as one double word.
        out_.erase(out_.begin());
        if (out_.size() >= 4) std::reverse(out_.begin(), out_.begin() + 4);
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
    uint32_t range_ = first_range;
    uint8_t cache_ = 0;
    uint32_t pending_ = 1;
    std::vector<uint8_t> out_;
};

// The code starts as the stream's first four bytes, least significant first
// (the encoder's 0 before them left out), then takes the bytes after them
// in at its bottom. Past its end the stream reads as `fill`: the stub reads
// on into whatever memory follows.
class RangeDecoder {
public:
    RangeDecoder(const std::vector<uint8_t>& stream, uint8_t fill) : stream_(stream), fill_(fill) {
        for (int k = 0; k < 4; ++k) code_ |= next_byte() << (8 * k);
    }
    int decode(uint32_t p1) {
        uint32_t bound = share_of_one(range_, p1);
        int bit = code_ < bound;
        if (bit) {
            range_ = bound;
        } else {
            code_ -= bound;
            range_ -= bound;
        }
        while (range_ < (1u << 24)) {
            range_ <<= 8;
            code_ = code_ << 8 | next_byte();
        }
        return bit;
    }
    // How many bytes it read past the end.
    size_t read_past_end() const { return at_ > stream_.size() ? at_ - stream_.size() : 0; }

private:
    uint32_t next_byte() { return at_ < stream_.size() ? stream_[at_++] : (++at_, fill_); }

    const std::vector<uint8_t>& stream_;
    uint8_t fill_;
    size_t at_ = 0;
    uint32_t range_ = first_range;
    uint32_t code_ = 0;
};

}  // namespace dos::packer
