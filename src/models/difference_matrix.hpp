// The n x n difference matrix A of the Durbin-Watson ratio e'Ae / e'e, used
// without storing it: A is tridiagonal with diagonal 1, 2, ..., 2, 1 and -1
// beside it (A = [1] for n = 1).
//
// difference_times gives the same doubles as the full product A U accumulated
// over the summed index in increasing order from 0.0.  The full product adds
// terms 0 * U(s, j) for every s outside the band of row i: for finite U they
// are signed zeros, and a sum started at +0.0 is never -0.0, so they leave it
// unchanged; for a non-finite U(s, j) the term is a NaN, so every row whose
// band misses that entry comes out NaN.  Both rules are reproduced here.
#ifndef TAVREL_MODELS_DIFFERENCE_MATRIX_HPP
#define TAVREL_MODELS_DIFFERENCE_MATRIX_HPP

#include "tavrel.h"

#include <cmath>
#include <cstddef>
#include <limits>

namespace tv::internal {

// Element (i, s) of A for |i - s| <= 1.
inline double difference_entry(tv_long i, tv_long s, tv_long n) {
    if (i != s) return -1.0;
    return (i == 0 || i == n - 1) ? 1.0 : 2.0;
}

// out = A U for the n x k matrix U (column-major); out shares no storage with U.
inline void difference_times(const double* U, double* out, tv_long n, tv_long k) {
    const std::ptrdiff_t rows = n;
    for (tv_long j = 0; j < k; ++j) {
        const double* u = U + j * rows;
        double* v = out + j * rows;
        tv_long nonfinite = 0;
        for (tv_long s = 0; s < n; ++s)
            if (!std::isfinite(u[s])) ++nonfinite;
        if (nonfinite == 0 && n >= 3) {
            // The usual case, written out: each row's terms in s order from 0.0.
            v[0] = (0.0 + 1.0 * u[0]) + -1.0 * u[1];
            for (std::ptrdiff_t i = 1; i + 1 < rows; ++i)
                v[i] = ((0.0 + -1.0 * u[i - 1]) + 2.0 * u[i]) + -1.0 * u[i + 1];
            v[rows - 1] = (0.0 + -1.0 * u[rows - 2]) + 1.0 * u[rows - 1];
            continue;
        }
        for (tv_long i = 0; i < n; ++i) {
            const tv_long first = i > 0 ? i - 1 : 0;
            const tv_long last = i < n - 1 ? i + 1 : n - 1;
            tv_long band_nonfinite = 0;
            for (tv_long s = first; s <= last; ++s)
                if (!std::isfinite(u[s])) ++band_nonfinite;
            if (nonfinite > band_nonfinite) {
                v[i] = std::numeric_limits<double>::quiet_NaN();  // a 0 * U(s, j) outside the band
                continue;
            }
            double sum = 0.0;
            for (tv_long s = first; s <= last; ++s) sum = sum + difference_entry(i, s, n) * u[s];
            v[i] = sum;
        }
    }
}

// tr A and tr A^2 (the trace of the full product A A): small integers, exact in
// double.  A^2 has diagonal 2, 6, ..., 6, 2 for n >= 3 and 2, 2 for n = 2.
inline double trace_difference(tv_long n) {
    if (n <= 0) return 0.0;
    if (n == 1) return 1.0;
    return 2.0 * static_cast<double>(n) - 2.0;
}

inline double trace_difference_squared(tv_long n) {
    if (n <= 0) return 0.0;
    if (n == 1) return 1.0;
    if (n == 2) return 4.0;
    return 6.0 * static_cast<double>(n) - 8.0;
}

}  // namespace tv::internal

#endif
