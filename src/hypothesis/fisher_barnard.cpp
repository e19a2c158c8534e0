// Exact tests of a 2x2 table whose columns (a, c) and (b, d) are two samples
// and whose first row counts successes: Fisher's conditional test, which
// walks every table with the observed margins, and Barnard's unconditional
// test, which sums the binomial probabilities of the tables with a larger
// Wald statistic at the nuisance success probability that maximises the sum.
//
// Method: the cells are floored to integers for the enumeration; the table
// probabilities are exp of sums of ln-factorials taken from one table of
// running sums, whose entries have the bits of LogFactorial (see
// log_factorial_table.hpp).  Fisher's tails add the visited tables in the
// order of the two walks, so the comparisons with the observed probability
// and the rounding of the sums are those of the written algorithm.  The cross
// products that classify a table are formed in 64-bit integers, which agree
// with 32-bit products wherever those do not overflow.
//
// Our choices outside the domain (negative, NaN or infinite cells; for
// FisherTest a table of more than kLargestExactTotal counts, whose factorial
// table would no longer be prompt; for Barnard's test column totals whose
// 32-bit product (C1 + 1)(C2 + 1) of enumerated tables overflows): the tests
// return the Wald statistic and write NaN to their probabilities (and to the
// nuisance value); NaN is also written when the factorial table cannot be
// obtained.  BarnardTestProb returns NaN for such column totals and 0 for
// negative ones.  FisherProbability and BarnardProbability return NaN for a
// negative cell index; they read lf at the indices the caller gives.
#include "tavrel.h"

#include "foundations/elementary.hpp"
#include "foundations/fp_environment.hpp"
#include "foundations/log_factorial_table.hpp"
#include "foundations/unit_interval.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

namespace el = tv::internal;  // exp and log with the same bits in every build
using std::int64_t;
using tv::internal::log_factorial_table;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The largest total count that the exact table tests enumerate: 2^24.
constexpr double kLargestExactTotal = 16777216.0;

// exp(lsum - lf[i1] - lf[i2] - lf[i3] - lf[i4]), subtracted in that order.
double table_probability(double lsum, int64_t i1, int64_t i2, int64_t i3, int64_t i4, const double* lf) noexcept {
    return el::exp(lsum - lf[i1] - lf[i2] - lf[i3] - lf[i4]);
}

// Every cell non-negative and finite, and the total within the enumerated range.
bool table_in_domain(double a, double b, double c, double d) noexcept {
    if (!(a >= 0.0 && b >= 0.0 && c >= 0.0 && d >= 0.0)) return false;
    return a + b + c + d <= kLargestExactTotal;
}

int64_t floor_count(double x) noexcept { return static_cast<int64_t>(std::floor(x)); }

// Barnard's tables: (C1 + 1)(C2 + 1) of them, a 32-bit product.
bool barnard_in_domain(int64_t c1, int64_t c2) noexcept {
    return c1 >= 0 && c2 >= 0 && (c1 + 1) * (c2 + 1) <= std::numeric_limits<tv_long>::max();
}

// (i + j) ln pi + (k + l) ln(1 - pi) + lf[i + k] + lf[j + l] - lf[i] - lf[j]
// - lf[k] - lf[l], added in that order, then exp.
double binomial_table_probability(int64_t i, int64_t j, int64_t k, int64_t l, double pi, const double* lf) noexcept {
    return el::exp(static_cast<double>(i + j) * el::log(pi) + static_cast<double>(k + l) * el::log(1.0 - pi) +
                    lf[i + k] + lf[j + l] - lf[i] - lf[j] - lf[k] - lf[l]);
}

// The sum of the probabilities at pi of the tables (i, j, C1 - i, C2 - j)
// whose Wald statistic exceeds w, i outer and j inner.
double barnard_tail(int64_t c1, int64_t c2, double w, double pi, const double* lf) noexcept {
    double sum = 0.0;
    for (int64_t i = 0; i <= c1; ++i)
        for (int64_t j = 0; j <= c2; ++j) {
            const double di = static_cast<double>(i), dj = static_cast<double>(j);
            if (Wald(di, dj, static_cast<double>(c1 - i), static_cast<double>(c2 - j)) > w)
                sum += binomial_table_probability(i, j, c1 - i, c2 - j, pi, lf);
        }
    return sum;
}

}  // namespace

double TV_STD FisherProbability(double lsum, tv_long i1, tv_long i2, tv_long i3, tv_long i4,
                                const double* lf) noexcept {
    const tv::internal::fp_environment_guard fp_environment(lsum, i1, i2, i3, i4, lf);
    if (i1 < 0 || i2 < 0 || i3 < 0 || i4 < 0) return kNaN;
    return table_probability(lsum, i1, i2, i3, i4, lf);
}

