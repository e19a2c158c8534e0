// Factor analysis of a p x p correlation matrix and Kaiser's varimax rotation.
//
// PrincipalFactor decomposes a copy of R with Jacobi (tolerance 1e-6), orders
// the eigenvalues from the largest down by a selection sort that carries the
// eigenvector columns along (ColInterchange), and scales the leading columns
// by the square roots of their eigenvalues up to the first negative one.
// PercentOfVariance gives each factor's sum of squared loadings as a
// percentage of the trace of R.  Reduction puts communality estimates on the
// diagonal: the largest |r|, the squared multiple correlation 1 - 1/c_jj from
// InverseMatrix, the mean |r|, or the triad |r_jk| |r_jl| / |r_kl|.
// MaximumLikelihood starts from the principal factors and repeats the
// classical fixed-point pass for maximum-likelihood loadings:
//     W = U^-1 with U = diag(1 - h),  M = A'WA = V diag V',  L = A V,
//     A_new = (R W - I) L M^-1,
// until the summed absolute change of the loadings falls below 0.001.
// Wilks tests m factors by n ln(c/d), c and d the Crout determinants of S
// with a unit diagonal and of S itself, against chi-square with
// (p - m)(p - m + 1)/2 degrees of freedom.  Varimax normalises the rows of L,
// rotates every pair of columns by the angle atan(num/den)/4 (moved into the
// quadrant of atan2) in sweeps until the varimax criterion changes by at most
// 1e-6, and scales the rows back.
//
// Every product is the library's own, taken in the order the formulas above
// write it, and the eigen work is Jacobi's.  One shortcut gives the same bits:
// W = U^-1 for the diagonal U and the products A'W and R W with it are formed
// element by element wherever that is exact (diagonal_reciprocals says when
// and why), which saves two p^3 steps per pass; otherwise the full inversion
// and products run.  Angles, sines, cosines and logarithms are the library's
// own (elementary.hpp), so the three builds agree to the last bit.
//
// Our choices:
// - U in MaximumLikelihood is the diagonal matrix of the uniquenesses (zero
//   off the diagonal): with it the passes are the classical fixed point, which
//   the maximum-likelihood solution satisfies.
// - MaximumLikelihood makes at most 10000 passes: the fixed point converges
//   linearly, and slowly where some uniquenesses are near 1 (thousands of
//   passes for 20 variables of which a few load weakly) or near 0.  Varimax
//   makes at most 100 sweeps (each rotates every pair to its optimum;
//   ordinary loadings settle in a few dozen).  At the limit both return
//   StatusNotConverged with the results of the last pass or sweep in place
//   (Varimax scales its rows back first).  Varimax reaches it on loadings
//   whose criterion is flat under rotation once p is so large (about 1e5
//   rows) that the criterion's rounding noise exceeds the 1e-6 stop test.
//   NaN loadings keep the passes going to their limit, and end the sweeps
//   after one (|previous - NaN| > 1e-6 is false).
// - MaximumLikelihood with no scaled principal factor (every eigenvalue
//   negative) uses m = 0: its single pass writes communalities of 0 and
//   returns StatusOk, as the pass does on an empty loading matrix.
// - The triad estimate of Reduction uses the two maxima that MaximumOf returns
//   as |r_jk| and |r_jl|, and r_kl from R; it reads column j of R for r_j.
// - L^4 in the varimax criterion is (L^2)^2.
//
// Guards (our choices; nothing is read or written outside the caller's arrays):
// - PrincipalFactor, MaximumLikelihood, Reduction and Varimax: a size p <= 0
//   (and m <= 0 for Varimax) returns StatusDegenerate, sizes whose 32-bit
//   products p*p or p*m overflow return StatusNoMemory; neither writes an
//   array (PrincipalFactor still sets *m = 0).
// - PercentOfVariance: m <= 0 writes nothing; p <= 0 or p*p, p*m beyond the
//   32-bit range write NaN to pct[0..m-1] (p = 0 gives 0/0 = NaN anyway).
// - Wilks: p <= 0, m < 0, n <= 0, p*p beyond the 32-bit range or no working
//   storage return NaN with S unchanged; m >= p returns 0 as the test
//   prescribes.
#include "tavrel.h"

#include "foundations/elementary.hpp"
#include "foundations/fp_environment.hpp"
#include "foundations/int32_arith.hpp"
#include "foundations/matrix_sizes.hpp"
#include "foundations/work_buffer.hpp"
#include "models/eigen_order.hpp"

