// Agreement and diagnostic accuracy from a 2x2 table: Cohen's kappa for two
// raters, sensitivity and specificity, the positive and negative predictive
// values at a prevalence that the caller gives, and the prevalence in the
// table, each with a Wald or delta-method interval estimate -+ z s,
// z = InverseNormalDistribution((1 + conf) / 2).
//
// Tables: Kappa takes rater 1 in the rows and rater 2 in the columns; PPV,
// NPV and Prevalence take the test result in the rows (row 1 positive) and
// the true condition in the columns (column 1 present), so a, b, c, d are the
// true positives, false positives, false negatives and true negatives.
// Sensitivity takes (true positives, false negatives) and Specificity (false
// positives, true negatives).  The intervals are not clamped to [0, 1],
// except the limits of Prevalence, which are pinned at 0 when no case is
// present and at 1 when every case is.  Zero totals are not guarded: they
// give IEEE infinities or NaN, except the predictive values, which are 0 with
// a zero-width interval when their denominator m is 0.
#include "tavrel.h"

#include "hypothesis/confidence_interval.hpp"
#include "foundations/fp_environment.hpp"

#include <cmath>

namespace {

using tv::internal::interval_z;
using tv::internal::symmetric_interval;

// The share num/total with its Wald interval.
double share_with_interval(double num, double total, double* lo, double* hi, double conf) noexcept {
    const double share = num / total;
    const double s = std::sqrt(share * (1.0 - share) / total);
    symmetric_interval(share, interval_z(conf), s, lo, hi);
    return share;
}

// A predictive value = numerator / m with the delta-method variance
// V = (g1^2 sens (1 - sens) / (a + c) + g2^2 spec (1 - spec) / (b + d)) / m^4.
struct predictive_terms {
    double numerator, m, g1, g2;
};

double predictive_value(const predictive_terms& t, double sens, double spec, double a, double b, double c, double d,
                        double* lo, double* hi, double conf) noexcept {
    const double value = t.m == 0.0 ? 0.0 : t.numerator / t.m;
    double v = 0.0;
    if (t.m != 0.0) {
        const double m2 = t.m * t.m;
        v = (t.g1 * t.g1 * sens * (1.0 - sens) / (a + c) + t.g2 * t.g2 * spec * (1.0 - spec) / (b + d)) / (m2 * m2);
    }
    const double h = v < 0.0 ? 0.0 : interval_z(conf) * std::sqrt(v);
    *lo = value - h;
    *hi = value + h;
    return value;
}

}  // namespace

double TV_STD Kappa(double a, double b, double c, double d, double* lo, double* hi, double conf) noexcept {
    const tv::internal::fp_environment_guard fp_environment(a, b, c, d, lo, hi, conf);
    const double n = a + b + c + d;
    const double po = (a + d) / n;
    const double pe = ((a + b) / n) * ((a + c) / n) + ((c + d) / n) * ((b + d) / n);
    const double kappa = (po - pe) / (1.0 - pe);
    const double s = std::sqrt(po * (1.0 - po) / n / (1.0 - pe) / (1.0 - pe));
    symmetric_interval(kappa, interval_z(conf), s, lo, hi);
    return kappa;
}

double TV_STD Sensitivity(double tp, double fn, double* lo, double* hi, double conf) noexcept {
    const tv::internal::fp_environment_guard fp_environment(tp, fn, lo, hi, conf);
    return share_with_interval(tp, tp + fn, lo, hi, conf);
}

double TV_STD Specificity(double fp, double tn, double* lo, double* hi, double conf) noexcept {
    const tv::internal::fp_environment_guard fp_environment(fp, tn, lo, hi, conf);
    // The second argument is the numerator.
    return share_with_interval(tn, fp + tn, lo, hi, conf);
}

double TV_STD PPV(double a, double b, double c, double d, double* lo, double* hi, double conf, double prev) noexcept {
    const tv::internal::fp_environment_guard fp_environment(a, b, c, d, lo, hi, conf, prev);
    const double sens = a / (a + c);
    const double spec = d / (b + d);
    const double q = prev * (1.0 - prev);
    const predictive_terms t{sens * prev, sens * prev + (1.0 - spec) * (1.0 - prev), q * (1.0 - spec), q * sens};
    return predictive_value(t, sens, spec, a, b, c, d, lo, hi, conf);
}

double TV_STD NPV(double a, double b, double c, double d, double* lo, double* hi, double conf, double prev) noexcept {
    const tv::internal::fp_environment_guard fp_environment(a, b, c, d, lo, hi, conf, prev);
    const double sens = a / (a + c);
    const double spec = d / (b + d);
    const double q = prev * (1.0 - prev);
    const predictive_terms t{spec * (1.0 - prev), (1.0 - sens) * prev + spec * (1.0 - prev), q * spec,
                             q * (1.0 - sens)};
    return predictive_value(t, sens, spec, a, b, c, d, lo, hi, conf);
}

double TV_STD Prevalence(double a, double b, double c, double d, double* lo, double* hi, double conf) noexcept {
    const tv::internal::fp_environment_guard fp_environment(a, b, c, d, lo, hi, conf);
    const double n = a + b + c + d;
    const double cases = a + c;
    const double prev = cases / n;
    const double s = std::sqrt(prev * (1.0 - prev) / n);
    const double z = interval_z(conf);
    *lo = cases == 0.0 ? 0.0 : prev - z * s;
    *hi = cases == n ? 1.0 : prev + z * s;
    return prev;
}
