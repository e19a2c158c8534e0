// Analyses of designs beyond one classification:
//
//   ScheirerRayHare  rank analysis of a balanced 2 x k design with r
//                    replicates per cell: H for B, for A and for A x B
//   RepeatedANOVA    F for treatments of a randomised-block (repeated
//                    measures) design
//   ANCOVA           one-way analysis of covariance with one covariate
//   MANOVA           two-way analysis of variance without replication
//
// No probability is computed: the caller refers each H to the chi-square law
// and each F to the F law with the degrees of freedom given beside it.  Sums
// start at zero and run in index order; sizes (r k, 2 r k, n k, r c, N - k - 1,
// N - 2k, (r - 1)(c - 1)) are 32-bit integers.  Only + - * / and sqrt are
// used, so every build gives the same bits.
//
// Our guards, checked before any value is read: a negative count (or group
// size), or a table or pool whose size does not fit a 32-bit count, gives NaN
// statistics from ScheirerRayHare and RepeatedANOVA, StatusDegenerate (negative
// sizes) or StatusNoMemory (too large) from ANCOVA and MANOVA, which then write
// nothing.  Other degenerate layouts give the IEEE values of the formulas.
#include "tavrel.h"

#include "foundations/fp_environment.hpp"
#include "foundations/int32_arith.hpp"
#include "foundations/matrix_sizes.hpp"
#include "foundations/rank_idiom.hpp"
#include "foundations/work_buffer.hpp"
#include "hypothesis/grouped_sample.hpp"

#include <cmath>
#include <cstddef>
#include <limits>

namespace {

using tv::internal::mul32;
using tv::internal::sub32;
using tv::internal::work_buffer;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Element count of a working array of one entry per row, column or group.
long long entries(tv_long count) noexcept { return count > 0 ? count : 0; }

}  // namespace

void TV_STD ScheirerRayHare(const double* x1, const double* x2, tv_long r, tv_long k, double* H,
                            tv_long* df) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x1, x2, r, k, H, df);
    df[0] = sub32(k, 1);
    df[1] = 1;
    df[2] = sub32(k, 1);
    H[0] = H[1] = H[2] = kNaN;
    const tv_long M = tv::internal::matrix_cells(r, k);
    if (r < 0 || k < 0 || M < 0) return;
    const long long pooled = 2LL * M;
    if (!tv::internal::fits_32bit(pooled)) return;
    tv::internal::pooled_ranks pool(pooled);
    if (!pool.ok()) return;
    pool.add(x1, M);
    pool.add(x2, M);
    // Largest value first; the sums of squares are the same for ascending ranks.
    pool.score(tv::internal::rank_scores::mid_ranks, tv::internal::rank_order::descending);

    const double N = static_cast<double>(mul32(2, M));
    const double CT = (N * 0.25) * (N + 1.0) * (N + 1.0);
    const double MS = (N * 0.25) * (N + 1.0) / 3.0;
    double TA1 = 0.0, TA2 = 0.0, SC = 0.0, B2 = 0.0;
    for (tv_long j = 0; j < k; ++j) {
        const long long first = static_cast<long long>(j) * r;
        const double a1 = pool.sum(first, r);
        const double a2 = pool.sum(M + first, r);
        const double b = a1 + a2;
        TA1 += a1;
        TA2 += a2;
        SC += a1 * a1 + a2 * a2;
        B2 += b * b;
    }
    const double rr = static_cast<double>(r);
    const double SScells = SC / rr - CT;
    const double SSB = B2 / rr / 2.0 - CT;
    const double SSA = (TA2 * TA2 + TA1 * TA1) / static_cast<double>(M) - CT;
    const double SSAB = SScells - SSB - SSA;
    H[0] = SSB / MS;
    H[1] = SSA / MS;
    H[2] = SSAB / MS;
}

