// Factorisations built on elimination and Jacobi: Cholesky, QR by classical
// Gram-Schmidt, the singular value decomposition through the eigenvalues of
// A'A, the pseudo-inverse, the minimum-norm solver, and the Gram-matrix check.
//
// Each follows its written steps and order of arithmetic; the products are
// the library's own (accumulated in the output, summed index ascending), so
// every build rounds alike.  Accuracy: the SVD squares the condition number
// (A'A with an absolute Jacobi tolerance of 1e-6), so singular values far
// below the largest lose relative accuracy; the R comparisons in the tests
// record what small well-conditioned matrices reach.
//
// Our guards: sizes of 0 or less touch nothing and return StatusOk, except
// that a QR of a matrix with no rows reports its zero first column
// (StatusDegenerate); SingularValueDecomposition and PseudoInverseMatrix with
// fewer rows than columns, and Solves with more equations than unknowns or no
// equations, return StatusDegenerate without writing; a working matrix of more
// than 2^31 - 1 elements returns StatusNoMemory.  A rank-deficient A whose A'A
// rounds to a negative eigenvalue returns StatusDegenerate with S and V
// written and U not (its square root, a NaN, would pass the inverse's test).
#include "tavrel.h"

#include <cmath>
#include <cstddef>

#include "foundations/fp_environment.hpp"
#include "foundations/matrix_sizes.hpp"
#include "foundations/work_buffer.hpp"

namespace {

using idx = std::ptrdiff_t;

}  // namespace

tv_long TV_STD Choleski(const double* a, double* l, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(a, l, n);
    if (!tv::internal::cells_fit(n, n)) return StatusNoMemory;
    const idx nn = n;
    auto A = [a, nn](idx i, idx j) { return a[i + j * nn]; };
    auto L = [l, nn](idx i, idx j) -> double& { return l[i + j * nn]; };
    for (idx j = 1; j < nn; ++j)
        for (idx i = 0; i < j; ++i) L(i, j) = 0.0;
    for (idx i = 0; i < nn; ++i) {
        for (idx j = 0; j < i; ++j) {
            double d = A(i, j);
            for (idx k = 0; k < j; ++k) d = d - L(i, k) * L(j, k);
            if (L(j, j) == 0.0) return StatusDegenerate;
            L(i, j) = d / L(j, j);
        }
        double d = A(i, i);
        for (idx j = 0; j < i; ++j) d = d - L(i, j) * L(i, j);
        if (d < 0.0) return StatusDegenerate;
        L(i, i) = std::sqrt(d);
    }
    return StatusOk;
}

tv_long TV_STD QRDecomposition(const double* a, double* q, double* r, tv_long m, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(a, q, r, m, n);
    if (n <= 0) return StatusOk;
    if (m <= 0) return StatusDegenerate;  // the first column has norm 0
    if (tv::internal::matrix_cells(m, n) < 0 || tv::internal::square_cells(n) < 0) return StatusNoMemory;
    tv::internal::work_buffer<double> w(m);
    if (!w.ok()) return StatusNoMemory;
    const idx mm = m, nn = n;
    auto A = [a, mm](idx i, idx j) { return a[i + j * mm]; };
    auto Q = [q, mm](idx i, idx j) -> double& { return q[i + j * mm]; };
    auto R = [r, nn](idx i, idx j) -> double& { return r[i + j * nn]; };

    const double a0 = EuclidNormaVector(a, m);
    if (a0 == 0.0) return StatusDegenerate;
    for (idx i = 0; i < mm; ++i) Q(i, 0) = A(i, 0) / a0;
    R(0, 0) = a0;
    for (idx i = 1; i < nn; ++i) R(i, 0) = 0.0;

    for (idx k = 1; k < nn; ++k) {
        for (idx i = 0; i < mm; ++i) w[i] = A(i, k);
        for (idx d = 0; d < k; ++d) {
            // Classical Gram-Schmidt: the projection is of A's own column k.
            double dot = 0.0;
            for (idx i = 0; i < mm; ++i) dot += A(i, k) * Q(i, d);
            for (idx i = 0; i < mm; ++i) w[i] = w[i] - Q(i, d) * dot;
            R(d, k) = dot;
        }
        const double nu = EuclidNormaVector(w.data(), m);
        if (nu == 0.0) return StatusDegenerate;
        for (idx i = 0; i < mm; ++i) Q(i, k) = w[i] / nu;
        R(k, k) = nu;
        for (idx i = k + 1; i < nn; ++i) R(i, k) = 0.0;
    }
    return StatusOk;
}

