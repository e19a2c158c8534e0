// Similarity-matrix builders and canonical correlation.
//
// LikenessMatrix measures every ordered pair of m points (the diagonal
// included) under one of twelve measures, each pair copied into two working
// vectors first.  Gower forms the Gower similarity of objects described by
// quantitative, nominal and binary variables, s/w over the variables that
// count for the pair.  LikenessMatrixMixed chooses a coefficient per pair of
// variables from their kinds (Pearson, Kendall, point-biserial, the two-group
// phi).  CanonicalCorrelationAnalysis builds the three correlation blocks on
// one association coefficient, forms R12' R11^-1 R12, solves the generalized
// eigenproblem against R22 and takes the canonical correlations as the roots
// of its eigenvalues, with Bartlett-type statistics over the trailing roots.
//
// Accuracy: the builders call the pairwise measures and add nothing of their
// own but Gower's sums, so each entry has the bits of its measure; canonical
// correlation goes through InverseMatrix, the products and Eigen (Jacobi
// rotations to 1e-6) and agrees with R's cancor to about 1e-9.  Everything
// uses + - * / sqrt and the library's own log, so all three builds agree.
//
// Guards (our choices):
// - A negative count returns StatusDegenerate and writes nothing; so does a
//   count of 0 in CanonicalCorrelationAnalysis (p, q or n).  m = 0 (q = 0 in
//   LikenessMatrixMixed) returns StatusOk and writes nothing.
// - A matrix or table whose element count (m*m, m*p, q*q, q*n, max(p, q)^2,
//   p*q, n*p, n*q) leaves the 32-bit range returns StatusNoMemory before any
//   array is touched.
#include "tavrel.h"

#include "foundations/elementary.hpp"
#include "foundations/fp_environment.hpp"
#include "foundations/int32_arith.hpp"
#include "foundations/matrix_sizes.hpp"
#include "foundations/work_buffer.hpp"
#include "models/likeness_measure.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace tv::internal {

tv_long likeness_measure(tv_long code, double* u, double* v, const double* W, tv_long p, double* value) noexcept {
    double c = 0.0;
    tv_long status = StatusOk;
    switch (static_cast<std::uint32_t>(code)) {
        case 0: *value = Euclid(u, v, p); return StatusOk;
        case 1: *value = CityBlock(u, v, p); return StatusOk;
        case 2: *value = Mahalanobis(u, v, W, p); return StatusOk;
        case 3: *value = Sup(u, v, p); return StatusOk;
        case 4: *value = 1.0 - Pearson(u, v, p); return StatusOk;
        case 5: status = Spearman(u, v, p, &c); break;
        case 6: status = Kendall(u, v, p, &c); break;
        case 7: *value = 1.0 - Jaccard(u, v, p); return StatusOk;
        case 8: *value = 1.0 - Rao(u, v, p); return StatusOk;
        case 9: *value = 1.0 - Bravais(u, v, p); return StatusOk;
        case 10: *value = 1.0 - Yule(u, v, p); return StatusOk;
        default: *value = Likeness(u, v, p); return StatusOk;
    }
    if (status != StatusOk) return status;
    *value = 1.0 - c;
    return StatusOk;
}

namespace {

using idx = std::ptrdiff_t;

// coef(a, b) of canonical correlation: the code compared as an unsigned
// number, every value outside 0..4 selecting the two-group phi.
tv_long association(tv_long code, double* a, double* b, tv_long n, double* value) noexcept {
    switch (static_cast<std::uint32_t>(code)) {
        case 0: *value = Pearson(a, b, n); return StatusOk;
        case 1: *value = Fechner(a, b, n); return StatusOk;
        case 2: return Spearman(a, b, n, value);
        case 3: return Kendall(a, b, n, value);
        case 4: *value = Rao(a, n, b, n); return StatusOk;
        default: *value = Bravais(a, n, b, n); return StatusOk;
    }
}

// Variable j of a DataTable of n observations, copied into out.
void copy_variable(const double* X, idx n, idx j, double* out) noexcept {
    const double* col = X + j * n;
    for (idx i = 0; i < n; ++i) out[i] = col[i];
}

}  // namespace
}  // namespace tv::internal

using tv::internal::idx;