double TV_STD RepeatedANOVA(const double* x, tv_long n, tv_long k) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, k);
    if (n < 0 || k < 0 || tv::internal::matrix_cells(n, k) < 0) return kNaN;
    work_buffer<double> s(entries(n));
    work_buffer<double> c(entries(k));
    if (!s.ok() || !c.ok()) return kNaN;
    const std::size_t rows = static_cast<std::size_t>(n);
    const double dn = static_cast<double>(n);
    const double dk = static_cast<double>(k);
    // Subject sums over their k values (stride n), and G subject by subject.
    double G = 0.0;
    for (std::size_t i = 0; i < rows; ++i) {
        double sum = 0.0;
        for (tv_long j = 0; j < k; ++j) sum += x[i + static_cast<std::size_t>(j) * rows];
        s[i] = sum;
        G += sum;
    }
    const double g = G / static_cast<double>(mul32(n, k));
    for (tv_long j = 0; j < k; ++j) {
        const double* col = x + static_cast<std::size_t>(j) * rows;
        double sum = 0.0;
        for (std::size_t i = 0; i < rows; ++i) sum += col[i];
        c[static_cast<std::size_t>(j)] = sum / dn;
    }
    for (std::size_t i = 0; i < rows; ++i) s[i] = s[i] / dk;
    double A = 0.0;
    for (tv_long j = 0; j < k; ++j) {
        const double d = c[static_cast<std::size_t>(j)] - g;
        A += d * d;
    }
    double SSres = 0.0;
    for (tv_long j = 0; j < k; ++j) {
        const double* col = x + static_cast<std::size_t>(j) * rows;
        const double cj = c[static_cast<std::size_t>(j)];
        for (std::size_t i = 0; i < rows; ++i) {
            const double e = col[i] - s[i] - cj + g;
            SSres += e * e;
        }
    }
    return dn * A / (SSres / static_cast<double>(sub32(n, 1)));
}

tv_long TV_STD ANCOVA(const double* data, const tv_long* n, tv_long k, double* mX, double* mY, double* b, double* adj,
                      double* se, double* Ftreat, double* Freg, double* Fhom, double* bw, double* bb, double* bt,
                      double* gX, double* gY) noexcept {
    const tv::internal::fp_environment_guard fp_environment(data, n, k, mX, mY, b, adj, se, Ftreat, Freg, Fhom, bw, bb, bt, gX, gY);
    if (k < 0) return StatusDegenerate;
    const long long pairs = tv::internal::grouped_values(n, k);
    if (pairs < 0) return StatusDegenerate;
    // The array holds 2N values.
    if (!tv::internal::fits_32bit(2 * pairs)) return StatusNoMemory;
    // The groups' own sums of products, Exx_j and Exy_j.
    work_buffer<double> exx(entries(k));
    work_buffer<double> exy(entries(k));
    if (!exx.ok() || !exy.ok()) return StatusNoMemory;
    const tv_long N = tv::internal::total_size(n, k);
    const std::size_t groups = static_cast<std::size_t>(k);

    // Group means, and the grand means from the group totals.
    *gX = 0.0;
    *gY = 0.0;
    std::size_t start = 0;
    for (std::size_t j = 0; j < groups; ++j) {
        const std::size_t m = static_cast<std::size_t>(n[j]);
        const double* X = data + start;
        const double* Y = X + m;
        mX[j] = 0.0;
        mY[j] = 0.0;
        for (std::size_t i = 0; i < m; ++i) mX[j] += X[i];
        for (std::size_t i = 0; i < m; ++i) mY[j] += Y[i];
        *gX += mX[j];
        *gY += mY[j];
        const double dm = static_cast<double>(n[j]);
        mX[j] = mX[j] / dm;
        mY[j] = mY[j] / dm;
        start += 2 * m;
    }
    const double dN = static_cast<double>(N);
    *gX = *gX / dN;
    *gY = *gY / dN;

    // Within, total and between sums of squares and products.
    double Exx = 0.0, Exy = 0.0, Eyy = 0.0, Txx = 0.0, Txy = 0.0, Bxx = 0.0, Bxy = 0.0, Byy = 0.0;
    start = 0;
    for (std::size_t j = 0; j < groups; ++j) {
        const std::size_t m = static_cast<std::size_t>(n[j]);
        const double* X = data + start;
        const double* Y = X + m;
        double xx = 0.0, xy = 0.0;
        for (std::size_t i = 0; i < m; ++i) {
            const double dx = X[i] - mX[j];
            const double dy = Y[i] - mY[j];
            Exx += dx * dx;
            Exy += dx * dy;
            Eyy += dy * dy;
            xx += dx * dx;
            xy += dx * dy;
            const double tx = X[i] - *gX;
            Txx += tx * tx;
            Txy += tx * (Y[i] - *gY);
        }
        exx[j] = xx;
        exy[j] = xy;
        b[j] = xy / xx;
        const double dm = static_cast<double>(n[j]);
        const double bx = mX[j] - *gX;
        const double by = mY[j] - *gY;
        Bxx += dm * (bx * bx);
        Bxy += dm * bx * by;
        Byy += dm * (by * by);
        start += 2 * m;
    }

    const double w = Exy / Exx;
    const double SSreg = w * Exy;
    const double dfTreat = static_cast<double>(sub32(k, 1));
    const double dfError = static_cast<double>(sub32(sub32(N, k), 1));
    const double dfSep = static_cast<double>(sub32(N, mul32(2, k)));
    const double MSE = (Eyy - SSreg) / dfError;
    const double MStreat = (SSreg + (Byy - Txy * Txy / Txx)) / dfTreat;
    double S = 0.0;
    for (std::size_t j = 0; j < groups; ++j) S += exy[j] * exy[j] / exx[j];
    const double MSEsep = (Eyy - S) / dfSep;
    const double MShet = (S - SSreg) / dfTreat;
    for (std::size_t j = 0; j < groups; ++j) {
        const double d = mX[j] - *gX;
        adj[j] = mY[j] - w * d;
        se[j] = std::sqrt((1.0 / static_cast<double>(n[j]) + d * d / Exx) * MSE);
    }
    *bw = w;
    *bb = Bxy / Bxx;
    *bt = Txy / Txx;
    *Ftreat = MStreat / MSE;
    *Freg = SSreg / MSE;
    *Fhom = MShet / MSEsep;
    return StatusOk;
}

