// Linear regression and multicollinearity diagnostics.
//
// LinearRegression fits y on the columns of X by the normal equations: the
// cross-product X'X from the transposed product, its inverse from
// InverseMatrix (elimination with a 1e-6 test on the last pivot), then
// G = (X'X)^-1 X', b = G y and the leverages h_ii = (X G)(i, i).
// DurbinWatsonBetaPars gives the null mean and variance of the Durbin-Watson
// ratio for a design through traces of products with the difference matrix A.
// The three Farrar-Glauber routines test the correlation matrix of the
// regressors: its determinant (chi-square), the diagonal of its inverse (F per
// variable) and the partial correlations (t per pair).
//
// Accuracy: the normal equations square the condition number of X, so about
// 16 - 2 log10(cond X) digits survive; see the accuracy notes in the tests.
//
// Cheaper forms that give the same bits as the products written out in full:
//   - The leverages and coefficients need only column i of G for row i, and
//     column i of G is formed from row i of X and the inverse alone.  Each
//     G(a, i), b(a) and h_ii is accumulated from 0.0 in increasing order of the
//     summed index, exactly as the three full products accumulate them, so no
//     p x n or n x n matrix is stored: O(p^2 + n) storage (the n leverages are
//     held until b is written, to keep the order sd, b, lev) and O(n p^2) work.
//   - DurbinWatsonBetaPars multiplies by the tridiagonal difference matrix A
//     in banded form and takes tr A and tr A^2 in closed form, with the values
//     the full n x n products give (difference_matrix.hpp says why), so its
//     storage is O(n k) instead of O(n^2) and its work O(n k^2), not O(n^3).
#include "tavrel.h"

#include "foundations/elementary.hpp"
#include "foundations/fp_environment.hpp"
#include "foundations/matrix_sizes.hpp"
#include "foundations/work_buffer.hpp"
#include "models/difference_matrix.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using tv::internal::difference_times;
using tv::internal::trace_difference;
using tv::internal::trace_difference_squared;
using tv::internal::work_buffer;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Derived sizes (n*p, p*p) must stay within the 32-bit range the library's
// sizes are formed in; larger problems are refused before anything is read.
using tv::internal::fits_32bit;

// Leverages and coefficients from the inverse, a block of rows at a time.
// For row i:
//   g(a)  = sum_s inv(a, s) X(i, s)       column i of G = inv X'
//   h_ii  = sum_a X(i, a) g(a)            diagonal of H = X G
//   b(a) += g(a) y(i)                     b = G y, rows taken in order
// Each sum starts at 0.0 and runs in increasing order of its summed index;
// the rows of a block are independent, so they run side by side.
constexpr tv_long kRowBlock = 8;  // the accumulators below are written out for 8

// `block` holds 2 kRowBlock p doubles; b_sum receives b, h the leverages.
void leverages_and_coefficients(const double* y, const double* X, const double* inv, tv_long p, tv_long n,
                                double* block, double* b_sum, double* h) {
    constexpr tv_long B = kRowBlock;
    const std::ptrdiff_t rows = n;
    double* xb = block;          // X(i0 + r, s) at s*B + r, zero beyond the last row
    double* gb = block + B * p;  // g(a) of row i0 + r at a*B + r
    for (tv_long a = 0; a < p; ++a) b_sum[a] = 0.0;
    for (tv_long i0 = 0; i0 < n; i0 += B) {
        const tv_long nb = n - i0 < B ? n - i0 : B;
        for (tv_long s = 0; s < p; ++s) {
            const double* col = X + s * rows + i0;
            double* dst = xb + s * B;
            for (tv_long r = 0; r < B; ++r) dst[r] = r < nb ? col[r] : 0.0;
        }
        // Eight named accumulators stay in registers; an array would not.
        for (tv_long a = 0; a < p; ++a) {
            double g0 = 0.0, g1 = 0.0, g2 = 0.0, g3 = 0.0, g4 = 0.0, g5 = 0.0, g6 = 0.0, g7 = 0.0;
            for (tv_long s = 0; s < p; ++s) {
                const double c = inv[a + static_cast<std::ptrdiff_t>(s) * p];
                const double* xs = xb + s * B;
                g0 = g0 + c * xs[0];
                g1 = g1 + c * xs[1];
                g2 = g2 + c * xs[2];
                g3 = g3 + c * xs[3];
                g4 = g4 + c * xs[4];
                g5 = g5 + c * xs[5];
                g6 = g6 + c * xs[6];
                g7 = g7 + c * xs[7];
            }
            double* ga = gb + a * B;
            ga[0] = g0, ga[1] = g1, ga[2] = g2, ga[3] = g3, ga[4] = g4, ga[5] = g5, ga[6] = g6, ga[7] = g7;
        }
        double hh[B];
        {
            double h0 = 0.0, h1 = 0.0, h2 = 0.0, h3 = 0.0, h4 = 0.0, h5 = 0.0, h6 = 0.0, h7 = 0.0;
            for (tv_long a = 0; a < p; ++a) {
                const double* xa = xb + a * B;
                const double* ga = gb + a * B;
                h0 = h0 + xa[0] * ga[0];
                h1 = h1 + xa[1] * ga[1];
                h2 = h2 + xa[2] * ga[2];
                h3 = h3 + xa[3] * ga[3];
                h4 = h4 + xa[4] * ga[4];
                h5 = h5 + xa[5] * ga[5];
                h6 = h6 + xa[6] * ga[6];
                h7 = h7 + xa[7] * ga[7];
            }
            hh[0] = h0, hh[1] = h1, hh[2] = h2, hh[3] = h3, hh[4] = h4, hh[5] = h5, hh[6] = h6, hh[7] = h7;
        }
        for (tv_long r = 0; r < nb; ++r) {
            h[i0 + r] = hh[r];
            const double yi = y[i0 + r];
            for (tv_long a = 0; a < p; ++a) b_sum[a] = b_sum[a] + gb[a * B + r] * yi;
        }
    }
}

