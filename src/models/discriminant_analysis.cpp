// Discriminant analysis: three models fitted to observations of known class,
// each with its classifier of a new observation.
//
//   FDA/FDAClass  Fisher's linear classification functions from the pooled
//                 within-class covariance S = W/(N - k): w_j = S^-1 mu_j,
//                 c0_j = -mu_j' S^-1 mu_j / 2; a new x goes to the first class
//                 of largest score c0_j + w_j' x, with the posterior of that
//                 class under equal priors.
//   CDA/CDAClass  canonical discriminant functions: the generalised problem
//                 B v = lambda W v (Eigen) with B = T - W, the eigenvectors in
//                 descending order of eigenvalue scaled to unit pooled
//                 within-class variance and centred on the unweighted mean of
//                 the class means; x goes to the first nearest centroid.
//   LDA/LDAClass  one normal model per class with its own covariance; x goes
//                 to the first class of largest density exp(-Q/2)/sqrt(det).
//   Likeness      the covariance (flag != 0) or correlation (flag 0) matrix of
//                 a table, every ordered pair as Cov or Pearson gives it
//                 (through CovMatrix and CorrelationMatrix, which form each
//                 mean and variance once: the same bits in O(p^2 n / 2)).
//
// Classes are given as 1-based row numbers of the table, class by class; a
// class is gathered into a table of its own in that order, its mean is each
// variable's VectorSum over n_j and its covariance comes from Likeness.
// Quadratic forms, in the order the algorithms write them:
//   - FDA's mu' S^-1 mu is one sum over both indices, row index outer, of
//     mu_a S^-1(a, b) mu_b, then divided by -2;
//   - LDAClass's d' C^-1 d is (d' C^-1) d: the row vector d' C^-1 by
//     MatrixTMultiplyMatrix, then its product with d by MatrixMultiplyMatrix.
// The exponential is the library's own; everything else is + - * / sqrt, so
// the three builds agree to the last bit.
//
// Our guards, checked before any array is written:
// - p <= 0, k <= 0 or Nall <= 0 returns StatusDegenerate; so does a class of
//   fewer than two members (its covariance divides by n_j - 1, and a NaN
//   covariance would pass the inversion and be reported as success), and a
//   row number outside 1..Nall (it would be read outside the table).
//   Likeness with n <= 0 or p <= 0 and the classifiers with p <= 0 or k <= 0
//   return StatusDegenerate and write nothing.
// - Sizes whose 32-bit products (Nall*p, p*p, k*p*p, k*(p + 1), the total N)
//   leave the 32-bit range return StatusNoMemory.
// - CDA writes coef and centroids only on success (the arrays are never used
//   as working areas).
// Singular matrices: FDA returns InverseMatrix's StatusDegenerate (pivot
// below 1e-6) with coef unwritten; CDA returns Eigen's status (a within-class
// matrix that is not positive definite fails its Cholesky step); LDA returns
// StatusDegenerate at the first class whose determinant is at most 1e-6, the
// classes before it written and that class's sqrtdet holding the unrooted
// determinant; LDAClass returns InverseMatrix's code with cls and prob
// unwritten.  NaN data run through as IEEE arithmetic takes them.
#include "tavrel.h"

#include "foundations/elementary.hpp"
#include "foundations/fp_environment.hpp"
#include "foundations/matrix_sizes.hpp"
#include "foundations/work_buffer.hpp"
#include "models/eigen_order.hpp"

#include <cmath>
#include <cstddef>