tv_long TV_STD MANOVA(const double* x, tv_long r, tv_long c, double* Frows, double* Fcols, double* MSrows,
                      double* MScols, double* MSres) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, r, c, Frows, Fcols, MSrows, MScols, MSres);
    if (r < 0 || c < 0) return StatusDegenerate;
    const tv_long cells = tv::internal::matrix_cells(r, c);
    if (cells < 0) return StatusNoMemory;
    work_buffer<double> R(entries(r));
    work_buffer<double> C(entries(c));
    if (!R.ok() || !C.ok()) return StatusNoMemory;
    const std::size_t rows = static_cast<std::size_t>(r);
    const std::size_t cols = static_cast<std::size_t>(c);
    const std::size_t count = static_cast<std::size_t>(cells);

    // Total sum of squares, accumulated in MSres.
    *MSres = 0.0;
    double G = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        *MSres += x[i] * x[i];
        G += x[i];
    }
    const double CT = G * G / static_cast<double>(cells);
    *MSres = *MSres - CT;
    const double SST = *MSres;
    if (SST == 0.0) return StatusDegenerate;

    for (std::size_t i = 0; i < rows; ++i) {
        double sum = 0.0;
        for (std::size_t j = 0; j < cols; ++j) sum += x[i + j * rows];
        R[i] = sum;
    }
    for (std::size_t j = 0; j < cols; ++j) {
        const double* col = x + j * rows;
        double sum = 0.0;
        for (std::size_t i = 0; i < rows; ++i) sum += col[i];
        C[j] = sum;
    }
    *MSrows = 0.0;
    for (std::size_t i = 0; i < rows; ++i) *MSrows += R[i] * R[i];
    *MSrows = *MSrows / static_cast<double>(c) - CT;
    *MScols = 0.0;
    for (std::size_t j = 0; j < cols; ++j) *MScols += C[j] * C[j];
    *MScols = *MScols / static_cast<double>(r) - CT;
    const double SSres = SST - *MScols - *MSrows;
    *MSrows = *MSrows / static_cast<double>(sub32(r, 1));
    *MScols = *MScols / static_cast<double>(sub32(c, 1));
    *MSres = SSres / static_cast<double>(mul32(sub32(r, 1), sub32(c, 1)));
    *Frows = *MSrows / *MSres;
    *Fcols = *MScols / *MSres;
    return StatusOk;
}
