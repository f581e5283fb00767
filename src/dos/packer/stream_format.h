// The packed stream: LZ tokens whose every decision is one binary range-coded
// bit, each with a slot of its own that learns its probability. The stub
// (unpacker.S) decodes it by these rules; unpack() here is its double.
//
// Token by token, until the image is complete:
//   kind bit 0, then 8 literal bits          one byte, most significant bit first
//   kind bit 1, [repeat bit], [offset], length
//                                            a copy of `length` bytes from
//                                            `offset` bytes back
// The kind bit has a slot for each literal class (below) of the place it
// stands at: how likely a copy is to begin there depends on the bytes before.
// The repeat bit comes only after a literal: 1 takes the last copy's offset
// again, 0 (and every copy right after a copy) reads a new one as the number
// offset + 1. The length is read as a number of its own (2 or more).
//
// A number n >= 2 with its top digit at 2^k: k - 1 ones and a zero, each
// bit in the slot of its place, then its k lower digits, most significant
// first, each in the slot of its digit.
//
// A literal's bits walk a binary tree of 255 slots, one tree for each class
// of the two bytes before it: x86 code from -m16 is thick with operand- and
// address-size prefixes (66h, 67h) and two-byte opcodes (0Fh), after which
// other bytes follow than elsewhere. The image's data, after its code (the
// logo's block characters, the tune, the texts), is a class of its own
// whatever the bytes before: its bytes have little in common with code's,
// and the code's trees learn better without them (35 bytes). Each tree fills
// a page of 256 slots (node 0 unused), so that the stub walks it in one byte
// register.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "range_coder.h"