#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

namespace {

using idx = std::ptrdiff_t;
using tv::internal::gather_diagonal;
using tv::internal::matrix_cells;
using tv::internal::sort_eigenpairs_descending;
using tv::internal::square_cells;
using tv::internal::work_buffer;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.141592653589793;

constexpr double kJacobiTolerance = 1e-6;
constexpr double kKrauthTolerance = 1e-9;
constexpr double kInverseTolerance = 1e-6;  // InverseMatrix's elimination
constexpr double kLoadingChange = 0.001;  // MaximumLikelihood's stop test
constexpr double kSmallestAngle = 1e-6;   // Varimax rotates a pair from here on
constexpr double kCriterionChange = 1e-6;  // Varimax's stop test
constexpr tv_long kMaxPasses = 10000;
constexpr tv_long kMaxSweeps = 100;

// The sum of squares of x[0..n-1] at stride `step`, in increasing index order.
double sum_of_squares(const double* x, idx n, idx step) noexcept {
    double s = 0.0;
    for (idx i = 0; i < n; ++i) s += x[i * step] * x[i * step];
    return s;
}

// The triad estimate for variable j (column j of R read as |r_j.| with the
// diagonal position 0); x is working storage of p doubles.  The diagonal of
// Rh keeps its value when r_kl is exactly 0.
void triad_estimate(const double* R, double* Rh, tv_long p, tv_long j, double* x) noexcept {
    const double* col = R + static_cast<idx>(j) * p;
    for (tv_long k = 0; k < p; ++k) x[k] = std::fabs(col[k]);
    x[j] = 0.0;
    tv_long k = 0, l = 0;
    const double rjk = MaximumOf(x, p, &k);
    x[k] = 0.0;
    const double rjl = MaximumOf(x, p, &l);
    const double rkl = R[k + static_cast<idx>(l) * p];
    if (rkl != 0.0) Rh[j + static_cast<idx>(j) * p] = rjk * rjl / std::fabs(rkl);
}

// The working matrices of the maximum-likelihood passes for p variables and
// m factors.
struct ml_storage {
    work_buffer<double> A, A_new, w, U, W, RW, AtW, M, V, D, T;
    ml_storage(tv_long p, tv_long m) noexcept
        : A(static_cast<long long>(p) * m), A_new(static_cast<long long>(p) * m), w(p),
          U(static_cast<long long>(p) * p), W(static_cast<long long>(p) * p), RW(static_cast<long long>(p) * p),
          AtW(static_cast<long long>(m) * p), M(static_cast<long long>(m) * m), V(static_cast<long long>(m) * m),
          D(static_cast<long long>(m) * m), T(static_cast<long long>(p) * m) {}
    bool ok() const noexcept {
        return A.ok() && A_new.ok() && w.ok() && U.ok() && W.ok() && RW.ok() && AtW.ok() && M.ok() && V.ok() && D.ok() &&
               T.ok();
    }
};

// The reciprocals w_i = 1/(1 - h_i) when every uniqueness and its reciprocal
// is finite and non-zero.  Then InverseMatrix of the diagonal U gives exactly
// w_i on the diagonal and copysign(0, 1 - h_i) off it: no row is exchanged
// (every element below a pivot is +0), the multipliers are +-0, so the
// elimination changes no element of U or of the identity, and back
// substitution subtracts only +-0 terms before dividing by the pivot.  The
// products with that W then reduce to one term each: every other term is +-0
// (the other factor being finite), which leaves a running sum from 0.0
// unchanged, so (X W)(i, j) = 0.0 + X(i, j) w_j.  The tests compare the
// passes with the full inversion and products bit for bit.
bool diagonal_reciprocals(const double* h, idx p, double* w) noexcept {
    for (idx i = 0; i < p; ++i) {
        const double u = 1.0 - h[i];
        if (!std::isfinite(u) || u == 0.0) return false;
        w[i] = 1.0 / u;
        if (!std::isfinite(w[i])) return false;
    }
    return true;
}

// One pass from the loadings A: writes the communalities to h and the rotated
// loadings to L, the new loadings to A_new and their summed absolute change
// from A to *change.  R_finite says whether every element of R is finite.
// Returns the first failing code.
tv_long ml_pass(const double* R, bool R_finite, tv_long p, tv_long m, const double* A, double* A_new,
                ml_storage& s, double* L, double* h, double* change) noexcept {
    const idx pp = p, mm = m;
    // h_i = (A A')(i, i): the diagonal of the product, summed over the factors.
    for (idx i = 0; i < pp; ++i) h[i] = sum_of_squares(A + i, mm, pp);
    double* w = s.w.data();
    double* AtW = s.AtW.data();
    double* RW = s.RW.data();
    tv_long status = StatusOk;
    const bool diagonal = R_finite && diagonal_reciprocals(h, pp, w);
    if (diagonal) {
        // InverseMatrix's one test, on its final pivot.
        if (kInverseTolerance > std::fabs(1.0 - h[pp - 1])) return StatusDegenerate;
        for (idx j = 0; j < pp; ++j)
            for (idx i = 0; i < mm; ++i) AtW[i + j * mm] = 0.0 + A[j + i * pp] * w[j];  // A'W
    } else {
        double* U = s.U.data();
        for (idx q = 0; q < pp * pp; ++q) U[q] = 0.0;
        for (idx i = 0; i < pp; ++i) U[i * (pp + 1)] = 1.0 - h[i];
        status = InverseMatrix(U, s.W.data(), p);
        if (status != StatusOk) return status;
        MatrixTMultiplyMatrix(A, s.W.data(), AtW, m, p, p);  // A'W
    }

    MatrixMultiplyMatrix(AtW, A, s.M.data(), m, p, m);  // (A'W) A
    tv_long rotations = 0;
    status = Jacobi(s.M.data(), m, kJacobiTolerance, &rotations, s.V.data());
    if (status != StatusOk) return status;
    MatrixMultiplyMatrix(A, s.V.data(), L, p, m, m);  // L_rot = A V
    status = InverseMatrix(s.M.data(), s.D.data(), m);
    if (status != StatusOk) return status;

    if (diagonal) {
        for (idx j = 0; j < pp; ++j)
            for (idx i = 0; i < pp; ++i) RW[i + j * pp] = 0.0 + R[i + j * pp] * w[j];
    } else {
        MatrixMultiplyMatrix(R, s.W.data(), RW, p, p, p);
    }
    for (idx i = 0; i < pp; ++i) RW[i * (pp + 1)] = RW[i * (pp + 1)] - 1.0;  // R W - I
    MatrixMultiplyMatrix(RW, L, s.T.data(), p, p, m);                         // (R W - I) L_rot
    MatrixMultiplyMatrix(s.T.data(), s.D.data(), A_new, p, m, m);             // ... D

    double sum = 0.0;
    for (idx q = 0; q < pp * mm; ++q) sum += std::fabs(A_new[q] - A[q]);
    *change = sum;
    return StatusOk;
}

// The angle by which varimax rotates the pair of columns x, y (p rows).
double varimax_angle(const double* x, const double* y, tv_long p) noexcept {
    // The four sums of u = x^2 - y^2 and v = 2xy, each in increasing row order.
    double A = 0.0, B = 0.0, Cs = 0.0, Ds = 0.0;
    for (tv_long r = 0; r < p; ++r) {
        const double u = x[r] * x[r] - y[r] * y[r];
        const double v = 2.0 * x[r] * y[r];
        A += u;
        B += v;
        Cs += u * u - v * v;
        Ds += u * v;
    }
    const double n = static_cast<double>(p);
    const double num = 2.0 * (Ds - A * B / n);
    const double den = Cs - (A * A - B * B) / n;
    const double ratio = num / den;
    double angle = tv::internal::atan(ratio);
    if (ratio > 0.0 && num < 0.0) angle = angle - kPi;
    if (ratio < 0.0 && num > 0.0) angle = angle + kPi;
    return angle / 4.0;
}

// The varimax criterion: the sum over columns of p sum L^4 - (sum L^2)^2.
double varimax_criterion(const double* L, tv_long p, tv_long m) noexcept {
    const double n = static_cast<double>(p);
    double total = 0.0;
    for (tv_long j = 0; j < m; ++j) {
        const double* col = L + static_cast<idx>(j) * p;
        double s2 = 0.0, s4 = 0.0;
        for (tv_long r = 0; r < p; ++r) {
            const double sq = col[r] * col[r];
            s2 += sq;
            s4 += sq * sq;
        }
        total += n * s4 - s2 * s2;
    }
    return total;
}

}  // namespace

