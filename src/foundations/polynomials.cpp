// Special polynomials and combinatorics: the Bernoulli, monic generalized
// Laguerre, Hermite, Legendre and (sign-alternated) Chebyshev-Hermite
// polynomials by their recurrences, ln(n!) and the binomial coefficient.
//
// Method: each polynomial is evaluated bottom-up in ascending degree with the
// recurrence's expressions in the order they are written, which gives the same
// values as the defining recursion in linear time (quadratic for Bernoulli).
// Integer products inside the recurrences are formed in 32-bit wrap-around
// arithmetic, then converted to double.  ln(n!) is summed afresh on each call,
// ln(1) + ln(2) + ... + ln(n) in that order (n logarithms: seconds at
// n = 2^31 - 1, and no cheaper form gives the same bits), and the binomial
// coefficient is exp of a difference of such sums, so it carries their
// rounding; its three sums come from one running sum.
//
// Our choices: a negative degree gives NaN in Laguerre, Hermite, Legendre and
// ChebyshevHermite (the recurrence never reaches its starting values).  Once a
// value of a recurrence is NaN every higher degree is NaN, so the evaluation
// stops there.  Bernoulli stops likewise; degrees above kBernoulliMaxDegree
// give NaN, since every argument reaches NaN far below it (the values
// overflow and meet as inf - inf by degree 258 across the whole double range),
// and NaN also if its working storage cannot be obtained.  The recurrence
// amplifies the rounding of its binomial weights: on [0, 1] about 1e-13
// relative at degree 20 and 3e-12 at degree 30, more for larger |x|.
#include "tavrel.h"

#include "foundations/elementary.hpp"
#include "foundations/fp_environment.hpp"
#include "foundations/int32_arith.hpp"
#include "foundations/log_factorial_table.hpp"
#include "foundations/work_buffer.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

namespace el = tv::internal;  // exp, log, pow, sin with the same bits in every build
using tv::internal::add32;  // 32-bit sizes wrap as the 32-bit callers' do
using tv::internal::mul32;
using tv::internal::sub32;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

constexpr tv_long kBernoulliMaxDegree = 4096;

// ln(n!) as ln(1) + ln(2) + ... + ln(n), 0 for n < 1.  The 64-bit counter
// passes n even at the largest 32-bit value.
double log_factorial(tv_long n) noexcept {
    double sum = 0.0;
    for (std::int64_t i = 1; i <= n; ++i) sum = sum + el::log(static_cast<double>(i));
    return sum;
}

// A three-term recurrence evaluated bottom-up: p_0 = 1, p_1 given, and
// p_k = next(k, p_{k-2}, p_{k-1}) for k = 2..n.  A negative degree gives NaN;
// once a value is NaN every later one is, so the ascent stops there.
template <class Next>
double ascend(tv_long n, double p1, Next next) noexcept {
    if (n < 0) return kNaN;
    if (n == 0) return 1.0;
    double prev = 1.0, cur = p1;
    for (std::int64_t k = 2; k <= n && !std::isnan(cur); ++k) {
        const double following = next(k, prev, cur);
        prev = cur;
        cur = following;
    }
    return cur;
}

// exp((ln n! - ln k!) - ln (n-k)!) with the three logarithm sums given.
double combination_from_logs(double lf_n, double lf_k, double lf_n_minus_k) noexcept {
    return el::exp((lf_n - lf_k) - lf_n_minus_k);
}

}  // namespace

double TV_STD LogFactorial(tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(n);
    return log_factorial(n);
}

// The three sums are the values one running sum passes (log_factorial_table.hpp):
// max(n, k, n - k) logarithms instead of n + k + (n - k), with the same bits.
double Combination(tv_long n, tv_long k) noexcept {
    const tv::internal::fp_environment_guard fp_environment(n, k);
    const tv_long n_minus_k = sub32(n, k);
    const double at[3] = {static_cast<double>(n), static_cast<double>(k), static_cast<double>(n_minus_k)};
    double lf[3];
    tv::internal::log_factorials_in_one_pass(at, 3, lf);
    return combination_from_logs(lf[0], lf[1], lf[2]);
}