tv_long TV_STD LikenessMatrix(const double* X, double* D, const double* W, tv_long m, tv_long p,
                              tv_long code) noexcept {
    const tv::internal::fp_environment_guard fp_environment(X, D, W, m, p, code);
    using namespace tv::internal;
    if (m < 0 || p < 0) return StatusDegenerate;
    if (m == 0) return StatusOk;
    if (square_cells(m) < 0 || matrix_cells(m, p) < 0) return StatusNoMemory;
    work_buffer<double> u(p), v(p);
    if (!u.ok() || !v.ok()) return StatusNoMemory;
    const idx rows = m;
    for (idx j = 0; j < rows; ++j)
        for (idx k = 0; k < rows; ++k) {
            copy_point(X, rows, j, p, u.data());
            copy_point(X, rows, k, p, v.data());
            const tv_long status = likeness_measure(code, u.data(), v.data(), W, p, &D[j * rows + k]);
            if (status != StatusOk) return status;
        }
    return StatusOk;
}

tv_long TV_STD Gower(const double* X, tv_long m, tv_long p, const tv_long* type, double* S) noexcept {
    const tv::internal::fp_environment_guard fp_environment(X, m, p, type, S);
    using namespace tv::internal;
    if (m < 0 || p < 0) return StatusDegenerate;
    if (m == 0) return StatusOk;
    if (square_cells(m) < 0 || matrix_cells(m, p) < 0) return StatusNoMemory;
    work_buffer<double> range(p);
    if (!range.ok()) return StatusNoMemory;
    const idx rows = m, vars = p;
    for (idx l = 0; l < vars; ++l) {
        double hi = X[l], lo = X[l];
        for (idx i = 1; i < rows; ++i) {
            const double x = X[i * vars + l];
            if (x > hi) hi = x;
            if (x < lo) lo = x;
        }
        range[static_cast<std::size_t>(l)] = hi - lo;
    }
    for (idx i = 0; i < rows; ++i)
        for (idx j = i + 1; j < rows; ++j) {
            double s = 0.0, w = 0.0;
            for (idx l = 0; l < vars; ++l) {
                const double a = X[i * vars + l], b = X[j * vars + l];
                switch (type[l]) {
                    case 0:
                        s += 1.0 - std::fabs(b - a) / range[static_cast<std::size_t>(l)];
                        w += 1.0;
                        break;
                    case 1:
                        w += 1.0;
                        if (a == b) s += 1.0;
                        break;
                    case 2:
                        if (a == 1.0 && b == 1.0) {
                            s += 1.0;
                            w += 1.0;
                        } else if ((a == 1.0 && b == 0.0) || (a == 0.0 && b == 1.0)) {
                            w += 1.0;
                        }
                        break;
                    default: return StatusBadTypeCode;
                }
            }
            if (w == 0.0) return StatusDegenerate;
            S[i * rows + j] = S[j * rows + i] = s / w;
        }
    for (idx i = 0; i < rows; ++i) S[i * rows + i] = 1.0;
    return StatusOk;
}

tv_long TV_STD LikenessMatrixMixed(const double* X, tv_long q, tv_long n, const tv_long* type, double* R) noexcept {
    const tv::internal::fp_environment_guard fp_environment(X, q, n, type, R);
    using namespace tv::internal;
    if (q < 0 || n < 0) return StatusDegenerate;
    if (q == 0) return StatusOk;
    if (square_cells(q) < 0 || matrix_cells(q, n) < 0) return StatusNoMemory;
    work_buffer<double> u(n), v(n);
    if (!u.ok() || !v.ok()) return StatusNoMemory;
    const idx vars = q, obs = n;
    for (idx j = 0; j < vars; ++j)
        for (idx l = j + 1; l < vars; ++l) {
            copy_variable(X, obs, j, u.data());
            copy_variable(X, obs, l, v.data());
            const tv_long tj = type[j], tl = type[l];
            double c = 0.0;
            tv_long status = StatusOk;
            if (tj == 0 && tl == 0) c = Pearson(u.data(), v.data(), n);
            else if ((tj == 1 && tl != 2) || (tj != 2 && tl == 1)) status = Kendall(u.data(), v.data(), n, &c);
            else if (tj == 2 && tl != 2) status = Point(u.data(), v.data(), n, &c);
            else if (tj != 2 && tl == 2) status = Point(v.data(), u.data(), n, &c);
            else if (tj == 2 && tl == 2) c = Bravais(u.data(), n, v.data(), n);
            else status = StatusBadTypeCode;
            if (status != StatusOk) return status;
            R[j * vars + l] = R[l * vars + j] = c;
        }
    for (idx j = 0; j < vars; ++j) R[j * vars + j] = 1.0;
    return StatusOk;
}

