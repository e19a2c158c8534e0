// Pairwise distances, association and binary coefficients of two vectors.
//
// Distances: Mahalanobis (the quadratic form of the difference) and Sup (the
// largest absolute difference).  Binary coefficients classify each position
// by exact comparison with 1.0 and 0.0 into the four cells a (1,1), b (1,0),
// c (0,1) and d (everything else, non-binary values and NaN included) and
// form Jaccard, Russell-Rao, Yule's Q, phi and the tetrachoric approximation
// with its variance.  Two-group coefficients count zeros and non-zeros in two
// separately sized groups.  Rank correlations (Spearman, Kendall) follow the
// rank-test idiom: copy, sort with a permutation, mid-rank, scatter back.
// Fechner's sign correlation and the point-biserial correlation close it.
//
// Accuracy: every result uses only + - * / and sqrt, except Tetra and
// TetraVariance, which take the library's own exp and log; all three builds
// give the same bits.
#include "foundations/elementary.hpp"
#include "foundations/fp_environment.hpp"
#include "foundations/int32_arith.hpp"
#include "foundations/matrix_sizes.hpp"
#include "foundations/rank_idiom.hpp"
#include "foundations/work_buffer.hpp"
#include "tavrel.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace tv::internal {
namespace {

// The four cells of two binary vectors, counted in doubles.
struct binary_cells {
    double a = 0.0, b = 0.0, c = 0.0, d = 0.0;
};

binary_cells count_cells(const double* x, const double* y, tv_long n) noexcept {
    binary_cells t;
    for (tv_long i = 0; i < n; ++i) {
        if (x[i] == 1.0 && y[i] == 1.0) t.a += 1.0;
        else if (x[i] == 1.0 && y[i] == 0.0) t.b += 1.0;
        else if (x[i] == 0.0 && y[i] == 1.0) t.c += 1.0;
        else t.d += 1.0;
    }
    return t;
}

// Number of exact zeros among n values (a NaN is not zero).
double count_zeros(const double* x, tv_long n) noexcept {
    double z = 0.0;
    for (tv_long i = 0; i < n; ++i)
        if (x[i] == 0.0) z += 1.0;
    return z;
}

// psi = (ad/(bc))^(pi/4), formed as exp(ln(((a/b) d)/c) * pi/4).
double tetra_psi(const binary_cells& t) noexcept {
    constexpr double kPi = 3.141592653589793;
    return tv::internal::exp(tv::internal::log(((t.a / t.b) * t.d) / t.c) * kPi / 4.0);
}

// S = sum over positions i < j of sign(ry_j - ry_i), where the pairs are in
// the order SortArrayCommon leaves them (rx ascending, ry ascending within
// equal rx).  Counted in O(n log n): with D the number of strict inversions
// of ry (i < j, ry_i > ry_j) and E the number of pairs with equal ry,
// S = n(n - 1)/2 - E - 2D.  `scratch` holds 2n doubles.  The ranks are never
// NaN, so the comparisons are total.
long long kendall_score(const double* ry, tv_long n, double* scratch) noexcept {
    if (n < 2) return 0;
    double* a = scratch;
    double* b = scratch + n;
    for (tv_long i = 0; i < n; ++i) a[i] = ry[i];
    long long inversions = 0;
    // Bottom-up merge sort; an element of the right run that is strictly
    // smaller than the head of the left run is out of order with every
    // element still left in the left run.
    for (long long width = 1; width < n; width *= 2) {
        for (long long lo = 0; lo < n; lo += 2 * width) {
            const long long mid = lo + width < n ? lo + width : n;
            const long long hi = lo + 2 * width < n ? lo + 2 * width : n;
            long long i = lo, j = mid, k = lo;
            while (i < mid && j < hi) {
                if (a[j] < a[i]) {
                    inversions += mid - i;
                    b[k++] = a[j++];
                } else {
                    b[k++] = a[i++];
                }
            }
            while (i < mid) b[k++] = a[i++];
            while (j < hi) b[k++] = a[j++];
        }
        double* t = a;
        a = b;
        b = t;
    }
    long long equal = 0;
    for (long long s = 0; s < n;) {
        long long t = 1;
        while (s + t < n && a[s + t] == a[s]) ++t;
        equal += t * (t - 1) / 2;
        s += t;
    }
    const long long pairs = static_cast<long long>(n) * (n - 1) / 2;
    return pairs - equal - 2 * inversions;
}

// Kendall's tau in rx and ry (n values each, written): the descending
// mid-ranks of x and y in input order, reordered by SortArrayCommon, and
// tau = S/sqrt((N0 - Ty)(N0 - Tx)) with N0 = (n - 1)(0.5 n).  All storage is
// obtained before rx and ry are touched.
tv_long kendall_tau(const double* x, const double* y, double* rx, double* ry, tv_long n,
                    double* tau) noexcept {
    const tv_long m = n > 0 ? n : 0;
    pooled_ranks px(m), py(m);
    work_buffer<double> scratch(2LL * m);
    if (!px.ok() || !py.ok() || !scratch.ok()) return StatusNoMemory;
    px.add(x, m);
    py.add(y, m);
    const double tx = px.score(rank_scores::kendall, rank_order::descending);
    const double ty = py.score(rank_scores::kendall, rank_order::descending);
    for (tv_long i = 0; i < m; ++i) {
        rx[i] = px[i];
        ry[i] = py[i];
    }
    SortArrayCommon(rx, ry, m);
    const double s = static_cast<double>(kendall_score(ry, m, scratch.data()));
    const double nd = static_cast<double>(m);
    const double n0 = (nd - 1.0) * (0.5 * nd);
    *tau = s / std::sqrt((n0 - ty) * (n0 - tx));
    return StatusOk;
}

}  // namespace
}  // namespace tv::internal

