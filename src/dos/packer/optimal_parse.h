// Splits the image into literals and copies so that the coded stream comes
// out small: a shortest path over the image's positions, each step priced
// by what its bits cost in the slots' last known state.
#pragma once
#include <vector>

#include "stream_format.h"

namespace com_packer {

// What a bit costs, in bits, in each slot.
struct BitCosts {
    std::vector<double> zero = std::vector<double>(slot_count, 1.0);
    std::vector<double> one = std::vector<double>(slot_count, 1.0);
    double of(int slot, int bit) const { return bit ? one[slot] : zero[slot]; }
};

// The costs a stream of these tokens would teach: each slot's share of 1s
// over the whole stream.
BitCosts costs_of(const Bytes& bytes, const std::vector<Token>& tokens);

class OptimalParser {
public:
    explicit OptimalParser(const Bytes& bytes);
    std::vector<Token> parse(const BitCosts& costs) const;

private:
    // A longer copy than any nearer one, at the nearest offset that has it.
    struct Candidate {
        uint32_t length;
        uint32_t offset;
    };
    const Bytes& bytes_;
    std::vector<std::vector<Candidate>> candidates_;
};

}  // namespace com_packer