// The full k x k correlation matrix: R(j, m) = Pearson(variable j, variable m)
// for every ordered pair, the diagonal included (0 for a constant variable).
void correlation_matrix_full(const double* X, tv_long n, tv_long k, double* R) {
    const std::ptrdiff_t rows = n;
    for (tv_long m = 0; m < k; ++m)
        for (tv_long j = 0; j < k; ++j)
            R[j + static_cast<std::ptrdiff_t>(m) * k] = Pearson(X + j * rows, X + m * rows, n);
}

// The smaller of the two tails of a probability.
double smaller_tail(double P) { return P < 1.0 - P ? P : 1.0 - P; }

// Elements of a k x k working matrix for a k-variable table of n rows, or -1
// (which gives a failed buffer) when k*k or n*k leaves the 32-bit range.
long long square_size(tv_long n, tv_long k) {
    const long long kk = static_cast<long long>(k) * k;
    if (!fits_32bit(kk) || !fits_32bit(static_cast<long long>(n > 0 ? n : 0) * k)) return -1;
    return kk;
}

// The inverse of the full correlation matrix into Rinv (k x k) for
// FarrarGlauber2 and FarrarGlauber3; InverseMatrix's status is passed on.
tv_long inverse_correlation(const double* X, tv_long n, tv_long k, work_buffer<double>& Rinv) {
    if (k < 1) return StatusDegenerate;
    work_buffer<double> R(square_size(n, k));
    if (!Rinv.ok() || !R.ok()) return StatusNoMemory;
    correlation_matrix_full(X, n, k, R.data());
    return InverseMatrix(R.data(), Rinv.data(), k);
}

}  // namespace

tv_long TV_STD LinearRegression(const double* y, const double* X, double* b, tv_long p, tv_long n,
                                double* XtXinv, double* lev, double* sd) noexcept {
    const tv::internal::fp_environment_guard fp_environment(y, X, b, p, n, XtXinv, lev, sd);
    // Guards: no column to fit, or sizes beyond the 32-bit range.
    if (p < 1) return StatusDegenerate;
    const long long pp = static_cast<long long>(p) * p;
    const long long rows = n > 0 ? n : 0;
    if (!fits_32bit(pp) || !fits_32bit(rows * p)) return StatusNoMemory;

    work_buffer<double> S(pp), block(2LL * kRowBlock * p), b_sum(p), h(rows);
    if (!S.ok() || !block.ok() || !b_sum.ok() || !h.ok()) return StatusNoMemory;

    MatrixTMultiplyMatrix(X, X, S.data(), p, n, p);
    const tv_long status = InverseMatrix(S.data(), XtXinv, p);
    if (status != StatusOk) return status;

    leverages_and_coefficients(y, X, XtXinv, p, n, block.data(), b_sum.data(), h.data());

    // Written in the order sd, b, lev.
    for (tv_long j = 0; j < p; ++j) sd[j] = std::sqrt(XtXinv[j + static_cast<std::ptrdiff_t>(j) * p]);
    for (tv_long a = 0; a < p; ++a) b[a] = b_sum[a];
    for (tv_long i = 0; i < n; ++i) lev[i] = h[i];
    return StatusOk;
}

