// Tests and estimates on a 2x2 table of counts a, b (first row), c, d
// (second row): Pearson's chi-square with optional Yates correction,
// McNemar's test and its paired chi-square form, the pooled two-proportion z
// test and its absolute form Wald (the statistic that orders the tables of
// the exact tests), differences of independent and of paired proportions
// with Wald intervals, the odds ratio and the relative risk with log-scale
// intervals.
//
// Each routine reads the table in its own orientation (samples in the columns
// for ZTest and Wald, in the rows for ProportionDifference and RelativeRisk,
// measurements in rows and columns for the paired routines).  Counts are used
// unrounded.  Intervals use z = InverseNormalDistribution((1 + conf) / 2).
// The arithmetic follows the written formulas term by term, left to right,
// and squares are products, so all builds round alike.
//
// Our choices for degenerate tables, following the library's rule for 2x2
// tests (statistic 0, probability 0.5): ChiSquareTest also takes an empty
// table (N = 0, whose expected counts are 0/0) as degenerate; ZTest with an
// empty column, or with no successes or no failures, and ZTestPair with
// b + c = 0 return 0 and write 0.5 instead of an infinite or NaN statistic.
#include "tavrel.h"

#include "foundations/elementary.hpp"
#include "foundations/fp_environment.hpp"
#include "hypothesis/confidence_interval.hpp"

#include <cmath>

namespace {

namespace el = tv::internal;  // exp and log with the same bits in every build
using tv::internal::interval_z;

// Clamps a difference-of-proportions interval to [0, 1].
void clamp_to_unit(double* lo, double* hi) noexcept {
    if (*hi > 1.0) *hi = 1.0;
    if (*lo < 0.0) *lo = 0.0;
}

// A cell of zero would make the log ratio or its variance infinite: then 0.5
// is added to all four cells.
void add_half_if_any_zero(double* a, double* b, double* c, double* d) noexcept {
    if (*a == 0.0 || *b == 0.0 || *c == 0.0 || *d == 0.0) {
        *a += 0.5;
        *b += 0.5;
        *c += 0.5;
        *d += 0.5;
    }
}

// D = |p2 - p1| of a paired table: p1 = (a + b)/N positive at the first
// measurement, p2 = (a + c)/N at the second.
double paired_difference(double a, double b, double c, double n) noexcept {
    const double p1 = (a + b) / n;
    const double p2 = (a + c) / n;
    return std::fabs(p2 - p1);
}

// The paired Wald interval centre -+ (z s + k), clamped to [0, 1], with
// s = sqrt(discordant - (b - c)^2 / total) / total written to se and the
// correction k = 1/N when cc is non-zero.
void paired_interval(double centre, double discordant, double b, double c, double total, double n, double* se,
                     double* lo, double* hi, double conf, tv_long cc) noexcept {
    const double s = std::sqrt(discordant - (b - c) * (b - c) / total) / total;
    *se = s;
    const double k = cc != 0 ? 1.0 / n : 0.0;
    const double z = interval_z(conf);
    *hi = centre + z * s + k;
    *lo = centre - z * s - k;
    clamp_to_unit(lo, hi);
}

}  // namespace

double TV_STD Wald(double a, double b, double c, double d) noexcept {
    const tv::internal::fp_environment_guard fp_environment(a, b, c, d);
    const double c1 = a + c;
    const double c2 = b + d;
    const double r1 = a + b;
    const double r2 = c + d;
    if (c1 == 0.0 || c2 == 0.0 || r1 == 0.0 || r2 == 0.0) return 0.0;
    const double n = a + b + c + d;
    return n * std::fabs(a / c1 - b / c2) / std::sqrt((1.0 / c1 + 1.0 / c2) * r1 * r2);
}

double TV_STD McNemarTest(double b, double c, tv_long cc, double* p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(b, c, cc, p);
    if (b + c == 0.0) {
        *p = 0.5;
        return 0.0;
    }
    // The correction is subtracted as given; the difference is not floored at 0.
    const double t = std::fabs(b - c) - static_cast<double>(cc);
    const double chi2 = t * t / (b + c);
    *p = ChiSquareDistribution(1.0, chi2) / 2.0;
    return chi2;
}

double TV_STD ChiSquareTest(double a, double b, double c, double d, double* p, tv_long yates) noexcept {
    const tv::internal::fp_environment_guard fp_environment(a, b, c, d, p, yates);
    const double e = yates != 0 ? 0.5 : 0.0;
    const double n = a + b + c + d;
    const double ea = (a + c) * (a + b) / n;
    const double eb = (a + b) * (b + d) / n;
    const double ec = (a + c) * (c + d) / n;
    const double ed = (b + d) * (c + d) / n;
    if (n == 0.0 || ea == 0.0 || eb == 0.0 || ec == 0.0 || ed == 0.0) {
        *p = 0.5;
        return 0.0;
    }
    // |E - O| - e is not floored at 0: with Yates and |E - O| < 0.5 every cell
    // still contributes.
    auto term = [e](double expected, double observed) {
        const double t = std::fabs(expected - observed) - e;
        return t * t / expected;
    };
    double chi2 = 0.0;
    chi2 += term(ea, a);
    chi2 += term(eb, b);
    chi2 += term(ec, c);
    chi2 += term(ed, d);
    *p = ChiSquareDistribution(1.0, chi2);
    return chi2;
}