tv_long TV_STD PrincipalFactor(const double* R, tv_long p, double* V, double* lambda, tv_long* m) noexcept {
    const tv::internal::fp_environment_guard fp_environment(R, p, V, lambda, m);
    *m = 0;
    if (p <= 0) return StatusDegenerate;
    const tv_long cells = square_cells(p);
    if (cells < 0) return StatusNoMemory;
    work_buffer<double> a(cells);
    if (!a.ok()) return StatusNoMemory;

    ArrayToArray(R, a.data(), cells);
    tv_long rotations = 0;
    const tv_long status = Jacobi(a.data(), p, kJacobiTolerance, &rotations, V);
    if (status != StatusOk) return status;
    const idx pp = p;
    gather_diagonal(a.data(), lambda, p);
    sort_eigenpairs_descending(lambda, V, p);

    // Scale the columns up to the first negative eigenvalue (a NaN is not
    // negative and scales its column to NaN).
    tv_long scaled = 0;
    while (scaled < p && !(lambda[scaled] < 0.0)) {
        MatrixMultiplyNumber(V + static_cast<idx>(scaled) * pp, p, std::sqrt(lambda[scaled]));
        ++scaled;
    }
    *m = scaled;
    return StatusOk;
}

void TV_STD PercentOfVariance(const double* R, tv_long p, const double* L, double* pct, tv_long m) noexcept {
    const tv::internal::fp_environment_guard fp_environment(R, p, L, pct, m);
    if (m <= 0) return;
    if (p <= 0 || square_cells(p) < 0 || matrix_cells(p, m) < 0) {
        for (tv_long j = 0; j < m; ++j) pct[j] = kNaN;
        return;
    }
    const idx pp = p;
    double t = 0.0;
    for (idx i = 0; i < pp; ++i) t += R[i * (pp + 1)];
    for (tv_long j = 0; j < m; ++j) pct[j] = sum_of_squares(L + j * pp, pp, 1) / (t / 100.0);
}