using tv::internal::binary_cells;
using tv::internal::count_cells;
using tv::internal::count_zeros;

// x := x - y; y := W' (x - y), W read row after row (column j of the
// column-major W is W[j*p .. j*p + p - 1]); the result is the square root of
// (x - y)' W (x - y), unchecked, so a negative form gives NaN.
double TV_STD Mahalanobis(double* x, double* y, const double* W, tv_long p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, y, W, p);
    if (p <= 0) return 0.0;
    if (!tv::internal::cells_fit(p, p)) return std::numeric_limits<double>::quiet_NaN();  // W beyond 32 bits: nothing read
    for (tv_long i = 0; i < p; ++i) x[i] -= y[i];
    for (tv_long j = 0; j < p; ++j) {
        const double* row = W + static_cast<long long>(j) * p;
        double s = 0.0;
        for (tv_long k = 0; k < p; ++k) s += x[k] * row[k];
        y[j] = s;
    }
    double q = 0.0;
    for (tv_long j = 0; j < p; ++j) q += x[j] * y[j];
    return std::sqrt(q);
}

// Running maximum from 0, replaced only by a strictly larger difference, so a
// NaN difference never enters.
double TV_STD Sup(const double* x, const double* y, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, y, n);
    double m = 0.0;
    for (tv_long i = 0; i < n; ++i) {
        const double v = std::fabs(x[i] - y[i]);
        if (v > m) m = v;
    }
    return m;
}

double TV_STD Jaccard(const double* x, const double* y, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, y, n);
    const binary_cells t = count_cells(x, y, n);
    const double den = t.a + t.b + t.c;
    return den == 0.0 ? 0.0 : t.a / den;
}

// Russell-Rao: a over every position, the non-binary ones included.
double Rao(double* x, double* y, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, y, n);
    const binary_cells t = count_cells(x, y, n);
    const double den = t.a + t.b + t.c + t.d;
    return den == 0.0 ? 0.0 : t.a / den;
}

// Yule's Q.
double TV_STD Yule(const double* x, const double* y, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, y, n);
    const binary_cells t = count_cells(x, y, n);
    const double ad = t.a * t.d, bc = t.b * t.c;
    const double den = ad + bc;
    return den == 0.0 ? 0.0 : (ad - bc) / den;
}

// The phi coefficient of the 2x2 table.
double TV_STD Bravais(const double* x, const double* y, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, y, n);
    const binary_cells t = count_cells(x, y, n);
    const double prod = (t.a + t.b) * (t.c + t.d) * (t.a + t.c) * (t.b + t.d);
    if (prod == 0.0) return 0.0;
    return (t.a * t.d - t.b * t.c) / std::sqrt(prod);
}

// Tetrachoric approximation (psi - 1)/(psi + 1); an empty off-diagonal cell
// gives 1 (tested first), an empty diagonal cell -1.
double TV_STD Tetra(const double* x, const double* y, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, y, n);
    const binary_cells t = count_cells(x, y, n);
    if (t.b == 0.0 || t.c == 0.0) return 1.0;
    if (t.a == 0.0 || t.d == 0.0) return -1.0;
    const double psi = tv::internal::tetra_psi(t);
    return (psi - 1.0) / (psi + 1.0);
}

// w^2 (1/a + 1/b + 1/c + 1/d) with w = ((pi/2) psi/(1 + psi))/(1 + psi); 0
// when a cell is empty.
double TV_STD TetraVariance(const double* x, const double* y, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, y, n);
    const binary_cells t = count_cells(x, y, n);
    if (t.a == 0.0 || t.b == 0.0 || t.c == 0.0 || t.d == 0.0) return 0.0;
    constexpr double kHalfPi = 1.5707963267948966;
    const double psi = tv::internal::tetra_psi(t);
    const double w = ((kHalfPi * psi) / (1.0 + psi)) / (1.0 + psi);
    return w * w * (1.0 / t.a + 1.0 / t.b + 1.0 / t.c + 1.0 / t.d);
}

