// Scaling: eigenvector methods that place objects on scales or in a space of
// few dimensions.
//
// Thurstone27 finds the dominant eigenvector of a square matrix by power
// iteration from the all-ones vector (w = A v by MatrixMultiplyMatrix, scaled
// to unit length; the change is the Euclidean distance between successive
// iterates).  Thurstone takes the leading eigenvectors of X X' and X' X, the
// leading left and right singular vectors of X.  ScalarMatrix double-centres
// the squared entries of a distance matrix, B = -J D^2 J / 2; Torgerson is
// classical metric scaling of such a B; Kruskal moves a configuration of
// points until the classical scaling of its own distances in q dimensions
// reproduces them, by steps along the gradient of the stress.
//
// Every eigenproblem goes through Jacobi with tolerance 1e-6, and the
// eigenpairs are taken in descending order of eigenvalue by selection
// (eigen_order.hpp).  Only + - * / sqrt and the library's own Jacobi enter,
// so the three builds agree to the last bit.
//
// Faster form with the same bits: ScalarMatrix's double centring reads, for
// every element, one row sum and one column sum of the squared entries.  Each
// sum is formed once, in the same order as the per-element recomputation
// would form it, so the n^2 elements cost O(n^2) instead of O(n^3); when the
// 2n doubles of working storage cannot be obtained the sums are recomputed
// for every element.  The tests keep the per-element loop and compare bits.
//
// Limits: Thurstone27 returns StatusNotConverged on its 301st pass (at most
// 300 passes can end in success); Kruskal stops after maxit passes with
// StatusNotConverged; Jacobi's own rotation limit bounds every eigenproblem
// and its StatusNotConverged is passed on unchanged.
//
// Our guards (the written algorithms read outside the arrays or run without
// end there):
// - A size <= 0 (n, k, m, a, or q outside 1..min(a, n) for Kruskal) returns
//   StatusDegenerate and writes nothing (Torgerson sets *dim = 0, Kruskal
//   *iter = 0); ScalarMatrix with n <= 0 writes nothing.
// - Sizes whose 32-bit products (n*n, k*m, max(k, m)^2, n*a) leave the 32-bit
//   range return StatusNoMemory before any array is touched (ScalarMatrix
//   writes nothing).
// - Thurstone27: a NaN change never passes the 1e-6 test, so NaN data run to
//   the pass limit and return StatusNotConverged.
// - Kruskal: when the sum S0 of the squared distances of a pass is zero (all
//   points coincide) or not finite (NaN or infinite coordinates, or squares
//   that overflow), the stress and the step would be NaN: the pass returns
//   StatusDegenerate before its scaling, with X, coords, ev and stress[p]
//   untouched and *iter = p.
#include "tavrel.h"

#include "foundations/fp_environment.hpp"
#include "foundations/matrix_sizes.hpp"
#include "foundations/work_buffer.hpp"
#include "models/eigen_order.hpp"

#include <cmath>
#include <cstddef>

namespace {

using idx = std::ptrdiff_t;
using tv::internal::work_buffer;

constexpr double kJacobiTol = 1e-6;
constexpr tv_long kPowerPassLimit = 300;  // passes that may still end in success

// Sum of the squares of x[0..n-1] in index order from 0.0.
double sum_of_squares(const double* x, idx n) noexcept {
    double s = 0.0;
    for (idx i = 0; i < n; ++i) s += x[i] * x[i];
    return s;
}

// Jacobi on the symmetric n x n matrix a (overwritten) with eigenvectors in
// v, then the eigenvalues gathered into ev[0..n-1] and sorted descending with
// the columns of v.
tv_long sorted_eigen(double* a, double* v, double* ev, tv_long n) noexcept {
    tv_long rotations = 0;
    const tv_long status = Jacobi(a, n, kJacobiTol, &rotations, v);
    if (status != StatusOk) return status;
    tv::internal::gather_diagonal(a, ev, n);
    tv::internal::sort_eigenpairs_descending(ev, v, n);
    return StatusOk;
}

// The double-centring formula for element i = j*n + k from its row sum R_j,
// column sum Q_k and grand mean G of the squared entries.
inline double centred(double dik, double r, double q, double g, double n) noexcept {
    return -(dik * dik - r / n - q / n + g) / 2.0;
}

// The sum over l of the squares d[first + l*stride], l = 0..n-1.
double strided_sum_of_squares(const double* d, idx first, idx stride, idx n) noexcept {
    double s = 0.0;
    for (idx l = 0; l < n; ++l) {
        const double x = d[first + l * stride];
        s += x * x;
    }
    return s;
}

}  // namespace