tv_long TV_STD Reduction(const double* R, double* Rh, tv_long p, tv_long method) noexcept {
    const tv::internal::fp_environment_guard fp_environment(R, Rh, p, method);
    if (p <= 0) return StatusDegenerate;
    const tv_long cells = square_cells(p);
    if (cells < 0) return StatusNoMemory;
    ArrayToArray(R, Rh, cells);
    if (method == 0) return StatusOk;
    const bool triad = method < 0 || method > 3;
    if (triad && p <= 2) return StatusDegenerate;

    const idx pp = p;
    auto diagonal = [Rh, pp](idx j) -> double& { return Rh[j * (pp + 1)]; };
    if (method == 2) {
        work_buffer<double> C(cells);
        if (!C.ok()) return StatusNoMemory;
        // A failed inversion keeps the diagonal of R and still succeeds.
        if (InverseMatrix(R, C.data(), p) != StatusOk) return StatusOk;
        for (idx j = 0; j < pp; ++j) diagonal(j) = 1.0 - 1.0 / C[static_cast<std::size_t>(j * (pp + 1))];
        return StatusOk;
    }
    if (method == 3) {
        const double others = static_cast<double>(p - 1);
        for (idx j = 0; j < pp; ++j) {
            const double* col = R + j * pp;
            double s = 0.0;
            for (idx k = 0; k < pp; ++k)
                if (k != j) s += std::fabs(col[k]);
            diagonal(j) = s / others;
        }
        return StatusOk;
    }
    work_buffer<double> x(p);
    if (!x.ok()) return StatusNoMemory;
    for (tv_long j = 0; j < p; ++j) {
        if (triad) {
            triad_estimate(R, Rh, p, j, x.data());
            continue;
        }
        // Method 1: the largest |r_kj| with the diagonal position counted as 0.
        const double* col = R + static_cast<idx>(j) * pp;
        for (idx k = 0; k < pp; ++k) x[static_cast<std::size_t>(k)] = std::fabs(col[k]);
        x[static_cast<std::size_t>(j)] = 0.0;
        diagonal(j) = MaximumOf(x.data(), p);
    }
    return StatusOk;
}

