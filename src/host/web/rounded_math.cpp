#include "host/web/rounded_math.h"

#include <cmath>

namespace host::web::rounded {

namespace {

// hi + lo, with |lo| at most half an ulp of hi: some 106 bits.
struct Wide {
    double hi, lo;
};

Wide quick_sum(double a, double b) {  // |a| >= |b|
    double s = a + b;
    return {s, b - (s - a)};
}

Wide exact_sum(double a, double b) {
    double s = a + b, b_part = s - a;
    return {s, (a - (s - b_part)) + (b - b_part)};
}

// Veltkamp's split into halves of 26 bits, whose products are all exact.
void split(double a, double& hi, double& lo) {
    double t = 134217729.0 * a;
    hi = t - (t - a);
    lo = a - hi;
}

Wide exact_product(double a, double b) {
    double p = a * b, ah, al, bh, bl;
    split(a, ah, al);
    split(b, bh, bl);
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

Wide negated(Wide a) { return {-a.hi, -a.lo}; }

Wide add(Wide a, Wide b) {
    Wide s = exact_sum(a.hi, b.hi), t = exact_sum(a.lo, b.lo);
    s = quick_sum(s.hi, s.lo + t.hi);
    return quick_sum(s.hi, s.lo + t.lo);
}

Wide multiply(Wide a, Wide b) {
    Wide p = exact_product(a.hi, b.hi);
    return quick_sum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

Wide divide(Wide a, Wide b) {
    double q1 = a.hi / b.hi;
    Wide rest = add(a, negated(multiply(b, {q1, 0})));
    double q2 = rest.hi / b.hi;
    rest = add(rest, negated(multiply(b, {q2, 0})));
    return add(quick_sum(q1, q2), {rest.hi / b.hi, 0});
}

// By a double: what is left after the first quotient's exact product is
// a few bits, divided again.
Wide divide(Wide a, double b) {
    double q = a.hi / b;
    Wide p = exact_product(q, b);
    return quick_sum(q, ((a.hi - p.hi) - p.lo + a.lo) / b);
}

// pi/2 in four parts: the first two short enough that n times them is
// exact, the whole good to 170 bits.
constexpr double half_pi_1 = 0x1.921fb544p+0;
constexpr double half_pi_2 = 0x1.0b4611a6p-34;
constexpr double half_pi_3 = 0x1.3198a2e037073p-69;
constexpr double half_pi_4 = 0x1.129024e088a68p-123;
constexpr double two_over_pi = 0x1.45f306dc9c883p-1;
constexpr Wide half_pi = {0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54};

// A term below this share of a sum can no longer move its last bit.
constexpr double negligible = 0x1p-110;

// x (not negative) less the nearest multiple n of pi/2; the quadrant is n mod 4.
Wide reduce(Wide x, int& quadrant) {
    double n = std::floor(x.hi * two_over_pi + 0.5);
    quadrant = static_cast<int>(n) & 3;
    // x and n times the first part are within a factor of two of each other
    // (or n is 0), so their difference is exact.
    Wide r = exact_sum(x.hi - n * half_pi_1, -(n * half_pi_2));
    r = add(r, negated(exact_product(n, half_pi_3)));
    r = add(r, {-(n * half_pi_4), 0});
    return add(r, {x.lo, 0});
}

// 1/n!, worked out once.
const Wide* inverse_factorials() {
    static Wide inverse[30];
    if (inverse[0].hi == 0) {
        inverse[0] = {1, 0};
        for (int n = 1; n < 30; ++n) inverse[n] = divide(inverse[n - 1], static_cast<double>(n));
    }
    return inverse;
}

// sin r or cos r for |r| up to about pi/4: r^f (1/f! - r^2/(f+2)! + ...),
// f = 1 or 0, in Horner's form over 15 terms (the last at most 2^-108 of
// the sum); the last six, each below 2^-58 of it, in plain doubles, whose
// rounding errors stay below 2^-110 of it.
Wide series(Wide r, bool cosine) {
    constexpr int terms = 15, plain_terms = 6;
    const Wide* inverse = inverse_factorials();
    int first = cosine ? 0 : 1;
    Wide minus_square = negated(multiply(r, r));
    double tail = 0;
    for (int k = terms - 1; k >= terms - plain_terms; --k) tail = tail * minus_square.hi + inverse[2 * k + first].hi;
    Wide sum = {tail, 0};
    for (int k = terms - plain_terms - 1; k >= 0; --k) sum = add(multiply(sum, minus_square), inverse[2 * k + first]);
    return cosine ? sum : multiply(sum, r);
}

// sin x or cos x for x >= 0 (a double-double), quarter turns taken out.
Wide sin_or_cos(Wide x, bool cosine) {
    int quadrant;
    Wide r = reduce(x, quadrant);
    if (cosine) ++quadrant;
    Wide value = series(r, (quadrant & 1) != 0);
    return (quadrant & 2) != 0 ? negated(value) : value;
}

}  // namespace

double sin(double x) {
    if (x == 0 || !std::isfinite(x)) return x == 0 ? x : x - x;
    double s = sin_or_cos({std::fabs(x), 0}, false).hi;
    return x < 0 ? -s : s;
}

double cos(double x) {
    if (!std::isfinite(x)) return x - x;
    return sin_or_cos({std::fabs(x), 0}, true).hi;
}

double tan(double x) {
    if (x == 0 || !std::isfinite(x)) return x == 0 ? x : x - x;
    Wide a = {std::fabs(x), 0};
    double t = divide(sin_or_cos(a, false), sin_or_cos(a, true)).hi;
    return x < 0 ? -t : t;
}

// Newton's method on tan y = v, |v| <= 1 (beyond it, pi/2 less the angle
// of 1/v), from a first guess good to 7 bits: each step doubles them.
double atan(double x) {
    if (x == 0 || std::isnan(x)) return x;
    if (std::isinf(x)) return x < 0 ? -half_pi.hi : half_pi.hi;
    double a = std::fabs(x);
    bool beyond_one = a > 1;
    Wide v = beyond_one ? divide({1, 0}, a) : Wide{a, 0};
    Wide y = {v.hi / (1 + 0.28125 * v.hi * v.hi), 0};
    for (int step = 0; step < 5; ++step) {
        Wide s = sin_or_cos(y, false), c = sin_or_cos(y, true);
        y = add(y, negated(multiply(add(s, negated(multiply(v, c))), c)));
    }
    if (beyond_one) y = add(half_pi, negated(y));
    return x < 0 ? -y.hi : y.hi;
}

// The series on x halved until it is small, then squared back up.
double exp(double x) {
    if (std::isnan(x)) return x;
    if (x > 710) return HUGE_VAL;
    if (x < -746) return 0;
    int halvings = 0;
    double a = x;
    for (; std::fabs(a) > 0x1p-8; ++halvings) a *= 0.5;
    Wide sum = {1, 0}, term = {1, 0};
    for (int k = 1; std::fabs(term.hi) > negligible; ++k) {
        term = divide(multiply(term, {a, 0}), static_cast<double>(k));
        sum = add(sum, term);
    }
    for (int i = 0; i < halvings; ++i) sum = multiply(sum, sum);
    return sum.hi;
}

}  // namespace host::web::rounded
