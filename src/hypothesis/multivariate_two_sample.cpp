// Two samples of p-variate observations, each an n x p data table (variable j
// of observation i at i + j n):
//
//   Kullback       (n1 - 1) ln(det S / det S1) + (n2 - 1) ln(det S / det S2),
//                  equal covariance matrices; S the pooled covariance
//   Hotelling      |n1 (n2 D / N)|, D = d' S^-1 d, d = m1 - m2, S pooled
//   JamesSue       |n1 (n1 D / N)|, D = d' (W1/n1 + W2/n2)^-1 d
//   PuriSenTamura  u1' V^-1 u1 + u2' V^-1 u2 over the pooled mid-ranks of each
//                  variable, V their covariance matrix
//   PuriSen        the same over the scores (R/(N + 1) - 0.5)^2 of the ranks
//
// N = n1 + n2.  No probability is computed.  The scatter matrices
// W = X'X - n m m' are formed with the library's products in that order, the
// covariances with CovMatrix (element for element what Cov gives), the
// determinants with Krauth at the tolerance 1e-9 and the inverses with
// InverseMatrix; the ranks go through the shared rank idiom, one variable at a
// time.  Products of sizes (N - 2 and the like) are 32-bit.
//
// Our guards and choices, checked before any value is read:
//   - p < 1, n1 < 1 or n2 < 1, or a size (N, p p, N p, n1 p, n2 p) that does
//     not fit a 32-bit count: NaN, nothing read;
//   - working storage that cannot be obtained: NaN;
//   - a matrix that InverseMatrix refuses (a last pivot below its tolerance,
//     as for a variable constant in both samples): NaN from Hotelling,
//     JamesSue, PuriSenTamura and PuriSen, which have no meaningful value then.
//     Kullback keeps the written logarithms: a determinant of 0 (a pivot below
//     1e-9) gives an infinite or NaN result;
//   - a NaN in the data makes the means, covariances and determinants NaN;
//     in the rank statistics it keeps its place in the sort and takes a rank
//     of its own, as in the library's other rank tests;
//   - a sample of one observation (n1 = 1) follows the formulas: its
//     covariance is 0/0, and the results are NaN or what the inversion leaves.
#include "tavrel.h"

#include "foundations/elementary.hpp"
#include "foundations/fp_environment.hpp"
#include "foundations/int32_arith.hpp"
#include "foundations/matrix_sizes.hpp"
#include "foundations/rank_idiom.hpp"
#include "foundations/work_buffer.hpp"

#include <cmath>
#include <cstddef>
#include <limits>

namespace {

using tv::internal::add32;
using tv::internal::sub32;
using tv::internal::work_buffer;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The sizes of one call, checked once: every count the routines form fits a
// 32-bit count.
struct sizes {
    tv_long n1, n2, p, N, pp;
    bool ok;
};

sizes check_sizes(tv_long n1, tv_long n2, tv_long p) noexcept {
    sizes s{n1, n2, p, 0, 0, false};
    if (p < 1 || n1 < 1 || n2 < 1) return s;
    const long long N = static_cast<long long>(n1) + n2;
    if (!tv::internal::fits_32bit(N)) return s;
    s.N = static_cast<tv_long>(N);
    s.pp = tv::internal::square_cells(p);
    s.ok = s.pp >= 0 && tv::internal::matrix_cells(s.N, p) >= 0;
    return s;
}

// d' A^-1 d: the row d' A^-1 first, then its product with d.
double quadratic_form(const double* d, const double* Ainv, double* row, tv_long p) noexcept {
    double result = 0.0;
    MatrixTMultiplyMatrix(d, Ainv, row, 1, p, p);
    MatrixMultiplyMatrix(row, d, &result, 1, p, 1);
    return result;
}

// The mean vector m (p values) and the scatter matrix W = X'X - n m m' of one
// n x p sample; M is p x p working storage.
void scatter(const double* X, tv_long n, tv_long p, tv_long pp, double* m, double* W, double* M) noexcept {
    MeanVector(X, m, n, p);
    MatrixTMultiplyMatrix(X, X, W, p, n, p);
    MatrixMultiplyMatrixT(m, m, M, p, 1, p);
    MatrixMultiplyNumber(M, pp, -static_cast<double>(n));
    MatrixPlusMatrix(W, M, pp);
}

// The two scatter matrices and the mean difference of Hotelling and James-Sue.
class scatter_pair {
public:
    scatter_pair(const double* x1, const double* x2, const sizes& s) noexcept
        : m1_(s.p), m2_(s.p), W1_(s.pp), W2_(s.pp), M_(s.pp), inv_(s.pp), row_(s.p), p_(s.p) {
        if (!ok()) return;
        scatter(x1, s.n1, s.p, s.pp, m1_.data(), W1_.data(), M_.data());
        scatter(x2, s.n2, s.p, s.pp, m2_.data(), W2_.data(), M_.data());
        // d = m1 - m2, kept in m1.
        MatrixMinusMatrix(m1_.data(), m2_.data(), s.p);
    }
    bool ok() const noexcept {
        return m1_.ok() && m2_.ok() && W1_.ok() && W2_.ok() && M_.ok() && inv_.ok() && row_.ok();
    }
    double* W1() noexcept { return W1_.data(); }
    double* W2() noexcept { return W2_.data(); }