tv_long TV_STD CanonicalCorrelationAnalysis(const double* X, const double* Y, tv_long p, tv_long q, tv_long n,
                                            tv_long code, double* r, double* B, double* A, double* chi,
                                            double* df) noexcept {
    const tv::internal::fp_environment_guard fp_environment(X, Y, p, q, n, code, r, B, A, chi, df);
    using namespace tv::internal;
    if (p <= 0 || q <= 0 || n <= 0) return StatusDegenerate;
    const tv_long big = p > q ? p : q;
    if (square_cells(big) < 0 || matrix_cells(p, q) < 0 || matrix_cells(n, p) < 0 || matrix_cells(n, q) < 0)
        return StatusNoMemory;
    work_buffer<double> u(n), v(n), E(square_cells(big)), F(square_cells(big));
    if (!u.ok() || !v.ok() || !E.ok() || !F.ok()) return StatusNoMemory;
    const idx xp = p, yq = q, obs = n;

    // coef(first, second) of two variables, each copied into its working vector.
    auto coef = [&](const double* T1, idx a, const double* T2, idx b, double* out) noexcept {
        copy_variable(T1, obs, a, u.data());
        copy_variable(T2, obs, b, v.data());
        return association(code, u.data(), v.data(), n, out);
    };
    tv_long status = StatusOk;
    for (idx i = 0; i < xp; ++i)
        for (idx k = 0; k < yq; ++k)
            if ((status = coef(X, i, Y, k, &A[i + k * xp])) != StatusOk) return status;
    for (idx k = 0; k < xp; ++k)
        for (idx l = 0; l < xp; ++l)
            if ((status = coef(X, k, X, l, &E[static_cast<std::size_t>(k * xp + l)])) != StatusOk) return status;
    if ((status = InverseMatrix(E.data(), F.data(), p)) != StatusOk) return status;
    for (idx a = 0; a < yq; ++a)
        for (idx g = 0; g < yq; ++g)
            if ((status = coef(Y, a, Y, g, &B[a * yq + g])) != StatusOk) return status;

    MatrixMultiplyMatrix(F.data(), A, E.data(), p, p, q);   // E = R11^-1 R12, p x q
    MatrixTMultiplyMatrix(A, E.data(), F.data(), q, p, q);  // F = R12' R11^-1 R12, q x q
    tv_long rotations = 0;
    if ((status = Eigen(F.data(), B, q, 1e-6, &rotations)) != StatusOk) return status;

    for (idx g = 0; g < yq; ++g) r[g] = std::sqrt(F[static_cast<std::size_t>(g + g * yq)]);
    // Descending by selection: the first largest of the rest, its column of B with it.
    for (idx g = 0; g < yq; ++g) {
        idx best = g;
        for (idx h = g + 1; h < yq; ++h)
            if (r[h] > r[best]) best = h;
        ColInterchange(r, 1, static_cast<tv_long>(g), static_cast<tv_long>(best));
        ColInterchange(B, q, static_cast<tv_long>(g), static_cast<tv_long>(best));
    }
    // h - n in 32-bit integers: h = (p + q + 1)/2 truncated.
    const double factor = static_cast<double>(sub32(add32(add32(p, q), 1) / 2, n));
    for (idx a = 0; a < yq; ++a) {
        double prod = 1.0;
        for (idx g = a; g < yq; ++g) prod *= 1.0 - r[g];
        chi[a] = tv::internal::log(prod) * factor;
        df[a] = static_cast<double>(mul32(sub32(p, static_cast<tv_long>(a)), sub32(q, static_cast<tv_long>(a))));
    }
    MatrixMultiplyMatrix(E.data(), B, A, p, q, q);
    for (idx g = 0; g < yq; ++g)
        for (idx i = 0; i < xp; ++i) A[i + g * xp] /= r[g];
    return StatusOk;
}
