// Smoothing of a series: local polynomial weights over a symmetric window
// (Savitzky-Golay), the moving local-polynomial smoother with a t band built
// on them, and the discrete Fourier coefficients of a series.
//
// Weights fits a polynomial of degree deg in the offset k = -m..m by least
// squares: V(k, j) = k^j, inv = (V^T V)^-1, W = inv V^T, so that W applied to
// the 2m + 1 values of a window gives the coefficients c_0..c_deg, c_0 being
// the fitted value at the centre.  MovingAverage applies W at every centre,
// extends the first and last fits over the m edge positions and puts the band
// s +- t d sd around the smoothed series, d = inv(0, 0) itself (not its root).
// Fourier sums cos and sin of (j + 1)(i 6.28318530718)/n times y_j.
//
// Everything uses + - * / sqrt, the integer power, the t quantile and the
// library's own sin and cos, so every build gives the same bits.
//
// Guards (our choices; the formulas read outside the caller's arrays there):
// - Weights: m < 0 or deg < 0 returns StatusDegenerate and writes nothing;
//   V^T V is formed in working storage, so when q = deg + 1 exceeds 2m + 1 the
//   failure leaves in W only the first q(2m + 1) entries of V^T V.
// - MovingAverage: N <= 0 writes nothing; a window larger than the series
//   (2m + 1 > N), m < 0, deg < 0, a failed Weights or no working storage set
//   s, hi and lo to NaN.
// - Fourier: K < 0 writes nothing; n <= 0 gives NaN in a[0..K] and b[1..K]
//   (b[0] = 0).
#include "tavrel.h"

#include "foundations/elementary.hpp"
#include "foundations/fp_environment.hpp"
#include "foundations/matrix_sizes.hpp"
#include "foundations/work_buffer.hpp"

#include <cmath>
#include <cstddef>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using idx = std::ptrdiff_t;

// k^j by the library's integer power (0^0 = 1).
double power(idx k, idx j) noexcept { return Pow(static_cast<tv_long>(k), static_cast<tv_long>(j)); }

// The value at offset k of the polynomial with coefficients c[0..q-1],
// summed in increasing power.
double poly_at(const double* c, idx q, idx k) noexcept {
    double p = 0.0;
    for (idx j = 0; j < q; ++j) p += c[j] * power(k, j);
    return p;
}

void fill_nan(double* s, double* hi, double* lo, idx n) noexcept {
    for (idx i = 0; i < n; ++i) {
        s[i] = kNaN;
        hi[i] = kNaN;
        lo[i] = kNaN;
    }
}

}  // namespace

tv_long TV_STD Weights(tv_long m, tv_long deg, double* inv, double* W) noexcept {
    const tv::internal::fp_environment_guard fp_environment(m, deg, inv, W);
    if (m < 0 || deg < 0) return StatusDegenerate;
    const long long points = 2LL * m + 1;
    const long long q = static_cast<long long>(deg) + 1;
    if (!tv::internal::fits_32bit(points) || !tv::internal::fits_32bit(q)) return StatusNoMemory;
    const tv_long np = static_cast<tv_long>(points), nq = static_cast<tv_long>(q);
    const tv_long v_cells = tv::internal::matrix_cells(np, nq);
    const tv_long q_cells = tv::internal::square_cells(nq);
    if (v_cells < 0 || q_cells < 0) return StatusNoMemory;

    tv::internal::work_buffer<double> V(v_cells);
    tv::internal::work_buffer<double> vtv(q_cells);
    if (!V.ok() || !vtv.ok()) return StatusNoMemory;

    // V(k, j) = (k - m)^j, power in the outer loop, window point in the inner.
    for (idx j = 0; j < q; ++j)
        for (idx k = 0; k < points; ++k) V[static_cast<std::size_t>(k + points * j)] = power(k - m, j);

    MatrixTMultiplyMatrix(V.data(), V.data(), vtv.data(), nq, np, nq);
    const tv_long status = InverseMatrix(vtv.data(), inv, nq);
    if (status != StatusOk) {
        // As if V^T V had been formed in W: its first entries, as many as W holds.
        const idx keep = q_cells < v_cells ? q_cells : v_cells;
        for (idx i = 0; i < keep; ++i) W[i] = vtv[static_cast<std::size_t>(i)];
        return status;
    }
    MatrixMultiplyMatrixT(inv, V.data(), W, nq, nq, np);
    return StatusOk;
}