    // d' A^-1 d for A = W1 as the caller left it, or NaN when A is refused.
    double distance() noexcept {
        if (InverseMatrix(W1_.data(), inv_.data(), p_) != StatusOk) return kNaN;
        return quadratic_form(m1_.data(), inv_.data(), row_.data(), p_);
    }

private:
    work_buffer<double> m1_, m2_, W1_, W2_, M_, inv_, row_;
    tv_long p_;
};

// ln(det S / det T) times the factor: the determinants by Krauth at 1e-9,
// each on its own copy.
double log_ratio(const double* S, const double* T, tv_long p, tv_long pp, double* work) noexcept {
    ArrayToArray(S, work, pp);
    const double detS = Krauth(work, p, 1e-9);
    ArrayToArray(T, work, pp);
    const double detT = Krauth(work, p, 1e-9);
    return tv::internal::log(detS / detT);
}

enum class rank_score { mid_rank, dispersion };

// Puri-Sen-Tamura and Puri-Sen: each variable's N pooled values ranked by the
// rank idiom (ascending, mid-ranks), the ranks or their dispersion scores kept
// as a column of an N x p table; V its covariance matrix; u1, u2 the samples'
// mean scores less the overall mean.
double rank_statistic(const double* x1, const double* x2, const sizes& s, rank_score kind) noexcept {
    const std::size_t N = static_cast<std::size_t>(s.N);
    work_buffer<double> table(tv::internal::matrix_cells(s.N, s.p));
    work_buffer<double> V(s.pp), Vinv(s.pp), u1(s.p), u2(s.p), row(s.p);
    tv::internal::pooled_ranks pool(s.N);
    if (!table.ok() || !V.ok() || !Vinv.ok() || !u1.ok() || !u2.ok() || !row.ok() || !pool.ok()) return kNaN;
    const double dN1 = static_cast<double>(s.N) + 1.0;
    for (tv_long j = 0; j < s.p; ++j) {
        pool.clear();
        pool.add(x1 + static_cast<std::size_t>(j) * static_cast<std::size_t>(s.n1), s.n1);
        pool.add(x2 + static_cast<std::size_t>(j) * static_cast<std::size_t>(s.n2), s.n2);
        pool.score(tv::internal::rank_scores::mid_ranks);
        double* col = table.data() + static_cast<std::size_t>(j) * N;
        for (std::size_t i = 0; i < N; ++i) {
            const double R = pool[static_cast<long long>(i)];
            if (kind == rank_score::mid_rank) {
                col[i] = R;
            } else {
                const double t = R / dN1 - 0.5;
                col[i] = t * t;
            }
        }
    }
    CovMatrix(table.data(), V.data(), s.N, s.p);
    if (InverseMatrix(V.data(), Vinv.data(), s.p) != StatusOk) return kNaN;
    for (tv_long j = 0; j < s.p; ++j) {
        const double* col = table.data() + static_cast<std::size_t>(j) * N;
        double all = 0.0, first = 0.0, second = 0.0;
        for (std::size_t i = 0; i < N; ++i) all += col[i];
        for (tv_long i = 0; i < s.n1; ++i) first += col[i];
        for (tv_long i = 0; i < s.n2; ++i) second += col[static_cast<std::size_t>(s.n1) + static_cast<std::size_t>(i)];
        const double g = all / static_cast<double>(s.N);
        u1[static_cast<std::size_t>(j)] = first / static_cast<double>(s.n1) - g;
        u2[static_cast<std::size_t>(j)] = second / static_cast<double>(s.n2) - g;
    }
    return quadratic_form(u1.data(), Vinv.data(), row.data(), s.p) +
           quadratic_form(u2.data(), Vinv.data(), row.data(), s.p);
}

}  // namespace