namespace {

using idx = std::ptrdiff_t;
using tv::internal::work_buffer;

// The classes of a fit: the table, its row count, the variables and the
// grouping (sizes and 1-based row numbers), with the total N and the offset of
// the largest class.
struct Classes {
    const double* X;
    tv_long Nall, p, k;
    const tv_long* sizes;
    const tv_long* rows;
    tv_long N = 0;
    tv_long largest = 0;
};

// StatusOk when the grouping is one the fits can take (see the guards above),
// StatusDegenerate or StatusNoMemory otherwise.  Fills N and largest.
tv_long check_classes(Classes& c) noexcept {
    if (c.p <= 0 || c.k <= 0 || c.Nall <= 0) return StatusDegenerate;
    if (tv::internal::matrix_cells(c.Nall, c.p) < 0 || tv::internal::square_cells(c.p) < 0) return StatusNoMemory;
    long long total = 0;
    for (tv_long j = 0; j < c.k; ++j) {
        if (c.sizes[j] < 2) return StatusDegenerate;
        total += c.sizes[j];
        if (!tv::internal::fits_32bit(total)) return StatusNoMemory;
        if (c.sizes[j] > c.largest) c.largest = c.sizes[j];
    }
    c.N = static_cast<tv_long>(total);
    if (tv::internal::matrix_cells(c.N, c.p) < 0) return StatusNoMemory;
    for (tv_long r = 0; r < c.N; ++r)
        if (c.rows[r] < 1 || c.rows[r] > c.Nall) return StatusDegenerate;
    return StatusOk;
}

// Copies the n rows listed at rows[0..n-1] into the n x p table t, variable
// by variable, members in list order.
void gather(const Classes& c, const tv_long* rows, tv_long n, double* t) noexcept {
    const idx nn = n;
    for (idx l = 0; l < c.p; ++l)
        for (idx d = 0; d < nn; ++d) t[d + l * nn] = c.X[(rows[d] - 1) + l * static_cast<idx>(c.Nall)];
}

// Class means (k x p, class j at j*p) and the within-class matrix W, the sum
// of (n_j - 1) C_j, in class order.  t holds the largest class, C p*p values.
void class_means_and_scatter(const Classes& c, double* means, double* W, double* t, double* C) noexcept {
    const idx pp = static_cast<idx>(c.p) * c.p;
    for (idx e = 0; e < pp; ++e) W[e] = 0.0;
    const tv_long* rows = c.rows;
    for (tv_long j = 0; j < c.k; ++j) {
        const tv_long n = c.sizes[j];
        gather(c, rows, n, t);
        for (idx l = 0; l < c.p; ++l)
            means[j * static_cast<idx>(c.p) + l] = VectorSum(t + l * static_cast<idx>(n), n) / static_cast<double>(n);
        Likeness(t, C, n, c.p, 1);
        const double weight = static_cast<double>(n - 1);
        for (idx e = 0; e < pp; ++e) W[e] = W[e] + weight * C[e];
        rows += n;
    }
}

// c0 + w'x over p values, the dot product from 0.0 in index order.
double affine(double c0, const double* w, const double* x, idx p) noexcept {
    double s = 0.0;
    for (idx l = 0; l < p; ++l) s += w[l] * x[l];
    return c0 + s;
}

// Classifier sizes: StatusDegenerate for p <= 0 or k <= 0, StatusNoMemory when
// a model array of `per_class` values per class leaves the 32-bit range.
tv_long check_classifier(tv_long p, tv_long k, long long per_class) noexcept {
    if (p <= 0 || k <= 0) return StatusDegenerate;
    if (!tv::internal::fits_32bit(per_class) || !tv::internal::fits_32bit(per_class * k)) return StatusNoMemory;
    return StatusOk;
}

}  // namespace

tv_long Likeness(double* T, double* out, tv_long n, tv_long p, tv_long flag) noexcept {
    const tv::internal::fp_environment_guard fp_environment(T, out, n, p, flag);
    if (n <= 0 || p <= 0) return StatusDegenerate;
    if (tv::internal::matrix_cells(n, p) < 0 || tv::internal::square_cells(p) < 0) return StatusNoMemory;
    // Every ordered pair from Cov (flag != 0) or Pearson (flag 0) of the two
    // columns.  CovMatrix and CorrelationMatrix give exactly those values:
    // they form each mean and variance once, as Cov would, and fill the
    // matrix from one triangle, Cov and Pearson being symmetric to the bit.
    if (flag != 0)
        CovMatrix(T, out, n, p);
    else
        CorrelationMatrix(T, out, n, p);
    return StatusOk;
}