double TV_STD Bernoulli(tv_long n, double x) noexcept {
    const tv::internal::fp_environment_guard fp_environment(n, x);
    if (n == 0) return 1.0;
    // n < 0: the sum is empty, x^n - 0/(n + 1).
    if (n < 0) return el::pow(x, static_cast<double>(n)) - 0.0 / (static_cast<double>(n) + 1.0);
    if (n > kBernoulliMaxDegree) return kNaN;
    // B[m] for m = 0..n, and the prefix sums lf[j] = ln(j!) for j = 0..n+1,
    // which add the same logarithms in the same order as a fresh LogFactorial(j).
    tv::internal::work_buffer<double> B(static_cast<long long>(n) + 1);
    tv::internal::work_buffer<double> lf(static_cast<long long>(n) + 2);
    if (!B.ok() || !lf.ok()) return kNaN;
    lf[0] = 0.0;
    for (tv_long j = 1; j <= n + 1; ++j) lf[j] = lf[j - 1] + el::log(static_cast<double>(j));
    B[0] = 1.0;
    for (tv_long m = 1; m <= n; ++m) {
        // S = B_i · C(m + 1, i) + S for i = 0..m-1, then B_m = x^m - S/(m + 1).
        double S = 0.0;
        for (tv_long i = 0; i < m; ++i)
            S = B[i] * combination_from_logs(lf[m + 1], lf[i], lf[m + 1 - i]) + S;
        B[m] = el::pow(x, static_cast<double>(m)) - S / (static_cast<double>(m) + 1.0);
        if (std::isnan(B[m])) return kNaN;  // every higher degree's sum holds it
    }
    return B[n];
}

double TV_STD Laguerre(tv_long alpha, tv_long n, double x) noexcept {
    const tv::internal::fp_environment_guard fp_environment(alpha, n, x);
    const double x_minus_alpha = x - static_cast<double>(alpha);
    return ascend(n, x - static_cast<double>(add32(alpha, 1)), [=](std::int64_t k, double prev, double cur) {
        // l_k = (((x - alpha) - 2(k - 1)) - 1)·l_{k-1} - l_{k-2}·((k - 1)(alpha + k - 1))
        const double c = (x_minus_alpha - static_cast<double>(mul32(2, static_cast<tv_long>(k - 1)))) - 1.0;
        const double d = static_cast<double>(mul32(static_cast<tv_long>(k - 1), add32(alpha, static_cast<tv_long>(k - 1))));
        return c * cur - prev * d;
    });
}

double TV_STD Hermite(tv_long n, double x) noexcept {
    const tv::internal::fp_environment_guard fp_environment(n, x);
    return ascend(n, x + x, [=](std::int64_t k, double prev, double cur) {
        return (x + x) * cur - prev * static_cast<double>(mul32(2, static_cast<tv_long>(k - 1)));
    });
}

double TV_STD Legendre(tv_long n, double x) noexcept {
    const tv::internal::fp_environment_guard fp_environment(n, x);
    return ascend(n, x, [=](std::int64_t k, double prev, double cur) {
        const double factor = static_cast<double>(sub32(mul32(2, static_cast<tv_long>(k)), 1)) * x;  // (2k - 1)·x first
        return (factor * cur - prev * static_cast<double>(k - 1)) / static_cast<double>(k);
    });
}

double TV_STD ChebyshevHermite(tv_long n, double x) noexcept {
    const tv::internal::fp_environment_guard fp_environment(n, x);
    return ascend(n, -x, [=](std::int64_t k, double prev, double cur) {
        return (-x) * cur - prev * static_cast<double>(k - 1);
    });
}
