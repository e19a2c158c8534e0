// Covariance and correlation: the sample covariance (divisor n - 1) and the
// Pearson correlation of two samples, and the mean vector, covariance matrix
// and correlation matrix of a column-major data table.
//
// Method: the means are VectorSum / n; the cross products
// (y[i] - ybar)·(x[i] - xbar) are summed from 0.0 in index order and divided
// by n - 1.  The matrix routines compute each variable's mean (and for the
// correlation its variance) once and reuse it: the value is the same bits that
// a fresh Cov would recompute.  A product of two doubles does not depend on
// the order of its factors, so Cov(u, v) and Cov(v, u) agree to the last bit
// and each matrix is filled from one triangle.
//
// Our choices: the matrices need only p doubles of working storage; when even
// that cannot be obtained they fall back to calling Cov and Pearson for every
// element, so CovMatrix always reports StatusOk.  Table sizes (n·p, p·p) are
// 32-bit products, as everywhere in the library; a table or matrix of more
// than 2^31 - 1 elements is refused before any value is read (nothing
// written, CovMatrix returns StatusNoMemory).
#include "tavrel.h"

#include "foundations/fp_environment.hpp"
#include "foundations/int32_arith.hpp"
#include "foundations/matrix_sizes.hpp"
#include "foundations/work_buffer.hpp"

#include <cmath>

namespace {

// Sum over i of (y[i] - ybar)·(x[i] - xbar), from 0.0 in index order, over n - 1.
double centred_cross_products(const double* x, double xbar, const double* y, double ybar,
                              tv_long n) noexcept {
    double s = 0.0;
    for (tv_long i = 0; i < n; ++i) s = s + (y[i] - ybar) * (x[i] - xbar);
    return s / (static_cast<double>(n) - 1.0);  // n - 1 without 32-bit overflow
}

double sample_mean(const double* x, tv_long n) noexcept {
    return VectorSum(x, n) / static_cast<double>(n);
}

// Pearson from the two variances and the covariance: 0.0 when the product of
// the variances is exactly zero (a NaN product is not zero).
double correlation_from(double cov_xy, double var_x, double var_y) noexcept {
    const double v = var_y * var_x;
    if (v == 0.0) return 0.0;
    return cov_xy / std::sqrt(v);
}

}  // namespace

double TV_STD Cov(const double* x, const double* y, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, y, n);
    const double xbar = sample_mean(x, n);
    const double ybar = sample_mean(y, n);
    return centred_cross_products(x, xbar, y, ybar, n);
}

double TV_STD Pearson(const double* x, const double* y, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, y, n);
    const double v = Cov(y, y, n) * Cov(x, x, n);
    if (v == 0.0) return 0.0;
    return Cov(x, y, n) / std::sqrt(v);
}

void TV_STD MeanVector(const double* X, double* m, tv_long n, tv_long p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(X, m, n, p);
    if (!tv::internal::cells_fit(n, p)) return;
    for (tv_long j = 0; j < p; ++j) {
        const double* col = X + tv::internal::mul32(j, n);
        double s = 0.0;
        for (tv_long i = 0; i < n; ++i) s = s + col[i];
        m[j] = s / static_cast<double>(n);
    }
}

tv_long TV_STD CovMatrix(const double* X, double* S, tv_long n, tv_long p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(X, S, n, p);
    if (!tv::internal::cells_fit(n, p) || !tv::internal::cells_fit(p, p)) return StatusNoMemory;
    tv::internal::work_buffer<double> means(p);
    for (tv_long k = 0; k < p; ++k) {
        const double* vk = X + tv::internal::mul32(k, n);
        if (means.ok()) means[k] = sample_mean(vk, n);
    }
    for (tv_long k = 0; k < p; ++k) {
        const double* vk = X + tv::internal::mul32(k, n);
        for (tv_long m = k; m < p; ++m) {
            const double* vm = X + tv::internal::mul32(m, n);
            // Cov(variable k, variable m): x = variable k, y = variable m.
            const double c = means.ok() ? centred_cross_products(vk, means[k], vm, means[m], n)
                                        : Cov(vk, vm, n);
            S[static_cast<tv_long>(k * p) + m] = c;
            S[static_cast<tv_long>(m * p) + k] = c;
        }
    }
    return StatusOk;
}

void TV_STD CorrelationMatrix(const double* X, double* R, tv_long n, tv_long p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(X, R, n, p);
    if (!tv::internal::cells_fit(n, p) || !tv::internal::cells_fit(p, p)) return;
    tv::internal::work_buffer<double> means(p), vars(p);
    const bool cached = means.ok() && vars.ok();
    if (cached) {
        for (tv_long j = 0; j < p; ++j) {
            const double* v = X + tv::internal::mul32(j, n);
            means[j] = sample_mean(v, n);
            vars[j] = centred_cross_products(v, means[j], v, means[j], n);
        }
    }
    for (tv_long i = 0; i < p; ++i) {
        const double* vi = X + tv::internal::mul32(i, n);
        for (tv_long k = i; k < p; ++k) {
            const double* vk = X + tv::internal::mul32(k, n);
            // Pearson(variable i, variable k): x = variable i, y = variable k.
            const double r =
                cached ? correlation_from(centred_cross_products(vi, means[i], vk, means[k], n),
                                          vars[i], vars[k])
                       : Pearson(vi, vk, n);
            R[static_cast<tv_long>(i * p) + k] = r;  // R(k, i), the lower triangle
            R[static_cast<tv_long>(k * p) + i] = r;  // R(i, k), copied from it
        }
    }
}