tv_long TV_STD SingularValueDecomposition(const double* a, tv_long m, tv_long n, double* u, double* s,
                                          double* v) noexcept {
    const tv::internal::fp_environment_guard fp_environment(a, m, n, u, s, v);
    if (n <= 0) return StatusOk;
    if (m < n) return StatusDegenerate;
    const tv_long cells = tv::internal::square_cells(n);
    if (cells < 0 || tv::internal::matrix_cells(m, n) < 0) return StatusNoMemory;
    tv::internal::work_buffer<double> w1(cells), w2(cells);
    if (!w1.ok() || !w2.ok()) return StatusNoMemory;
    const idx nn = n;
    auto S = [s, nn](idx i, idx j) -> double& { return s[i + j * nn]; };

    MatrixTMultiplyMatrix(a, a, s, n, m, n);  // S = A'A
    tv_long count = 0;
    tv_long status = Jacobi(s, n, 1e-6, &count, v);
    if (status != StatusOk) return status;

    // Eigenvalues into S's first column, then a selection sort into descending
    // order (the first largest wins), V's columns following.
    for (idx i = 1; i < nn; ++i) S(i, 0) = S(i, i);
    for (idx i = 0; i < nn; ++i) {
        idx best = i;
        for (idx j = i + 1; j < nn; ++j)
            if (S(j, 0) > S(best, 0)) best = j;
        const double t = S(i, 0);
        S(i, 0) = S(best, 0);
        S(best, 0) = t;
        ColInterchange(v, n, static_cast<tv_long>(i), static_cast<tv_long>(best));
    }
    for (idx i = 1; i < nn; ++i) {
        S(i, i) = S(i, 0);
        S(i, 0) = 0.0;
    }
    // A'A has no negative eigenvalue; one that rounding made negative marks
    // a rank-deficient A.  Its square root is a NaN, which would slip through
    // the inverse's final-pivot test (a NaN fails it) and be reported as
    // success, so the rank deficiency is reported here instead.
    bool negative = false;
    for (idx i = 0; i < nn; ++i) {
        negative = negative || S(i, i) < 0.0;
        S(i, i) = std::sqrt(S(i, i));
    }
    if (negative) return StatusDegenerate;

    MatrixMultiplyMatrixT(s, v, w1.data(), n, n, n);  // W1 = S V'
    status = InverseMatrix(w1.data(), w2.data(), n);
    if (status != StatusOk) return status;
    MatrixMultiplyMatrix(a, w2.data(), u, m, n, n);  // U = A (S V')^-1
    return StatusOk;
}

tv_long TV_STD PseudoInverseMatrix(const double* a, double* p, tv_long m, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(a, p, m, n);
    if (n <= 0) return StatusOk;
    if (m < n) return StatusDegenerate;
    const tv_long cells = tv::internal::square_cells(n);
    const tv_long ucells = tv::internal::matrix_cells(m, n);
    if (cells < 0 || ucells < 0) return StatusNoMemory;
    tv::internal::work_buffer<double> uw(ucells), sw(cells), vw(cells), tw(cells);
    if (!uw.ok() || !sw.ok() || !vw.ok() || !tw.ok()) return StatusNoMemory;

    const tv_long status = SingularValueDecomposition(a, m, n, uw.data(), sw.data(), vw.data());
    if (status != StatusOk) return status;
    const idx nn = n;
    for (idx i = 0; i < nn; ++i) {
        double& d = sw[i + i * nn];
        if (d != 0.0) d = 1.0 / d;  // zeros stay; a NaN becomes 1/NaN
    }
    MatrixMultiplyMatrix(vw.data(), sw.data(), tw.data(), n, n, n);  // T = V S+
    MatrixMultiplyMatrixT(tw.data(), uw.data(), p, n, n, m);          // P = T U'
    return StatusOk;
}

tv_long TV_STD Solves(double* a, double* b, tv_long k, tv_long rows) noexcept {
    const tv::internal::fp_environment_guard fp_environment(a, b, k, rows);
    if (k <= 0) return StatusOk;
    if (rows <= 0 || rows > k) return StatusDegenerate;
    const tv_long cells = tv::internal::matrix_cells(k, rows);
    if (cells < 0) return StatusNoMemory;
    tv::internal::work_buffer<double> t(cells);
    if (!t.ok()) return StatusNoMemory;

    MatrixT(a, t.data(), rows, k);  // T = A', k x rows
    const tv_long status = PseudoInverseMatrix(t.data(), a, k, rows);  // A = pinv(A'), rows x k
    if (status != StatusOk) return status;
    MatrixTMultiplyMatrix(b, a, t.data(), 1, rows, k);  // the row vector b' pinv(A')
    ArrayToArray(t.data(), b, k);
    return StatusOk;
}

tv_long TV_STD Gram(const double* g, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(g, n);
    if (n <= 0) return StatusOk;
    const tv_long cells = tv::internal::square_cells(n);
    if (cells < 0) return StatusNoMemory;
    tv::internal::work_buffer<double> block(cells);
    if (!block.ok()) return StatusNoMemory;
    const idx nn = n;
    auto G = [g, nn](idx i, idx j) { return g[i + j * nn]; };

    for (idx j = 0; j < nn; ++j)
        for (idx i = 0; i < nn; ++i)
            if (!(G(i, j) == G(j, i))) return StatusDegenerate;  // asymmetric, or a NaN

    for (idx i = 0; i < nn; ++i) {
        const idx size = nn - i;
        for (idx c = 0; c < size; ++c)
            for (idx r = 0; r < size; ++r) block[r + c * size] = G(i + r, i + c);
        if (Krauth(block.data(), static_cast<tv_long>(size), 1e-9) < 0.0) return StatusDegenerate;
    }
    return StatusOk;
}