double TV_STD ProportionDifference(double a, double b, double c, double d, double* se, double* lo, double* hi,
                                   double conf, tv_long cc) noexcept {
    const tv::internal::fp_environment_guard fp_environment(a, b, c, d, se, lo, hi, conf, cc);
    const double r1 = a + b;
    const double r2 = c + d;
    const double p1 = a / r1;
    const double p2 = c / r2;
    const double s = std::sqrt(p1 * (1.0 - p1) / r1 + p2 * (1.0 - p2) / r2);
    *se = s;
    double h = interval_z(conf) * s;
    if (cc != 0) h = h + 0.5 * (1.0 / r1 + 1.0 / r2);
    const double diff = std::fabs(p2 - p1);
    *hi = diff + h;
    *lo = diff - h;
    clamp_to_unit(lo, hi);
    return diff;
}

double TV_STD ProportionDifferencePair(double a, double b, double c, double d, double* se, double* lo, double* hi,
                                       double conf, tv_long cc) noexcept {
    const tv::internal::fp_environment_guard fp_environment(a, b, c, d, se, lo, hi, conf, cc);
    const double n = a + b + c + d;
    const double diff = paired_difference(a, b, c, n);
    paired_interval(diff, b + c, b, c, n, n, se, lo, hi, conf, cc);
    return diff;
}

double TV_STD ProportionDifferencePairA(double a, double b, double c, double d, double* se, double* lo, double* hi,
                                        double conf, tv_long cc) noexcept {
    const tv::internal::fp_environment_guard fp_environment(a, b, c, d, se, lo, hi, conf, cc);
    const double n = a + b + c + d;
    // The interval is that of the table with 0.5 added to every cell (total
    // M = N + 2), centred on its difference; the correction stays 1/N.
    const double m = n + 2.0;
    paired_interval(std::fabs(b - c) / m, b + c + 1.0, b, c, m, n, se, lo, hi, conf, cc);
    return paired_difference(a, b, c, n);
}

double TV_STD ZTest(double a, double b, double c, double d, double* p, tv_long cc) noexcept {
    const tv::internal::fp_environment_guard fp_environment(a, b, c, d, p, cc);
    const double c1 = a + c;
    const double c2 = b + d;
    if (c1 == 0.0 || c2 == 0.0 || a + b == 0.0 || c + d == 0.0) {
        *p = 0.5;
        return 0.0;
    }
    const double n = a + b + c + d;
    const double q = (a + b) / n;
    const double k = cc != 0 ? 0.5 * (1.0 / c1 + 1.0 / c2) : 0.0;
    const double z = (std::fabs(a / c1 - b / c2) - k) / std::sqrt((1.0 / c1 + 1.0 / c2) * q * (1.0 - q));
    *p = ChiSquareDistribution(1.0, z * z);
    return z;
}

double TV_STD ZTestPair(double a, double b, double c, double d, double* p, tv_long cc) noexcept {
    const tv::internal::fp_environment_guard fp_environment(a, b, c, d, p, cc);
    if (b + c == 0.0) {
        *p = 0.5;
        return 0.0;
    }
    const double n = a + b + c + d;
    const double k = cc != 0 ? 1.0 / n : 0.0;
    const double t = std::fabs(b - c) - k;
    const double chi2 = t * t / (b + c);
    *p = ChiSquareDistribution(1.0, chi2);
    return chi2;
}

double TV_STD OddsRatio(double a, double b, double c, double d, double* lo, double* hi, double conf) noexcept {
    const tv::internal::fp_environment_guard fp_environment(a, b, c, d, lo, hi, conf);
    add_half_if_any_zero(&a, &b, &c, &d);
    const double ratio = a * d / b / c;
    const double s = std::sqrt(1.0 / a + 1.0 / b + 1.0 / c + 1.0 / d);
    const double z = interval_z(conf);
    *lo = el::exp(el::log(ratio) - z * s);
    *hi = el::exp(el::log(ratio) + z * s);
    return ratio;
}

double TV_STD RelativeRisk(double a, double b, double c, double d, double* lo, double* hi, double conf) noexcept {
    const tv::internal::fp_environment_guard fp_environment(a, b, c, d, lo, hi, conf);
    add_half_if_any_zero(&a, &b, &c, &d);
    const double risk = (a / (a + b)) / (c / (c + d));
    const double s = std::sqrt(b / (a * (a + b)) + d / (c * (c + d)));
    const double z = interval_z(conf);
    *lo = el::exp(el::log(risk) - z * s);
    *hi = el::exp(el::log(risk) + z * s);
    return risk;
}