tv_long TV_STD Thurstone27(const double* A, tv_long n, double* v) noexcept {
    const tv::internal::fp_environment_guard fp_environment(A, n, v);
    if (n <= 0) return StatusDegenerate;
    if (tv::internal::square_cells(n) < 0) return StatusNoMemory;
    work_buffer<double> w(n);
    if (!w.ok()) return StatusNoMemory;
    const idx nn = n;
    for (idx j = 0; j < nn; ++j) v[j] = 1.0;
    for (tv_long pass = 1;; ++pass) {
        MatrixMultiplyMatrix(A, v, w.data(), n, n, 1);
        const double norm = std::sqrt(sum_of_squares(w.data(), nn));
        if (norm == 0.0) return StatusDegenerate;
        for (idx j = 0; j < nn; ++j) w[j] = w[j] / norm;
        double change = 0.0;
        for (idx j = 0; j < nn; ++j) change += (v[j] - w[j]) * (v[j] - w[j]);
        change = std::sqrt(change);
        for (idx j = 0; j < nn; ++j) v[j] = w[j];
        if (pass > kPowerPassLimit) return StatusNotConverged;
        if (change <= 1e-6) return StatusOk;
    }
}

tv_long TV_STD Thurstone(const double* X, tv_long k, tv_long m, double* u, double* w) noexcept {
    const tv::internal::fp_environment_guard fp_environment(X, k, m, u, w);
    if (k <= 0 || m <= 0) return StatusDegenerate;
    const tv_long big = k > m ? k : m;
    const tv_long cells = tv::internal::square_cells(big);
    if (cells < 0 || tv::internal::matrix_cells(k, m) < 0) return StatusNoMemory;
    work_buffer<double> P(cells), V(cells), ev(big);
    if (!P.ok() || !V.ok() || !ev.ok()) return StatusNoMemory;

    MatrixMultiplyMatrixT(X, X, P.data(), k, m, k);  // X X', k x k
    tv_long status = sorted_eigen(P.data(), V.data(), ev.data(), k);
    if (status != StatusOk) return status;
    ArrayToArray(V.data(), u, k);

    MatrixTMultiplyMatrix(X, X, P.data(), m, k, m);  // X' X, m x m
    status = sorted_eigen(P.data(), V.data(), ev.data(), m);
    if (status != StatusOk) return status;
    ArrayToArray(V.data(), w, m);
    return StatusOk;
}

void TV_STD ScalarMatrix(const double* D, double* B, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(D, B, n);
    if (n <= 0) return;
    const tv_long cells = tv::internal::square_cells(n);
    if (cells < 0) return;
    const idx nn = n;
    const double dn = static_cast<double>(n);
    const double G = sum_of_squares(D, cells) / dn / dn;

    work_buffer<double> row(n), col(n);
    if (row.ok() && col.ok()) {
        for (idx j = 0; j < nn; ++j) {
            row[j] = strided_sum_of_squares(D, j, nn, nn);      // R_j: D[j + l*n]
            col[j] = strided_sum_of_squares(D, j * nn, 1, nn);  // Q_j: D[j*n + l]
        }
        for (idx j = 0; j < nn; ++j)
            for (idx k = 0; k < nn; ++k) B[j * nn + k] = centred(D[j * nn + k], row[j], col[k], G, dn);
        return;
    }
    for (idx j = 0; j < nn; ++j)
        for (idx k = 0; k < nn; ++k)
            B[j * nn + k] = centred(D[j * nn + k], strided_sum_of_squares(D, j, nn, nn),
                                    strided_sum_of_squares(D, k * nn, 1, nn), G, dn);
}

