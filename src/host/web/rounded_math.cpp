#include "host/web/rounded_math.h"

#include <cmath>

namespace web::rounded {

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

// pi/2 in four parts: the first two short enough that n times them is
// exact, the whole good to 170 bits.
constexpr double half_pi_1 = 0x1.921fb544p+0;
constexpr double half_pi_2 = 0x1.0b4611a6p-34;
constexpr double half_pi_3 = 0x1.3198a2e037073p-69;
constexpr double half_pi_4 = 0x1.129024e088a68p-123;
constexpr double two_over_pi = 0x1.45f306dc9c883p-1;
constexpr Wide half_pi = {0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54};

// A term below this share of the sum can no longer move its last bit.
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

// sin r and cos r for |r| up to about pi/4, by their series.
void sin_cos_reduced(Wide r, Wide& sine, Wide& cosine) {
    Wide z = negated(multiply(r, r));
    Wide s_term = r, c_term = {1, 0};
    sine = s_term;
    cosine = c_term;
    for (int n = 2;; n += 2) {
        s_term = divide(multiply(s_term, z), {static_cast<double>(n * (n + 1)), 0});
        c_term = divide(multiply(c_term, z), {static_cast<double>(n * (n - 1)), 0});
        sine = add(sine, s_term);
        cosine = add(cosine, c_term);
        if (std::fabs(s_term.hi) <= negligible * std::fabs(sine.hi) && std::fabs(c_term.hi) <= negligible) return;
    }
}

// sin and cos of x >= 0 (a double-double), quarter turns taken out.
void sin_cos(Wide x, Wide& sine, Wide& cosine) {
    int quadrant;
    Wide s, c;
    sin_cos_reduced(reduce(x, quadrant), s, c);
    switch (quadrant) {
    case 0: sine = s, cosine = c; break;
    case 1: sine = c, cosine = negated(s); break;
    case 2: sine = negated(s), cosine = negated(c); break;
    default: sine = negated(c), cosine = s; break;
    }
}

}  // namespace

double sin(double x) {
    if (x == 0 || !std::isfinite(x)) return x == 0 ? x : x - x;
    Wide s, c;
    sin_cos({std::fabs(x), 0}, s, c);
    return x < 0 ? -s.hi : s.hi;
}

double cos(double x) {
    if (!std::isfinite(x)) return x - x;
    Wide s, c;
    sin_cos({std::fabs(x), 0}, s, c);
    return c.hi;
}

double tan(double x) {
    if (x == 0 || !std::isfinite(x)) return x == 0 ? x : x - x;
    Wide s, c;
    sin_cos({std::fabs(x), 0}, s, c);
    double t = divide(s, c).hi;
    return x < 0 ? -t : t;
}

// Newton's method on tan y = v, |v| <= 1 (beyond it, pi/2 less the angle
// of 1/v), from a first guess good to 7 bits: each step doubles them.
double atan(double x) {
    if (x == 0 || std::isnan(x)) return x;
    double a = std::fabs(x);
    bool beyond_one = a > 1;
    Wide v = beyond_one ? divide({1, 0}, {a, 0}) : Wide{a, 0};
    Wide y = {v.hi / (1 + 0.28125 * v.hi * v.hi), 0};
    for (int step = 0; step < 5; ++step) {
        Wide s, c;
        sin_cos(y, s, c);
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
        term = divide(multiply(term, {a, 0}), {static_cast<double>(k), 0});
        sum = add(sum, term);
    }
    for (int i = 0; i < halvings; ++i) sum = multiply(sum, sum);
    return sum.hi;
}

}  // namespace web::rounded