// rho = 1 - 6(D + Tx + Ty)/n/(n^2 - 1): the tie terms are added to the sum of
// squared rank differences.  n^2 - 1 is formed in 64 bits, so it is exact for
// every 32-bit n (identical to the 32-bit product up to n = 46340).  A
// negative n is taken as an empty sample.
tv_long TV_STD Spearman(const double* x, const double* y, tv_long n, double* rho) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, y, n, rho);
    using namespace tv::internal;
    const tv_long m = n > 0 ? n : 0;
    pooled_ranks px(m), py(m);
    if (!px.ok() || !py.ok()) return StatusNoMemory;
    px.add(x, m);
    py.add(y, m);
    const double tx = px.score(rank_scores::mid_ranks);
    const double ty = py.score(rank_scores::mid_ranks);
    double d = 0.0;
    for (tv_long i = 0; i < m; ++i) {
        const double e = px[i] - py[i];
        d += e * e;
    }
    const long long mm = m;
    const double nd = static_cast<double>(m);
    *rho = 1.0 - 6.0 * (d + tx + ty) / nd / static_cast<double>(mm * mm - 1);
    return StatusOk;
}

// Kendall's tau with the tie counts of RankKendall in the denominator; a pair
// tied in x and not in y counts +1.  No guard: a constant vector gives 0/0.
tv_long TV_STD Kendall(const double* x, const double* y, tv_long n, double* tau) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, y, n, tau);
    const tv_long m = n > 0 ? n : 0;
    tv::internal::work_buffer<double> rx(m), ry(m);
    if (!rx.ok() || !ry.ok()) return StatusNoMemory;
    return tv::internal::kendall_tau(x, y, rx.data(), ry.data(), n, tau);
}

// As Kendall, in the caller's rx and ry, which are left holding the rank pairs
// in rx-ascending order (ranks counted from the largest value).
tv_long TV_STD KendallCoeff(const double* x, const double* y, double* rx, double* ry, tv_long n,
                            double* tau) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, y, rx, ry, n, tau);
    return tv::internal::kendall_tau(x, y, rx, ry, n, tau);
}

// Zeros of x over n1 + n2 (the sum in 32-bit arithmetic); y enters only by
// its count.  n1 + n2 == 0 gives 0/0.
double Rao(double* x, tv_long n1, double* /*y*/, tv_long n2) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n1, n2);
    const double zx = count_zeros(x, n1);
    return zx / static_cast<double>(tv::internal::add32(n1, n2));
}

// Two-group phi with the correction 2(n1 + n2) (formed in 32-bit arithmetic)
// subtracted from the cross difference.  No guard: a zero product divides by
// zero.
double Bravais(double* x, tv_long n1, double* y, tv_long n2) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n1, y, n2);
    using tv::internal::add32;
    using tv::internal::mul32;
    const double zx = count_zeros(x, n1), zy = count_zeros(y, n2);
    const double nzx = static_cast<double>(n1 > 0 ? n1 : 0) - zx;
    const double nzy = static_cast<double>(n2 > 0 ? n2 : 0) - zy;
    const double corr = static_cast<double>(mul32(2, add32(n1, n2)));
    const double num = zx * nzy - zy * nzx - corr;
    return num / std::sqrt((zx + zy) * (nzx + nzy) * (zx + nzx) * (zy + nzy));
}

// Sign correlation 2A/n - 1: each value gets +1 above its mean and -1
// otherwise (a value equal to the mean counts -1); A counts agreeing signs.
// n = 0 gives 0/0; a negative count is taken as an empty sample.
double TV_STD Fechner(const double* x, const double* y, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, y, n);
    if (n < 0) n = 0;
    const double nd = static_cast<double>(n);
    const double mx = VectorSum(x, n) / nd;
    const double my = VectorSum(y, n) / nd;
    double agree = 0.0;
    for (tv_long i = 0; i < n; ++i) {
        const bool sx = x[i] - mx > 0.0;
        const bool sy = y[i] - my > 0.0;
        if (sx == sy) agree += 1.0;
    }
    return 2.0 * agree / nd - 1.0;
}

// Point-biserial correlation sqrt(n1 n0) ((m1 - m0)/s)/n with s the standard
// deviation of y with divisor n; group 1 is g_i == 1.0, group 0 the rest.
// An empty group or s == 0 is StatusDegenerate, and *r is then not written.
tv_long TV_STD Point(const double* g, const double* y, tv_long n, double* r) noexcept {
    const tv::internal::fp_environment_guard fp_environment(g, y, n, r);
    double n1 = 0.0, n0 = 0.0, s1 = 0.0, s0 = 0.0, s = 0.0;
    for (tv_long i = 0; i < n; ++i) {
        if (g[i] == 1.0) {
            n1 += 1.0;
            s1 += y[i];
        } else {
            n0 += 1.0;
            s0 += y[i];
        }
        s += y[i];
    }
    if (n1 == 0.0) return StatusDegenerate;
    const double m1 = s1 / n1;
    if (n0 == 0.0) return StatusDegenerate;
    const double m0 = s0 / n0;
    const double nd = static_cast<double>(n);
    const double m = s / nd;
    double ss = 0.0;
    for (tv_long i = 0; i < n; ++i) {
        const double e = y[i] - m;
        ss += e * e;
    }
    const double sd = std::sqrt(ss / nd);
    if (sd == 0.0) return StatusDegenerate;
    *r = std::sqrt(n1 * n0) * ((m1 - m0) / sd) / nd;
    return StatusOk;
}