tv_long TV_STD FDA(const double* X, tv_long Nall, tv_long p, const tv_long* sizes, tv_long k, const tv_long* idx_rows,
                   double* coef) noexcept {
    const tv::internal::fp_environment_guard fp_environment(X, Nall, p, sizes, k, idx_rows, coef);
    Classes c{X, Nall, p, k, sizes, idx_rows};
    tv_long status = check_classes(c);
    if (status != StatusOk) return status;
    if (!tv::internal::fits_32bit(static_cast<long long>(k) * (static_cast<long long>(p) + 1)) ||
        tv::internal::matrix_cells(k, p) < 0)
        return StatusNoMemory;
    const tv_long pp = p * p;
    work_buffer<double> t(static_cast<long long>(c.largest) * p), C(pp), W(pp), Sinv(pp), means(k * p), w(p);
    if (!t.ok() || !C.ok() || !W.ok() || !Sinv.ok() || !means.ok() || !w.ok()) return StatusNoMemory;

    class_means_and_scatter(c, means.data(), W.data(), t.data(), C.data());
    MatrixMultiplyNumber(W.data(), pp, 1.0 / static_cast<double>(c.N - k));  // S = W/(N - k)
    status = InverseMatrix(W.data(), Sinv.data(), p);
    if (status != StatusOk) return status;

    const idx np = p;
    for (idx j = 0; j < k; ++j) {
        const double* mu = means.data() + j * np;
        MatrixMultiplyMatrix(Sinv.data(), mu, w.data(), p, p, 1);
        double q = 0.0;
        for (idx a = 0; a < np; ++a)
            for (idx b = 0; b < np; ++b) q += mu[a] * Sinv[static_cast<std::size_t>(a + b * np)] * mu[b];
        double* out = coef + j * (np + 1);
        out[0] = q / -2.0;
        ArrayToArray(w.data(), out + 1, p);
    }
    return StatusOk;
}

tv_long TV_STD FDAClass(const double* x, const double* coef, tv_long p, tv_long k, tv_long* cls, double* prob) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, coef, p, k, cls, prob);
    tv_long status = check_classifier(p, k, static_cast<long long>(p) + 1);
    if (status != StatusOk) return status;
    work_buffer<double> s(k);
    if (!s.ok()) return StatusNoMemory;
    const idx np = p;
    tv_long best = 0;
    for (idx j = 0; j < k; ++j) {
        const double* f = coef + j * (np + 1);
        s[j] = affine(f[0], f + 1, x, np);
        if (s[j] > s[best]) best = static_cast<tv_long>(j);
    }
    double sum = 0.0;
    for (idx j = 0; j < k; ++j) sum += tv::internal::exp(s[j] - s[best]);
    *cls = best + 1;
    *prob = 1.0 / sum;
    return StatusOk;
}

tv_long TV_STD CDA(const double* X, tv_long Nall, tv_long p, const tv_long* sizes, tv_long k, const tv_long* idx_rows,
                   double* coef, double* centroids) noexcept {
    const tv::internal::fp_environment_guard fp_environment(X, Nall, p, sizes, k, idx_rows, coef, centroids);
    Classes c{X, Nall, p, k, sizes, idx_rows};
    tv_long status = check_classes(c);
    if (status != StatusOk) return status;
    if (!tv::internal::fits_32bit(static_cast<long long>(p) * (static_cast<long long>(p) + 1)) ||
        tv::internal::matrix_cells(k, p) < 0)
        return StatusNoMemory;
    const tv_long pp = p * p;
    const long long table = static_cast<long long>(c.N) * p;
    work_buffer<double> t(table), C(pp), W(pp), B(pp), means(k * p), gm(p), ev(p);
    if (!t.ok() || !C.ok() || !W.ok() || !B.ok() || !means.ok() || !gm.ok() || !ev.ok()) return StatusNoMemory;

    class_means_and_scatter(c, means.data(), W.data(), t.data(), C.data());
    const idx np = p;
    for (idx l = 0; l < np; ++l) {
        double s = 0.0;
        for (idx j = 0; j < k; ++j) s += means[static_cast<std::size_t>(j * np + l)];
        gm[l] = s / static_cast<double>(k);
    }

    // Total scatter T = (N - 1) cov of all selected rows; B = T - W.
    gather(c, c.rows, c.N, t.data());
    Likeness(t.data(), B.data(), c.N, p, 1);
    const double total_weight = static_cast<double>(c.N - 1);
    for (idx e = 0; e < pp; ++e) B[e] = total_weight * B[e] - W[e];

    tv_long rotations = 0;
    status = Eigen(B.data(), W.data(), p, 1e-6, &rotations);  // W now holds the eigenvectors
    if (status != StatusOk) return status;
    tv::internal::gather_diagonal(B.data(), ev.data(), p);
    tv::internal::sort_eigenpairs_descending(ev.data(), W.data(), p);
    MatrixMultiplyNumber(W.data(), pp, std::sqrt(static_cast<double>(c.N - k)));

    for (idx l = 0; l < np; ++l) {
        const double* v = W.data() + l * np;
        double* out = coef + l * (np + 1);
        out[0] = -affine(0.0, v, gm.data(), np);
        ArrayToArray(v, out + 1, p);
    }
    for (idx j = 0; j < k; ++j)
        for (idx l = 0; l < np; ++l) {
            const double* f = coef + l * (np + 1);
            centroids[j * np + l] = affine(f[0], f + 1, means.data() + j * np, np);
        }
    return StatusOk;
}

