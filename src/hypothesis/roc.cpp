// The empirical ROC curve of a positive sample x (m values) against a negative
// sample y (n values), its trapezoid area and the Hanley-McNeil standard
// error of the area.
//
// Method: the N = m + n pooled values, sorted descending in the caller's thr
// array, are the thresholds; at each one the true- and false-positive rates
// are counted afresh over both samples (N (m + n) comparisons per pass, no
// working storage).  The area sums the trapezoids between consecutive
// threshold points in threshold order; no point at the origin is added.  An
// area below 0.5 reverses the direction (lower values mark the positive
// sample): the rates are recounted with <= and the area summed the other way.
//
// Our choice: negative sizes, or sizes whose sum leaves the 32-bit range,
// write nothing and return 0.  Empty samples give what the formulas give
// (NaN rates and standard error).
#include "tavrel.h"
#include "foundations/fp_environment.hpp"

#include <cmath>
#include <cstdint>

namespace {

// Rates at every threshold: the share of x, and of y, that `passes` accepts.
template <class Passes>
void count_rates(const double* x, tv_long m, const double* y, tv_long n, const double* thr, tv_long total,
                 double* tpr, double* fpr, Passes passes) noexcept {
    for (tv_long j = 0; j < total; ++j) {
        double tp = 0.0, fp = 0.0;
        for (tv_long k = 0; k < m; ++k)
            if (passes(x[k], thr[j])) tp += 1.0;
        for (tv_long k = 0; k < n; ++k)
            if (passes(y[k], thr[j])) fp += 1.0;
        tpr[j] = tp / static_cast<double>(m);
        fpr[j] = fp / static_cast<double>(n);
    }
}

}  // namespace

tv_long TV_STD ROC(const double* x, tv_long m, const double* y, tv_long n, double* tpr, double* fpr, double* thr,
                   double* auc, double* se) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, m, y, n, tpr, fpr, thr, auc, se);
    if (m < 0 || n < 0 || static_cast<std::int64_t>(m) + n > INT32_MAX) return 0;
    const tv_long total = m + n;
    for (tv_long k = 0; k < m; ++k) thr[k] = x[k];
    for (tv_long k = 0; k < n; ++k) thr[m + k] = y[k];
    SortArrayDown0(thr, total);

    count_rates(x, m, y, n, thr, total, tpr, fpr, [](double v, double t) { return v >= t; });
    double area = 0.0;
    for (tv_long j = 0; j + 1 < total; ++j) area += (fpr[j + 1] - fpr[j]) * (tpr[j + 1] + tpr[j]) / 2.0;
    tv_long reversed = 0;
    if (area < 0.5) {
        count_rates(x, m, y, n, thr, total, tpr, fpr, [](double v, double t) { return v <= t; });
        area = 0.0;
        for (tv_long j = 0; j + 1 < total; ++j) area += (fpr[j] - fpr[j + 1]) * (tpr[j + 1] + tpr[j]) / 2.0;
        reversed = 1;
    }
    *auc = area;

    const double q1 = area / (2.0 - area);
    const double q2 = 2.0 * area * area / (1.0 + area);
    const double a2 = area * area;
    *se = std::sqrt((area * (1.0 - area) + (static_cast<double>(m) - 1.0) * (q1 - a2) +
                     (static_cast<double>(n) - 1.0) * (q2 - a2)) /
                    static_cast<double>(m) / static_cast<double>(n));
    return reversed;
}