double TV_STD FisherTest(double a, double b, double c, double d, double* pneg, double* ppos) noexcept {
    const tv::internal::fp_environment_guard fp_environment(a, b, c, d, pneg, ppos);
    const double w = Wald(a, b, c, d);
    if (!table_in_domain(a, b, c, d)) {
        *pneg = kNaN;
        *ppos = kNaN;
        return w;
    }
    int64_t ia = floor_count(a), ib = floor_count(b), ic = floor_count(c), id = floor_count(d);
    const double n = a + b + c + d;

    // One table serves both the floored cells and the ln-factorials of the
    // unfloored margins, which LogFactorialD would take at their floors.
    const int64_t top = std::max({floor_count(n), ia + ic, ib + id});
    const log_factorial_table lf(top);
    if (!lf.ok()) {
        *pneg = kNaN;
        *ppos = kNaN;
        return w;
    }
    const double lsum =
        lf.of_floor(a + b) + lf.of_floor(c + d) + lf.of_floor(a + c) + lf.of_floor(b + d) - lf.of_floor(n);

    const double p0 = table_probability(lsum, ia, ib, ic, id, lf.data());
    double neg = 0.0, pos = 0.0;
    if (a * d - b * c < 0.0) neg = p0;
    else pos = p0;

    // Only tables strictly less probable than the observed one enter a tail.
    auto visit = [&](int64_t ca, int64_t cb, int64_t cc, int64_t cd) {
        const double p = table_probability(lsum, ca, cb, cc, cd, lf.data());
        if (!(p < p0)) return;
        if (ca * cd < cb * cc) neg += p;
        else pos += p;
    };
    {
        int64_t ca = ia, cb = ib, cc = ic, cd = id;
        const int64_t steps = std::min(ib, ic);
        for (int64_t s = 0; s < steps; ++s) visit(++ca, --cb, --cc, ++cd);
    }
    {
        int64_t ca = ia, cb = ib, cc = ic, cd = id;
        const int64_t steps = std::min(ia, id);
        for (int64_t s = 0; s < steps; ++s) visit(--ca, ++cb, ++cc, --cd);
    }
    // Cells with fractions are enumerated from their floors against the
    // margins of the cells as given, so the tails can pass 1 (1.69 for four
    // cells of 2.5): kept in [0, 1].
    *pneg = tv::internal::unit_interval(neg);
    *ppos = tv::internal::unit_interval(pos);
    return w;
}

double TV_STD BarnardProbability(tv_long i, tv_long j, tv_long k, tv_long l, double pi, const double* lf) noexcept {
    const tv::internal::fp_environment_guard fp_environment(i, j, k, l, pi, lf);
    if (i < 0 || j < 0 || k < 0 || l < 0) return kNaN;
    return binomial_table_probability(i, j, k, l, pi, lf);
}

double TV_STD BarnardTestProb(tv_long c1, tv_long c2, double w, double pi, const double* lf) noexcept {
    const tv::internal::fp_environment_guard fp_environment(c1, c2, w, pi, lf);
    if (c1 < 0 || c2 < 0) return 0.0;
    if (!barnard_in_domain(c1, c2)) return kNaN;
    return barnard_tail(c1, c2, w, pi, lf);
}

double TV_STD BarnardTest(double a, double b, double c, double d, double* p, double* pi) noexcept {
    const tv::internal::fp_environment_guard fp_environment(a, b, c, d, p, pi);
    const double w = Wald(a, b, c, d);
    if (!(a >= 0.0 && b >= 0.0 && c >= 0.0 && d >= 0.0 && a + b + c + d <= kLargestExactTotal) ||
        !barnard_in_domain(floor_count(a) + floor_count(c), floor_count(b) + floor_count(d))) {
        *p = kNaN;
        *pi = kNaN;
        return w;
    }
    const int64_t c1 = floor_count(a) + floor_count(c);
    const int64_t c2 = floor_count(b) + floor_count(d);
    const log_factorial_table lf(std::max(c1, c2));
    if (!lf.ok()) {
        *p = kNaN;
        *pi = kNaN;
        return w;
    }
    auto tail = [&](double at) { return barnard_tail(c1, c2, w, at, lf.data()); };

    // Grid 0.01, 0.02, ... by repeated addition while <= 0.5 (49 points, the
    // running sum after 0.49 exceeds 0.5); the first largest tail wins.
    double best = 0.0, best_pi = 0.01;
    for (double at = 0.01; at <= 0.5; at += 0.01) {
        const double q = tail(at);
        if (q > best) {
            best = q;
            best_pi = at;
        }
    }
    // Five halvings of [best - 0.01, best + 0.01], comparing the tail on
    // either side of the midpoint; ties move the lower end up.
    double lo = best_pi - 0.01, hi = best_pi + 0.01;
    do {
        const double mid = (lo + hi) / 2.0;
        if (tail(mid - 0.0001) > tail(mid + 0.0001)) hi = mid;
        else lo = mid;
    } while (hi - lo > 0.001);
    const double at = (lo + hi) / 2.0;
    *pi = at;
    *p = tail(at);
    return w;
}