void TV_STD MovingAverage(const double* y, double* s, double* hi, double* lo, tv_long N, tv_long m, tv_long deg,
                          double level) noexcept {
    const tv::internal::fp_environment_guard fp_environment(y, s, hi, lo, N, m, deg, level);
    if (N <= 0) return;
    const idx n = N;
    if (m < 0 || deg < 0 || 2LL * m + 1 > N) {
        fill_nan(s, hi, lo, n);
        return;
    }
    const idx half = m, q = static_cast<idx>(deg) + 1, points = 2 * half + 1;
    const long long w_cells = static_cast<long long>(q) * points;
    if (!tv::internal::fits_32bit(w_cells)) {
        fill_nan(s, hi, lo, n);
        return;
    }
    tv::internal::work_buffer<double> inv(static_cast<long long>(q) * q);
    tv::internal::work_buffer<double> W(w_cells);
    tv::internal::work_buffer<double> coef(q);
    tv::internal::work_buffer<double> first(q);
    tv::internal::work_buffer<double> sd(n);
    if (!inv.ok() || !W.ok() || !coef.ok() || !first.ok() || !sd.ok() ||
        Weights(m, deg, inv.data(), W.data()) != StatusOk) {
        fill_nan(s, hi, lo, n);
        return;
    }
    const double d = inv[0];
    const double divisor = static_cast<double>(2 * half - q + 1);  // 2m - deg

    for (idx c = half; c < n - half; ++c) {
        const double* win = y + (c - half);
        for (idx j = 0; j < q; ++j) {
            double cj = 0.0;
            for (idx l = 0; l < points; ++l) cj += W[static_cast<std::size_t>(j + q * l)] * win[l];
            coef[static_cast<std::size_t>(j)] = cj;
        }
        s[c] = coef[0];
        double ss = 0.0;
        for (idx k = -half; k <= half; ++k) {
            const double r = y[c + k] - poly_at(coef.data(), q, k);
            ss += r * r;
        }
        sd[static_cast<std::size_t>(c)] = std::sqrt(ss / divisor);
        if (c == half)
            for (idx j = 0; j < q; ++j) first[static_cast<std::size_t>(j)] = coef[static_cast<std::size_t>(j)];
    }
    // Edges: the first fit over offsets -m..-1, the last (still in coef) over 1..m.
    for (idx i = 0; i < half; ++i) {
        s[i] = poly_at(first.data(), q, i - half);
        sd[static_cast<std::size_t>(i)] = sd[static_cast<std::size_t>(half)];
    }
    const idx last = n - 1 - half;
    for (idx i = n - half; i < n; ++i) {
        s[i] = poly_at(coef.data(), q, i - last);
        sd[static_cast<std::size_t>(i)] = sd[static_cast<std::size_t>(last)];
    }

    const double t = InverseTDistribution(divisor, (1 + level) / 2);
    for (idx i = 0; i < n; ++i) {
        const double band = t * d * sd[static_cast<std::size_t>(i)];
        hi[i] = band + s[i];
        lo[i] = s[i] - band;
    }
}

void TV_STD Fourier(const double* y, tv_long n, tv_long K, double* a, double* b) noexcept {
    const tv::internal::fp_environment_guard fp_environment(y, n, K, a, b);
    if (K < 0) return;
    const idx harmonics = K;
    if (n <= 0) {
        a[0] = kNaN;
        b[0] = 0.0;
        for (idx i = 1; i <= harmonics; ++i) {
            a[i] = kNaN;
            b[i] = kNaN;
        }
        return;
    }
    const idx len = n;
    const double dn = static_cast<double>(n);
    double sum = 0.0;
    for (idx j = 0; j < len; ++j) sum += y[j];
    a[0] = sum / dn;
    b[0] = 0.0;
    for (idx i = 1; i <= harmonics; ++i) {
        // i x 6.28318530718 first, then times the 1-based position, then / n.
        const double step = static_cast<double>(i) * 6.28318530718;
        double sc = 0.0, ss = 0.0;
        for (idx j = 0; j < len; ++j) {
            const double angle = static_cast<double>(j + 1) * step / dn;
            sc += tv::internal::cos(angle) * y[j];
            ss += tv::internal::sin(angle) * y[j];
        }
        a[i] = sc * 2 / dn;
        b[i] = ss * 2 / dn;
    }
}