tv_long TV_STD CDAClass(const double* x, const double* centroids, const double* coef, tv_long p, tv_long k,
                        tv_long* cls) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, centroids, coef, p, k, cls);
    tv_long status = check_classifier(p, k, p);
    if (status != StatusOk) return status;
    if (!tv::internal::fits_32bit(static_cast<long long>(p) * (static_cast<long long>(p) + 1))) return StatusNoMemory;
    work_buffer<double> u(p);
    if (!u.ok()) return StatusNoMemory;
    const idx np = p;
    for (idx l = 0; l < np; ++l) {
        const double* f = coef + l * (np + 1);
        u[l] = affine(f[0], f + 1, x, np);
    }
    tv_long best = 0;
    double nearest = Euclid(u.data(), centroids, p);
    for (idx j = 1; j < k; ++j) {
        const double d = Euclid(u.data(), centroids + j * np, p);
        if (d < nearest) {
            nearest = d;
            best = static_cast<tv_long>(j);
        }
    }
    *cls = best + 1;
    return StatusOk;
}

tv_long TV_STD LDA(const double* X, tv_long Nall, tv_long p, const tv_long* sizes, tv_long k, const tv_long* idx_rows,
                   double* covs, double* means, double* sqrtdet) noexcept {
    const tv::internal::fp_environment_guard fp_environment(X, Nall, p, sizes, k, idx_rows, covs, means, sqrtdet);
    Classes c{X, Nall, p, k, sizes, idx_rows};
    tv_long status = check_classes(c);
    if (status != StatusOk) return status;
    const tv_long pp = p * p;
    if (tv::internal::matrix_cells(k, pp) < 0 || tv::internal::matrix_cells(k, p) < 0) return StatusNoMemory;
    work_buffer<double> t(static_cast<long long>(c.largest) * p), copy(pp);
    if (!t.ok() || !copy.ok()) return StatusNoMemory;

    const tv_long* rows = c.rows;
    const idx np = p;
    for (idx j = 0; j < k; ++j) {
        const tv_long n = sizes[j];
        gather(c, rows, n, t.data());
        rows += n;
        for (idx l = 0; l < np; ++l) means[j * np + l] = VectorSum(t.data() + l * n, n) / static_cast<double>(n);
        double* Cj = covs + j * static_cast<idx>(pp);
        Likeness(t.data(), Cj, n, p, 1);
        ArrayToArray(Cj, copy.data(), pp);
        const double det = Krauth(copy.data(), p, 1e-9);
        sqrtdet[j] = det;
        if (det <= 0.000001) return StatusDegenerate;
        sqrtdet[j] = std::sqrt(det);
    }
    return StatusOk;
}

tv_long TV_STD LDAClass(const double* x, const double* covs, const double* means, const double* sqrtdet, tv_long p,
                        tv_long k, tv_long* cls, double* prob) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, covs, means, sqrtdet, p, k, cls, prob);
    tv_long status = check_classifier(p, k, static_cast<long long>(p) * p);
    if (status != StatusOk) return status;
    const tv_long pp = p * p;
    work_buffer<double> inv(pp), d(p), r(p), f(k);
    if (!inv.ok() || !d.ok() || !r.ok() || !f.ok()) return StatusNoMemory;

    const idx np = p;
    for (idx j = 0; j < k; ++j) {
        status = InverseMatrix(covs + j * static_cast<idx>(pp), inv.data(), p);
        if (status != StatusOk) return status;
        for (idx l = 0; l < np; ++l) d[l] = x[l] - means[j * np + l];
        double Q = 0.0;
        MatrixTMultiplyMatrix(d.data(), inv.data(), r.data(), 1, p, p);  // d' C^-1
        MatrixMultiplyMatrix(r.data(), d.data(), &Q, 1, p, 1);           // (d' C^-1) d
        f[j] = tv::internal::exp(-0.5 * Q) / sqrtdet[j];
    }
    tv_long pos = 0;
    const double fmax = MaximumOf(f.data(), k, &pos);
    double sum = 0.0;
    for (idx j = 0; j < k; ++j) sum += f[j];
    *cls = pos + 1;
    *prob = fmax / sum;
    return StatusOk;
}
