// The bit predictor that the packer and the stub (unpacker.S) share, in the
// stub's integer arithmetic, operation for operation.
//
// Each bit of a byte, most significant first, is predicted by six context
// models, each looking at another choice of the preceding bytes (x86 code
// repeats itself at odd distances: a prefix and its opcode, an opcode and
// its operand two bytes on). A model keeps, for each hashed context, the
// probability that the bit is 1 and how often the context was met; the
// predictions are mixed in the logistic domain with weights that learn from
// every bit. The stretch and squash tables come from the same integer
// recurrence in both places, so that they need not be exact, only equal.
#pragma once
#include <cstdint>
#include <vector>

namespace context_model {

constexpr int models = 6;
// Bit k: the byte k + 1 places back is part of the context.
constexpr uint8_t context_bytes[models] = {0x00, 0x01, 0x03, 0x02, 0x0C, 0x09};
constexpr uint32_t byte_multiplier = 0x2F0B4A13;
constexpr uint32_t slot_multiplier = 0x9E3779B1;
constexpr int slot_bits = 15;  // 32768 two-byte slots: one segment a model
// A slot: the probability of a 1 in 1/4096 above 4 bits of how often the
// context was met.
constexpr uint16_t first_slot = 0x8000;  // a half, met never
constexpr uint16_t count_mask = 0x000F;
constexpr uint16_t count_limit = 5;
// How far a slot moves towards the bit: 1 / (count + 1.5), in 1/32768.
constexpr int16_t slot_rates[count_limit + 1] = {21845, 13107, 9362, 7281, 5957, 5041};
constexpr int32_t first_weight = 0x4000;  // a quarter, in 16.16
constexpr int learning_shift = 12;
constexpr int probability_bits = 12;

// Where the stub keeps its tables in its own segment.
constexpr uint32_t stretch_offset = 0xA000;
constexpr uint32_t squash_offset = 0xC000;

class Model {
public:
    Model() : slots_(static_cast<size_t>(models) << slot_bits, first_slot), weights_(models, first_weight) {
        // p' = p (1 - p) / 256 stepped from x = -2048, p in 0.32 fixed point.
        uint32_t p = 1u << 20;
        int at = 0;
        for (int x = -2048; x < 2048; ++x) {
            auto q = static_cast<int16_t>(p >> 20);
            squash_[x + 2048] = q;
            while (at <= q) stretch_[at++] = static_cast<int16_t>(x);
            p += static_cast<uint32_t>(static_cast<uint64_t>(p) * (0u - p) >> 32) >> 8;
        }
        while (at < 4096) stretch_[at++] = 2047;
    }

    // Before the first bit of byte `at`; the bytes before the first count as 0.
    void begin_byte(const uint8_t* bytes, size_t at) {
        for (int m = 0; m < models; ++m) {
            uint32_t h = 0;  // each model has a table of its own
            for (int k = 0; k < 8; ++k)
                if (context_bytes[m] >> k & 1) h = (h + (at > static_cast<size_t>(k) ? bytes[at - 1 - k] : 0)) * byte_multiplier;
            hashes_[m] = h;
        }
        partial_ = 1;
    }

    // The probability that the next bit is 1, in 1/4096: 1 to 4094.
    uint32_t predict() {
        uint32_t dot = 0;
        for (int m = 0; m < models; ++m) {
            uint32_t slot = (hashes_[m] + partial_) * slot_multiplier >> (32 - slot_bits);
            index_[m] = (static_cast<size_t>(m) << slot_bits) + slot;
            stretched_[m] = stretch_[slots_[index_[m]] >> 4];
            // The stub's 32-bit multiply and sum: whatever wraps, wraps alike.
            dot += static_cast<uint32_t>(weights_[m]) * static_cast<uint32_t>(stretched_[m]);
        }
        int32_t x = static_cast<int32_t>(dot) >> 16;
        if (x < -2047) x = -2047;
        if (x > 2047) x = 2047;
        p_ = squash_[x + 2048];
        return static_cast<uint32_t>(p_);
    }

    void update(int bit) {
        int32_t error = (bit << probability_bits) - p_;
        for (int m = 0; m < models; ++m) {
            weights_[m] = static_cast<int32_t>(static_cast<uint32_t>(weights_[m]) +
                                               static_cast<uint32_t>((stretched_[m] * error) >> learning_shift));
            // Fast in a new context, steadier in a known one.
            uint16_t& slot = slots_[index_[m]];
            int32_t count = slot & count_mask;
            int32_t p = slot >> 4;
            int32_t way = (bit ? 4095 : 0) - p;
            p += (way * slot_rates[count]) >> 15;
            slot = static_cast<uint16_t>(p << 4 | (count < count_limit ? count + 1 : count));
        }
        partial_ = partial_ * 2 + static_cast<uint32_t>(bit);
    }

private:
    std::vector<uint16_t> slots_;
    std::vector<int32_t> weights_;
    int16_t stretch_[4096];
    int16_t squash_[4096];
    uint32_t hashes_[models];
    size_t index_[models];
    int32_t stretched_[models];
    uint32_t partial_ = 1;
    int32_t p_ = 2048;
};

}  // namespace context_model