tv_long TV_STD MaximumLikelihood(const double* R, tv_long p, double* L, double* h, tv_long mreq,
                                 tv_long* m) noexcept {
    const tv::internal::fp_environment_guard fp_environment(R, p, L, h, mreq, m);
    tv_long q = 0;
    const tv_long status = PrincipalFactor(R, p, L, h, &q);
    if (status != StatusOk) return status;
    const tv_long factors = mreq > 0 && mreq < q ? mreq : q;
    *m = factors;
    if (factors == 0) {
        // The pass on an empty loading matrix: communalities 0, no change.
        for (tv_long i = 0; i < p; ++i) h[i] = 0.0;
        return StatusOk;
    }

    ml_storage s(p, factors);
    if (!s.ok()) return StatusNoMemory;
    double* A = s.A.data();
    double* A_new = s.A_new.data();
    ArrayToArray(L, A, p * factors);  // p*p fits, so p*factors does
    bool R_finite = true;
    for (idx q = 0; q < static_cast<idx>(p) * p; ++q) R_finite = R_finite && std::isfinite(R[q]);
    for (tv_long pass = 0; pass < kMaxPasses; ++pass) {
        double change = 0.0;
        const tv_long code = ml_pass(R, R_finite, p, factors, A, A_new, s, L, h, &change);
        if (code != StatusOk) return code;
        if (change < kLoadingChange) return StatusOk;
        std::swap(A, A_new);
    }
    return StatusNotConverged;
}

double TV_STD Wilks(double* S, tv_long p, tv_long m, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(S, p, m, n);
    if (p <= 0 || m < 0 || n <= 0) return kNaN;
    const tv_long cells = square_cells(p);
    if (cells < 0) return kNaN;
    if (m >= p) return 0.0;
    work_buffer<double> unit(cells);
    if (!unit.ok()) return kNaN;

    ArrayToArray(S, unit.data(), cells);
    const idx pp = p;
    for (idx i = 0; i < pp; ++i) unit[static_cast<std::size_t>(i * (pp + 1))] = 1.0;
    const double c = Krauth(unit.data(), p, kKrauthTolerance);
    if (!(c > 0.0)) return 0.0;
    const double d = Krauth(S, p, kKrauthTolerance);
    // (p - m)(p - m + 1) in 32 bits (it fits once p*p does), halved as a double.
    const tv_long k = p - m;
    const double df = static_cast<double>(tv::internal::mul32(k, k + 1)) / 2.0;
    return ChiSquareDistribution(df, static_cast<double>(n) * tv::internal::log(c / d));
}

tv_long TV_STD Varimax(double* L, tv_long p, tv_long m) noexcept {
    const tv::internal::fp_environment_guard fp_environment(L, p, m);
    if (p <= 0 || m <= 0) return StatusDegenerate;
    if (matrix_cells(p, m) < 0) return StatusNoMemory;
    work_buffer<double> h(p);
    if (!h.ok()) return StatusNoMemory;

    const idx pp = p;
    for (idx i = 0; i < pp; ++i) h[static_cast<std::size_t>(i)] = std::sqrt(sum_of_squares(L + i, m, pp));
    // Kaiser's normalisation, column by column; a zero row stops it there.
    for (tv_long j = 0; j < m; ++j) {
        double* col = L + static_cast<idx>(j) * pp;
        for (idx i = 0; i < pp; ++i) {
            const double hi = h[static_cast<std::size_t>(i)];
            if (hi == 0.0) return StatusDegenerate;
            col[i] = col[i] / hi;
        }
    }

    double previous = 0.0;
    bool more = true;
    for (tv_long sweep = 0; more && sweep < kMaxSweeps; ++sweep) {
        for (tv_long i = 0; i + 1 < m; ++i) {
            for (tv_long j = i + 1; j < m; ++j) {
                double* x = L + static_cast<idx>(i) * pp;
                double* y = L + static_cast<idx>(j) * pp;
                const double phi = varimax_angle(x, y, p);
                if (!(std::fabs(phi) >= kSmallestAngle)) continue;  // a NaN angle rotates nothing
                const double c = tv::internal::cos(phi), s = tv::internal::sin(phi);
                for (idx r = 0; r < pp; ++r) {
                    const double xr = x[r], yr = y[r];
                    x[r] = xr * c + yr * s;
                    y[r] = -xr * s + yr * c;
                }
            }
        }
        const double criterion = varimax_criterion(L, p, m);
        more = std::fabs(previous - criterion) > kCriterionChange;
        previous = criterion;
    }

    for (tv_long j = 0; j < m; ++j) {
        double* col = L + static_cast<idx>(j) * pp;
        for (idx i = 0; i < pp; ++i) col[i] = col[i] * h[static_cast<std::size_t>(i)];
    }
    return more ? StatusNotConverged : StatusOk;
}