tv_long TV_STD DurbinWatsonBetaPars(const double* X, tv_long k, tv_long n, double* mean, double* var) noexcept {
    const tv::internal::fp_environment_guard fp_environment(X, k, n, mean, var);
    // No observations: X'X is the zero matrix, which the inverse refuses.
    if (k < 1 || n < 1) return StatusDegenerate;
    const long long kk = static_cast<long long>(k) * k;
    const long long nk = static_cast<long long>(n > 0 ? n : 0) * k;
    if (!fits_32bit(kk) || !fits_32bit(nk)) return StatusNoMemory;

    // W = A V reuses U's storage: U is not read again once V is formed.
    work_buffer<double> S(kk), G(kk), T1(kk), T2(kk), T3(kk), U(nk), V(nk);
    if (!S.ok() || !G.ok() || !T1.ok() || !T2.ok() || !T3.ok() || !U.ok() || !V.ok()) return StatusNoMemory;

    MatrixTMultiplyMatrix(X, X, S.data(), k, n, k);
    const tv_long status = InverseMatrix(S.data(), G.data(), k);
    if (status != StatusOk) return status;

    MatrixMultiplyMatrix(X, G.data(), U.data(), n, k, k);       // U = X G
    difference_times(U.data(), V.data(), n, k);                  // V = A U
    MatrixTMultiplyMatrix(X, V.data(), T1.data(), k, n, k);     // T1 = X'A X G
    MatrixMultiplyMatrix(T1.data(), T1.data(), T2.data(), k, k, k);
    double* W = U.data();
    difference_times(V.data(), W, n, k);                         // W = A^2 X G
    MatrixTMultiplyMatrix(X, W, T3.data(), k, n, k);            // T3 = X'A^2 X G

    const double P = trace_difference(n) - Trace(T1.data(), k);
    const double Q = trace_difference_squared(n) - 2.0 * Trace(T3.data(), k) + Trace(T2.data(), k);
    // The divisors are 32-bit integers converted to double; 0 divides as a float.
    const double d1 = static_cast<double>(static_cast<long long>(n) - k - 1);
    const double d2 = static_cast<double>(static_cast<long long>(n) - k + 1);
    const double m = P / d1;
    *mean = m;
    *var = 2.0 * (Q - m * P) / d1 / d2;
    return StatusOk;
}

double TV_STD Trace(const double* A, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(A, n);
    if (!tv::internal::cells_fit(n, n)) return std::numeric_limits<double>::quiet_NaN();
    double s = 0.0;
    for (tv_long i = 0; i < n; ++i) s += A[static_cast<std::ptrdiff_t>(i) * (n + 1)];
    return s;
}

double TV_STD FarrarGlauber1(const double* X, tv_long n, tv_long k, double* det, double* chi2) noexcept {
    const tv::internal::fp_environment_guard fp_environment(X, n, k, det, chi2);
    // Guards (no status channel): no variables, sizes beyond 32 bits, or no
    // working storage give NaN with nothing written.
    if (k < 1) return kNaN;
    work_buffer<double> R(square_size(n, k));
    if (!R.ok()) return kNaN;

    correlation_matrix_full(X, n, k, R.data());
    double D = Krauth(R.data(), k, 1e-9);
    if (D <= 0.0) D = 0.000001;
    *det = D;
    // ln(det) ((2k + 5)/6 - (n - 1)), the quotient taken in floating point; the
    // library's own log gives the same bits in every build.
    const double factor = static_cast<double>(2 * k + 5) / 6.0 - static_cast<double>(static_cast<long long>(n) - 1);
    const double c = tv::internal::log(D) * factor;
    *chi2 = c;
    const double df = static_cast<double>(k - 1) * (0.5 * static_cast<double>(k));
    return ChiSquareDistribution(df, c);
}

tv_long TV_STD FarrarGlauber2(const double* X, tv_long n, tv_long k, double* R2, double* F, double* prob) noexcept {
    const tv::internal::fp_environment_guard fp_environment(X, n, k, R2, F, prob);
    work_buffer<double> Rinv(square_size(n, k));
    const tv_long status = inverse_correlation(X, n, k, Rinv);
    if (status != StatusOk) return status;

    const double df1 = static_cast<double>(k - 1);
    const double df2 = static_cast<double>(static_cast<long long>(n) - k);
    for (tv_long j = 0; j < k; ++j) {
        const double c = Rinv[static_cast<std::size_t>(j) * (k + 1)];
        if (c == 0.0) return StatusDegenerate;
        R2[j] = 1.0 - 1.0 / c;
        const double f = df2 * (c - 1.0) / df1;
        F[j] = f;
        prob[j] = smaller_tail(FDistribution(df1, df2, f));
    }
    return StatusOk;
}

tv_long TV_STD FarrarGlauber3(const double* X, tv_long n, tv_long k, double* r, double* t, double* prob,
                              tv_long* row, tv_long* col) noexcept {
    const tv::internal::fp_environment_guard fp_environment(X, n, k, r, t, prob, row, col);
    work_buffer<double> Rinv(square_size(n, k));
    const tv_long status = inverse_correlation(X, n, k, Rinv);
    if (status != StatusOk) return status;

    const double df = static_cast<double>(static_cast<long long>(n) - k);
    const double root_df = std::sqrt(df);
    const std::size_t kk = static_cast<std::size_t>(k);
    std::size_t q = 0;
    for (tv_long i = 0; i + 1 < k; ++i) {
        for (tv_long j = i + 1; j < k; ++j, ++q) {
            const double c = Rinv[i * (kk + 1)] * Rinv[j * (kk + 1)];
            if (c == 0.0) return StatusDegenerate;
            const double rq = -Rinv[j + i * kk] / std::sqrt(c);
            r[q] = rq;
            const double tq = rq * root_df / std::sqrt(1.0 - rq * rq);
            t[q] = tq;
            prob[q] = smaller_tail(TDistribution(df, tq));
            row[q] = i + 1;
            col[q] = j + 1;
        }
    }
    return StatusOk;
}