namespace dos::packer {

using Bytes = std::vector<uint8_t>;

// Slots, counted in words from the stub's table.
constexpr int kind_slots = 0;  // + literal class
constexpr int repeat_slot = 48;
constexpr int offset_slots = 64;  // + k: "more digits" at place k; + 16 + k: digit k
constexpr int length_slots = 96;
constexpr int literal_slots = 256;  // + 256 * class + tree node (1 to 255)
constexpr int data_class = 11 * 4;
constexpr int literal_classes = data_class + 1;
constexpr int slot_count = literal_slots + 256 * literal_classes;
constexpr int number_digits = 15;  // numbers below 2^15: the top digit at 2^14 at most
constexpr uint32_t min_length = 2;
// Bytes the stub may read past the stream: its code register's width.
constexpr size_t reads_past_end = 4;

// 1 to 3 for the notable bytes 66h, 67h and 0Fh, 0 for any other.
inline int notable_place(uint8_t byte) { return byte == 0x66 ? 1 : byte == 0x67 ? 2 : byte == 0x0F ? 3 : 0; }

// In the code: the byte before, as a notable byte (8 to 10) or by its top
// three bits, times the byte before that, notable or not. Bytes before the
// image count as 0.
inline int literal_class(uint8_t previous, uint8_t before) {
    int first = notable_place(previous) ? 7 + notable_place(previous) : previous >> 5;
    return first * 4 + notable_place(before);
}

// `data_from`: where the image's data begins (its size when it has none).
inline int literal_class_at(const Bytes& bytes, size_t at, size_t data_from) {
    if (at >= data_from) return data_class;
    return literal_class(at > 0 ? bytes[at - 1] : 0, at > 1 ? bytes[at - 2] : 0);
}

// A slot: the probability of a 1 in 1/4096 (1 to 4094) above how often it
// was met (0 to 15). It moves 1 / (count + 3) of the way to the bit, fast in
// a new context and steadier in a known one (a first step of a third, not a
// half: one bit seen says less than that); the stub divides as idiv does,
// towards zero.
class Slots {
public:
    // Met never, at 1792 / 4096: a little below a half, as more of the
    // first bits met are 0s (a literal more than a copy, small bytes more
    // than large ones); a half packed 7 bytes larger.
    static constexpr uint16_t first = 0x7000;
    Slots() : slots_(slot_count, first) {}
    uint32_t probability(int slot) const { return slots_[slot] >> 4; }
    void update(int slot, int bit) {
        int count = slots_[slot] & 0x0F;
        int p = slots_[slot] >> 4;
        p += ((bit ? 4095 : 0) - p) / (count + 3);
        if (count < 15) ++count;
        slots_[slot] = static_cast<uint16_t>(p << 4 | count);
    }

private:
    std::vector<uint16_t> slots_;
};

// One parsed piece of the image: a literal (length 0) or a copy.
struct Token {
    uint32_t length = 0;
    uint32_t offset = 0;
    bool repeat = false;
};

// The writing side, over any sink that takes (slot, bit): the encoder, or a
// tally of how often each slot sees each bit. Numbers are 2 to 2^15 - 1.
template <class Sink>
void put_number(Sink& sink, int group, uint32_t n) {
    int top = 31 - __builtin_clz(n);
    for (int k = 1; k < top; ++k) sink.bit(group + k, 1);
    sink.bit(group + top, 0);
    for (int k = top - 1; k >= 0; --k) sink.bit(group + 16 + k, n >> k & 1);
}

template <class Sink>
void put_literal(Sink& sink, uint8_t byte, int literal_class) {
    sink.bit(kind_slots + literal_class, 0);
    int tree = literal_slots + 256 * literal_class;
    int node = 1;
    for (int k = 7; k >= 0; --k) {
        int bit = byte >> k & 1;
        sink.bit(tree + node, bit);
        node = node * 2 + bit;
    }
}

template <class Sink>
void put_copy(Sink& sink, const Token& copy, bool after_literal, int literal_class) {
    sink.bit(kind_slots + literal_class, 1);
    if (after_literal) sink.bit(repeat_slot, copy.repeat);
    if (!copy.repeat) put_number(sink, offset_slots, copy.offset + 1);
    put_number(sink, length_slots, copy.length);
}

// Codes the tokens, which must cover `bytes` exactly.
template <class Sink>
void put_tokens(Sink& sink, const Bytes& bytes, const std::vector<Token>& tokens, size_t data_from) {
    size_t at = 0;
    bool after_literal = true;  // the first copy reads its offset
    for (const Token& token : tokens) {
        if (token.length == 0) {
            put_literal(sink, bytes[at], literal_class_at(bytes, at, data_from));
            ++at;
            after_literal = true;
        } else {
            put_copy(sink, token, after_literal, literal_class_at(bytes, at, data_from));
            at += token.length;
            after_literal = false;
        }
    }
}

class EncodingSink {
public:
    void bit(int slot, int bit) {
        encoder_.code(bit, slots_.probability(slot));
        slots_.update(slot, bit);
    }
    Bytes finish() { return encoder_.finish(); }

private:
    Slots slots_;
    RangeEncoder encoder_;
};

inline Bytes encode(const Bytes& bytes, const std::vector<Token>& tokens, size_t data_from) {
    EncodingSink sink;
    put_tokens(sink, bytes, tokens, data_from);
    return sink.finish();
}

// The stub's decoder, step for step: false if the stream names bytes outside
// the image or it reads more than `reads_past_end` bytes past its end, which
// read as `fill`.
inline bool unpack(const Bytes& stream, size_t size, size_t data_from, Bytes& out, uint8_t fill) {
    RangeDecoder decoder(stream, fill);
    Slots slots;
    auto bit = [&](int slot) {
        int b = decoder.decode(slots.probability(slot));
        slots.update(slot, b);
        return b;
    };
    auto number = [&](int group) -> uint32_t {
        int top = 1;
        while (bit(group + top))
            if (++top == number_digits) return 0;
        uint32_t n = 1;
        while (top-- > 0) n = n * 2 + static_cast<uint32_t>(bit(group + 16 + top));
        return n;
    };
    out.assign(size, 0);
    size_t at = 0;
    bool after_literal = true;
    uint32_t offset = 0;
    while (at < size) {
        if (!bit(kind_slots + literal_class_at(out, at, data_from))) {
            int tree = literal_slots + 256 * literal_class_at(out, at, data_from);
            uint32_t node = 1;
            while (node < 0x100) node = node * 2 + static_cast<uint32_t>(bit(tree + static_cast<int>(node)));
            out[at++] = static_cast<uint8_t>(node);
            after_literal = true;
            continue;
        }
        if (!after_literal || !bit(repeat_slot)) offset = number(offset_slots) - 1;
        uint32_t length = number(length_slots);
        if (offset == 0 || offset > at || length < min_length || length > size - at) return false;
        for (; length > 0; --length, ++at) out[at] = out[at - offset];
        after_literal = false;
    }
    return decoder.read_past_end() <= reads_past_end;
}

}  // namespace dos::packer
