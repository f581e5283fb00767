/*
 * Splits a byte string into literals and copies at the lowest estimated cost in bits. The parser's
 * constructor finds, for each position, the earlier places worth copying from; parse then goes
 * forward through the positions, keeps the cheapest way to each, and reads the tokens back from
 * the end. Prices can come from an earlier split: costs_of counts its bits over the whole stream,
 * while path_costs_of replays it through the adaptive slots to see what they would charge at each
 * point. Parsing and pricing must be given the same bytes and data_from.
 */
#include "optimal_parse.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dos::packer {

namespace {

constexpr uint32_t max_length = (1u << number_digits) - 1;  // its number below 2^15
// Copies longer than this are tried at their full length only: code has few
// of them, and trying every length of a long run would cost its square.
constexpr uint32_t every_length_up_to = 64;

// Tally, Learner and Pricer share the call bit(slot, bit), which lets the same put_ functions
// count, learn or price.
struct Tally {
    std::vector<double> zeros = std::vector<double>(slot_count, 0.0);
    std::vector<double> ones = std::vector<double>(slot_count, 0.0);
    void bit(int slot, int bit) { (bit ? ones : zeros)[slot] += 1; }
};

// The slot gives the chance of a 1 in 1/4096: at 1024 a 1 costs 2 bits and a 0 about 0.42.
double cost_in(const Slots& slots, int slot, int bit) {
    double one = slots.probability(slot) / 4096.0;
    return -std::log2(bit ? one : 1 - one);
}

// Walks a stream as the coder does, without writing it.
struct Learner {
    Slots slots;
    void bit(int slot, int bit) { slots.update(slot, bit); }
};

struct Pricer {
    const Slots& slots;
    double total = 0;
    void bit(int slot, int bit) { total += cost_in(slots, slot, bit); }
};

// The slots below the literal trees, which a path snapshot holds token by token; literals are
// priced whole instead.
constexpr int copy_slot_count = literal_slots;

// The place of the highest bit is priced in unary, then the bits below it. For 5, top is 2: a 1 in
// group + 1, a 0 in group + 2, then 0 and 1 in group + 17 and group + 16. n must not be 0, for
// which __builtin_clz is undefined.
double number_cost(const BitCosts& costs, int group, uint32_t n) {
    int top = 31 - __builtin_clz(n);
    double total = costs.zero[group + top];
    for (int k = 1; k < top; ++k) total += costs.one[group + k];
    for (int k = top - 1; k >= 0; --k) total += costs.of(group + 16 + k, n >> k & 1);
    return total;
}

double literal_cost(const BitCosts& costs, const Bytes& bytes, size_t at, size_t data_from) {
    int literal_class = literal_class_at(bytes, at, data_from);
    int tree = literal_slots + 256 * literal_class;
    double total = costs.zero[kind_slots + literal_class];
    // The node is a leading 1 followed by the bits already priced, so 0x41 visits 1, 2, 5, 10, 20,
    // 40, 80 and 160, within the tree's 256 slots.
    int node = 1;
    for (int k = 7; k >= 0; --k) {
        int bit = bytes[at] >> k & 1;
        total += costs.of(tree + node, bit);
        node = node * 2 + bit;
    }
    return total;
}

// The source may run on into the copy itself, as a run of equal bytes does at distance 1. With
// from below at, bounding the second index bounds both.
uint32_t common_length(const Bytes& bytes, size_t from, size_t at) {
    uint32_t length = 0;
    while (at + length < bytes.size() && length < max_length && bytes[from + length] == bytes[at + length]) ++length;
    return length;
}

// With longest at 300 the lengths go 63, 64, 300 and then 301, which ends the caller's loop.
uint32_t next_length(uint32_t length, uint32_t longest) {
    return length < every_length_up_to || length == longest ? length + 1 : longest;
}

}  // namespace

OptimalParser::OptimalParser(const Bytes& bytes, size_t data_from)
    : bytes_(bytes), data_from_(data_from), candidates_(bytes.size()) {
    for (size_t at = 0; at < bytes.size(); ++at) {
        uint32_t best = min_length - 1;
        // Nothing farther can beat a copy that runs to the end.
        auto longest = static_cast<uint32_t>(std::min<size_t>(bytes.size() - at, max_length));
        // Nearest first, keeping only longer matches: lengths and offsets both rise along the
        // list, and parse relies on that order.
        for (size_t from = at; from-- > 0 && best < longest;) {
            uint32_t length = common_length(bytes, from, at);
            if (length > best) {
                best = length;
                candidates_[at].push_back({length, static_cast<uint32_t>(at - from)});
            }
        }
    }
}

BitCosts costs_of(const Bytes& bytes, size_t data_from, const std::vector<Token>& tokens) {
    Tally tally;
    put_tokens(tally, bytes, tokens, data_from);
    BitCosts costs;
    for (int slot = 0; slot < slot_count; ++slot) {
        // The 0.4 keeps the logarithm finite for a bit that never occurred; a slot never used
        // costs one bit either way.
        double zeros = tally.zeros[slot] + 0.4, ones = tally.ones[slot] + 0.4;
        costs.zero[slot] = -std::log2(zeros / (zeros + ones));
        costs.one[slot] = -std::log2(ones / (zeros + ones));
    }
    return costs;
}