tv_long TV_STD Torgerson(const double* B, tv_long n, double* coords, double* ev, tv_long* dim) noexcept {
    const tv::internal::fp_environment_guard fp_environment(B, n, coords, ev, dim);
    *dim = 0;
    if (n <= 0) return StatusDegenerate;
    const tv_long cells = tv::internal::square_cells(n);
    if (cells < 0) return StatusNoMemory;
    work_buffer<double> copy(cells);
    if (!copy.ok()) return StatusNoMemory;
    ArrayToArray(B, copy.data(), cells);

    tv_long rotations = 0;
    const tv_long status = Jacobi(copy.data(), n, kJacobiTol, &rotations, coords);
    if (status != StatusOk) return status;
    tv::internal::gather_diagonal(copy.data(), ev, n);
    const idx nn = n;
    for (idx i = 0; i < nn; ++i)
        if (std::fabs(ev[i]) < 1e-6) ev[i] = 0.0;
    tv::internal::sort_eigenpairs_descending(ev, coords, n);

    // Dimensions up to the first negative eigenvalue (a NaN does not stop the
    // count); their unit eigenvectors are scaled to coordinates.
    for (idx i = 0; i < nn && !(ev[i] < 0.0); ++i) {
        *dim = *dim + 1;
        MatrixMultiplyNumber(coords + i * nn, n, std::sqrt(ev[i]));
    }
    return StatusOk;
}

tv_long TV_STD Kruskal(double* X, tv_long a, tv_long n, tv_long q, double* coords, double* ev, tv_long metric,
                       tv_long maxit, tv_long* iter, double* stress, double step, double tol) noexcept {
    const tv::internal::fp_environment_guard fp_environment(X, a, n, q, coords, ev, metric, maxit, iter, stress, step, tol);
    *iter = 0;
    if (n <= 0 || a <= 0 || q < 1 || q > a || q > n) return StatusDegenerate;
    const tv_long cells = tv::internal::square_cells(n);
    const tv_long points = tv::internal::matrix_cells(n, a);
    if (cells < 0 || points < 0) return StatusNoMemory;
    work_buffer<double> D(cells), B(cells), Dh(cells), next(points);
    if (!D.ok() || !B.ok() || !Dh.ok() || !next.ok()) return StatusNoMemory;

    const idx nn = n, na = a, nq = q;
    for (tv_long p = 0; p < maxit; ++p) {
        DifferenceMatrix(X, D.data(), a, n, metric);
        const double S0 = sum_of_squares(D.data(), cells);
        if (!(S0 != 0.0 && std::isfinite(S0))) return StatusDegenerate;

        ScalarMatrix(D.data(), B.data(), n);
        tv_long dim = 0;
        const tv_long status = Torgerson(B.data(), n, coords, ev, &dim);
        if (status != StatusOk) return status;

        // The reduced configuration, q coordinates per point, in B's storage.
        double* Y = B.data();
        for (idx j = 0; j < nn; ++j)
            for (idx g = 0; g < nq; ++g) Y[j * nq + g] = coords[j + g * nn];
        DifferenceMatrix(Y, Dh.data(), q, n, metric);

        double misfit = 0.0;
        for (idx i = 0; i < cells; ++i) misfit += (Dh[i] - D[i]) * (Dh[i] - D[i]);
        stress[p] = std::sqrt(misfit / S0);
        if (p > 0) {
            if (stress[p] > stress[p - 1]) return StatusStressIncreased;
            if (tol > std::fabs(1.0 - stress[p] / stress[p - 1])) return StatusOk;
        }

        // Gradient step from this pass's configuration.  The factor of a
        // partner o is the same for every coordinate, so it is formed once;
        // each h still receives its terms in increasing o.
        for (idx i = 0; i < nn; ++i) {
            double* h = next.data() + i * na;
            const double* xi = X + i * na;
            for (idx g = 0; g < na; ++g) h[g] = 0.0;
            for (idx o = 0; o < nn; ++o) {
                const double dh = Dh[i * nn + o];
                if (dh == 0.0) continue;
                const double d = D[i * nn + o];
                const double* xo = X + o * na;
                if (metric == 1) {
                    const double f = 1.0 - d / dh;
                    for (idx g = 0; g < na; ++g) h[g] += (xi[g] - xo[g]) * f;
                } else {
                    const double f = d - dh;
                    for (idx g = 0; g < na; ++g) h[g] += (xi[g] - xo[g] > 0.0 ? 1.0 : -1.0) * f;
                }
            }
            for (idx g = 0; g < na; ++g) h[g] = xi[g] + 2.0 * step * h[g] / S0;
        }
        ArrayToArray(next.data(), X, points);
        *iter = p + 1;
    }
    return StatusNotConverged;
}
