// Splits the image into literals and copies so that the coded stream comes
// out small: a shortest path over the image's positions, each step priced
// by what its bits cost in the slots' last known state.
//
// That state is known two ways from the split before: each slot's share of
// 1s over the whole stream, and the slots as the coder met them on its way
// through it, which knows that a slot early in the stream has seen little.
// Each alone prices worse than the mean of the two.
#pragma once
#include <vector>

#include "stream_format.h"

namespace dos::packer {

// What a bit costs, in bits, in each slot.
struct BitCosts {
    std::vector<double> zero = std::vector<double>(slot_count, 1.0);
    std::vector<double> one = std::vector<double>(slot_count, 1.0);
    double of(int slot, int bit) const { return bit ? one[slot] : zero[slot]; }
};

// The costs a stream of these tokens would teach: each slot's share of 1s
// over the whole stream.
BitCosts costs_of(const Bytes& bytes, size_t data_from, const std::vector<Token>& tokens);

// What bits cost on the way of a split, in the slots' state where the coder
// meets them: a literal at each position, and the slots of the kind bits
// and the copies (the first 256) as the token over that position found them.
struct PathCosts {
    std::vector<double> literal;
    std::vector<uint32_t> token_at;
    std::vector<std::vector<double>> zero, one;  // for each token
};

PathCosts path_costs_of(const Bytes& bytes, size_t data_from, const std::vector<Token>& tokens);

class OptimalParser {
public:
    // `data_from`: where the image's data begins (literal_class_at).
    OptimalParser(const Bytes& bytes, size_t data_from);
    // Priced by `costs` alone, or by the mean of them and `path`'s.
    std::vector<Token> parse(const BitCosts& costs, const PathCosts* path = nullptr) const;

private:
    // A longer copy than any nearer one, at the nearest offset that has it.
    struct Candidate {
        uint32_t length;
        uint32_t offset;
    };
    const Bytes& bytes_;
    size_t data_from_;
    std::vector<std::vector<Candidate>> candidates_;
};

}  // namespace dos::packer