PathCosts path_costs_of(const Bytes& bytes, size_t data_from, const std::vector<Token>& tokens) {
    PathCosts path;
    path.literal.resize(bytes.size());
    path.token_at.resize(bytes.size());
    Learner learner;
    size_t at = 0;
    bool after_literal = true;
    for (const Token& token : tokens) {
        std::vector<double> zero(copy_slot_count), one(copy_slot_count);
        for (int slot = 0; slot < copy_slot_count; ++slot) {
            zero[slot] = cost_in(learner.slots, slot, 0);
            one[slot] = cost_in(learner.slots, slot, 1);
        }
        path.zero.push_back(std::move(zero));
        path.one.push_back(std::move(one));
        size_t end = at + (token.length ? token.length : 1);
        // Bytes inside a copy get a literal price too, since the next parse may choose a literal
        // there. The slots learn from the token only afterwards.
        for (size_t k = at; k < end; ++k) {
            Pricer pricer{learner.slots};
            put_literal(pricer, bytes[k], literal_class_at(bytes, k, data_from));
            path.literal[k] = pricer.total;
            path.token_at[k] = static_cast<uint32_t>(path.zero.size() - 1);
        }
        if (token.length == 0) put_literal(learner, bytes[at], literal_class_at(bytes, at, data_from));
        else put_copy(learner, token, after_literal, literal_class_at(bytes, at, data_from));
        after_literal = token.length == 0;
        at = end;
    }
    return path;
}

// Each position keeps only its cheapest way there, with the state that way
// leaves: the last offset and whether a literal came last.
std::vector<Token> OptimalParser::parse(const BitCosts& static_costs, const PathCosts* path) const {
    const Bytes& bytes = bytes_;
    BitCosts costs = static_costs;
    uint32_t priced_token = UINT32_MAX;
    size_t n = bytes.size();
    struct Way {
        double cost = std::numeric_limits<double>::infinity();
        Token last;
        uint32_t offset = 0;
        bool after_literal = true;
    };
    std::vector<Way> ways(n + 1);
    ways[0].cost = 0;
    auto reach = [&](size_t to, double cost, const Token& token, uint32_t offset, bool after_literal) {
        // On a tie the way found first stays: literal, then repeated offset, then the candidates
        // from the nearest on.
        if (cost < ways[to].cost) ways[to] = {cost, token, offset, after_literal};
    };
    for (size_t at = 0; at < n; ++at) {
        const Way here = ways[at];
        double literal = literal_cost(static_costs, bytes, at, data_from_);
        if (path) {
            literal = (literal + path->literal[at]) / 2;
            // Positions rise, so the averaged copy prices are rebuilt only when the earlier
            // split's next token begins.
            if (path->token_at[at] != priced_token) {
                priced_token = path->token_at[at];
                for (int slot = 0; slot < copy_slot_count; ++slot) {
                    costs.zero[slot] = (static_costs.zero[slot] + path->zero[priced_token][slot]) / 2;
                    costs.one[slot] = (static_costs.one[slot] + path->one[priced_token][slot]) / 2;
                }
            }
        }
        reach(at + 1, here.cost + literal, Token{}, here.offset, true);
        double copy = here.cost + costs.one[kind_slots + literal_class_at(bytes, at, data_from_)];
        // An offset can be repeated only after a literal, and 0 means no copy came before.
        if (here.after_literal && here.offset != 0 && here.offset <= at) {
            uint32_t length = common_length(bytes, at - here.offset, at);
            double start = copy + costs.one[repeat_slot];
            for (uint32_t l = min_length; l <= length; l = next_length(l, length))
                reach(at + l, start + number_cost(costs, length_slots, l), Token{l, here.offset, true}, here.offset,
                      false);
        }
        uint32_t shortest = min_length;
        for (const Candidate& c : candidates_[at]) {
            double start = copy + (here.after_literal ? costs.zero[repeat_slot] : 0.0) +
                           number_cost(costs, offset_slots, c.offset + 1);
            for (uint32_t l = shortest; l <= c.length; l = next_length(l, c.length))
                reach(at + l, start + number_cost(costs, length_slots, l), Token{l, c.offset, false}, c.offset, false);
            // A farther candidate is priced only for lengths the nearer ones cannot reach: after
            // lengths 3 and 7, it starts at 8.
            shortest = c.length + 1;
        }
    }
    std::vector<Token> tokens;
    for (size_t at = n; at > 0;) {
        tokens.push_back(ways[at].last);
        at -= ways[at].last.length ? ways[at].last.length : 1;
    }
    std::reverse(tokens.begin(), tokens.end());
    return tokens;
}

}  // namespace dos::packer
