// Correlation transforms and intervals: Fisher's z transform and its inverse
// (Atanh, Tanh), the interval of a correlation built on the z scale
// (IntervalCorrelation), and an interval for Kendall's tau from the counts of
// observations concordant with each observation (IntervalKendall, with its
// pair indicator KendallCI).  No routine obtains working storage.
//
// Accuracy: Tanh and Atanh use the library's own exp and log (errors below an
// ulp per call, the same bits in every build).  The intervals take their
// quantiles from InverseNormalDistribution and InverseTDistribution, bisection
// searches to 1e-6, so the bounds are good to about 1e-6 absolute.
#include "foundations/elementary.hpp"
#include "foundations/fp_environment.hpp"
#include "foundations/int32_arith.hpp"
#include "tavrel.h"

#include <cmath>

namespace tv::internal {
namespace {

// (e^x - e^-x)/(e^-x + e^x), each exponential evaluated where it is used.
// Beyond |x| of about 709.78 e^|x| overflows and the quotient is inf/inf;
// there the hyperbolic tangent is +-1 to the last bit, which we return.
double fisher_inverse(double x) noexcept {
    const double t = (tv::internal::exp(x) - tv::internal::exp(-x)) / (tv::internal::exp(-x) + tv::internal::exp(x));
    if (std::isnan(t) && !std::isnan(x)) return x > 0 ? 1.0 : -1.0;
    return t;
}

double concordant(double xi, double xj, double yi, double yj) noexcept {
    return (yi - yj) * (xi - xj) > 0 ? 1.0 : 0.0;
}

}  // namespace
}  // namespace tv::internal

double TV_STD Tanh(double x) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x);
    return tv::internal::fisher_inverse(x);
}

// ln((1 + x)/(1 - x))/2 with the quotient formed first: +-1 give +-infinity,
// |x| > 1 a negative quotient and so NaN.
double TV_STD Atanh(double x) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x);
    return tv::internal::log((1 + x) / (1 - x)) / 2;
}

double TV_STD KendallCI(double xi, double xj, double yi, double yj) noexcept {
    const tv::internal::fp_environment_guard fp_environment(xi, xj, yi, yj);
    return tv::internal::concordant(xi, xj, yi, yj);
}

// Half-width from the concordance counts c_i: d = (4 S2 - 2 S1) -
// (2n - 3)((2 S1/n) S1)/(n - 1), and h = (2 zq/n/(n - 1)) sqrt(d) while d >= 0
// (method 1); a negative or NaN d (n = 1 among them) falls back to the
// t-quantile width (tq/sqrt(n)) sqrt((4n + 10)/9/n/(n - 1)) (method 2).
void TV_STD IntervalKendall(const double* x, const double* y, tv_long n, double tau, double conf, double* lo, double* hi,
                            tv_long* method) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, y, n, tau, conf, lo, hi, method);
    using tv::internal::add32;
    using tv::internal::mul32;
    using tv::internal::sub32;
    double s1 = 0.0, s2 = 0.0;
    if (x != nullptr && y != nullptr) {
        for (tv_long i = 0; i < n; ++i) {
            double c = 0.0;
            for (tv_long j = 0; j < n; ++j)
                if (j != i) c += tv::internal::concordant(x[i], x[j], y[i], y[j]);
            s1 += c;
            s2 += c * c;
        }
    }
    const double nd = static_cast<double>(n);
    const double n1 = static_cast<double>(sub32(n, 1));
    const double two_n3 = static_cast<double>(sub32(mul32(2, n), 3));
    const double d = (4 * s2 - 2 * s1) - two_n3 * ((2 * s1 / nd) * s1) / n1;
    double h;
    tv_long m;
    if (d >= 0) {
        const double zq = InverseNormalDistribution(0.5 + conf / 2);
        h = ((2 * zq) / nd / n1) * std::sqrt(d);
        m = 1;
    } else {
        const double tq = InverseTDistribution(n1, (1 + conf) / 2);
        const double four_n10 = static_cast<double>(add32(mul32(4, n), 10));
        h = (tq / std::sqrt(nd)) * std::sqrt(four_n10 / 9 / nd / n1);
        m = 2;
    }
    if (lo != nullptr) *lo = tau - h;
    if (hi != nullptr) *hi = tau + h;
    if (method != nullptr) *method = m;
}

// q = z_{(1 + conf)/2}/sqrt(n - 3) on the z scale, back through Tanh: n = 3
// makes q infinite and n < 3 NaN.
void TV_STD IntervalCorrelation(double z, tv_long n, double conf, double* lo, double* hi) noexcept {
    const tv::internal::fp_environment_guard fp_environment(z, n, conf, lo, hi);
    const double q = InverseNormalDistribution((1 + conf) / 2) / std::sqrt(static_cast<double>(tv::internal::sub32(n, 3)));
    if (lo != nullptr) *lo = tv::internal::fisher_inverse(z - q);
    if (hi != nullptr) *hi = tv::internal::fisher_inverse(z + q);
}