double TV_STD Kullback(const double* x1, const double* x2, tv_long n1, tv_long n2, tv_long p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x1, x2, n1, n2, p);
    const sizes s = check_sizes(n1, n2, p);
    if (!s.ok) return kNaN;
    work_buffer<double> S1(s.pp), S2(s.pp), S(s.pp), work(s.pp);
    if (!S1.ok() || !S2.ok() || !S.ok() || !work.ok()) return kNaN;
    CovMatrix(x1, S1.data(), n1, p);
    CovMatrix(x2, S2.data(), n2, p);
    const double f1 = static_cast<double>(sub32(n1, 1));
    const double f2 = static_cast<double>(sub32(n2, 1));
    const double df = static_cast<double>(sub32(add32(n1, n2), 2));
    for (tv_long q = 0; q < s.pp; ++q) S[q] = (f1 * S1[q] + f2 * S2[q]) / df;
    return f1 * log_ratio(S.data(), S1.data(), p, s.pp, work.data()) +
           f2 * log_ratio(S.data(), S2.data(), p, s.pp, work.data());
}

double TV_STD Hotelling(const double* x1, const double* x2, tv_long n1, tv_long n2, tv_long p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x1, x2, n1, n2, p);
    const sizes s = check_sizes(n1, n2, p);
    if (!s.ok) return kNaN;
    scatter_pair w(x1, x2, s);
    if (!w.ok()) return kNaN;
    // S = (W1 + W2)(1/(N - 2)), kept in W1.
    MatrixPlusMatrix(w.W1(), w.W2(), s.pp);
    MatrixMultiplyNumber(w.W1(), s.pp, 1.0 / static_cast<double>(sub32(s.N, 2)));
    const double D = w.distance();
    return std::fabs(static_cast<double>(n1) * (static_cast<double>(n2) * D / static_cast<double>(s.N)));
}

double TV_STD JamesSue(const double* x1, const double* x2, tv_long n1, tv_long n2, tv_long p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x1, x2, n1, n2, p);
    const sizes s = check_sizes(n1, n2, p);
    if (!s.ok) return kNaN;
    scatter_pair w(x1, x2, s);
    if (!w.ok()) return kNaN;
    // A = W1(1/n1) + W2(1/n2), kept in W1.
    MatrixMultiplyNumber(w.W1(), s.pp, 1.0 / static_cast<double>(n1));
    MatrixMultiplyNumber(w.W2(), s.pp, 1.0 / static_cast<double>(n2));
    MatrixPlusMatrix(w.W1(), w.W2(), s.pp);
    const double D = w.distance();
    return std::fabs(static_cast<double>(n1) * (static_cast<double>(n1) * D / static_cast<double>(s.N)));
}

double TV_STD PuriSenTamura(const double* x1, const double* x2, tv_long n1, tv_long n2, tv_long p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x1, x2, n1, n2, p);
    const sizes s = check_sizes(n1, n2, p);
    if (!s.ok) return kNaN;
    return rank_statistic(x1, x2, s, rank_score::mid_rank);
}

double TV_STD PuriSen(const double* x1, const double* x2, tv_long n1, tv_long n2, tv_long p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x1, x2, n1, n2, p);
    const sizes s = check_sizes(n1, n2, p);
    if (!s.ok) return kNaN;
    return rank_statistic(x1, x2, s, rank_score::dispersion);
}
