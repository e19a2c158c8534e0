// The Newton iteration of the proportional-hazards regression behind
// CoxHazard, with its pass limit as an argument so that the limit itself can be
// exercised.
//
// Each pass, from beta = 0:
//   w_j    = exp(sum_k X(j, k) beta_k)
//   W_i    = sum of w_j over the risk set of i (t_j >= t_i), j ascending
//   xbar_i = (sum over the risk set of w_j x_j) / W_i
//   g      = sum_i delta_i (x_i - xbar_i)
//   H      = -sum_i (delta_i A_i) / W_i,  A_i = sum over the risk set of w_j (d d'),
//            d = x_j - xbar_i, each d d' element being 0.0 + d_r d_c (the product
//            MatrixMultiplyMatrixT forms with a summed dimension of 1)
//   beta  := beta - H^-1 g   (InverseMatrix, then MatrixMultiplyMatrix)
// while sum g_k^2 > 1e-6.  The score tested is the one found before the update,
// so the beta returned is one step beyond it.
//
// Two observations with equal times have the same risk set, so W, xbar and A
// are formed once per distinct time (every one still summed over j in index
// order); that is the only saving over the literal loops, and the tests
// compare the two bit for bit.
#ifndef TAVREL_MODELS_COX_REGRESSION_HPP
#define TAVREL_MODELS_COX_REGRESSION_HPP

#include "foundations/elementary.hpp"
#include "foundations/matrix_sizes.hpp"
#include "foundations/work_buffer.hpp"
#include "tavrel.h"

#include <cstddef>

namespace tv::internal {

// Newton passes CoxHazard runs at most.  Where the score falls below the
// tolerance the iteration takes a handful of passes (3 and 5 for the aml and
// ovarian fits of the tests, at most 8 on their random designs; a separated
// design ends within about a dozen, by convergence or a singular information
// matrix); data on which it does neither stop here with StatusNotConverged,
// beta, info and iter being those of the last pass.
constexpr tv_long kCoxMaxPasses = 100;

// beta, info (p values each) and *iter as CoxHazard writes them.  Returns
// StatusOk on convergence, the inversion's status when H cannot be inverted,
// StatusNotConverged after max_passes updates, StatusNoMemory when working
// storage cannot be obtained or n*p, p*p leave the 32-bit range (nothing
// written), and StatusDegenerate for p < 1 (only *iter = 0 written).  n < 1
// fits no observations: the score and information are zero and the first
// inversion fails.
inline tv_long cox_newton(const double* t, const double* delta, const double* X, double* beta, double* info,
                          tv_long n, tv_long p, tv_long* iter, tv_long max_passes) noexcept {
    if (p < 1) {
        *iter = 0;
        return StatusDegenerate;
    }
    if (n < 0) n = 0;
    if (matrix_cells(n, p) < 0 || square_cells(p) < 0) return StatusNoMemory;
    const std::ptrdiff_t rows = n;
    const std::ptrdiff_t pp = static_cast<std::ptrdiff_t>(p) * p;
    const std::ptrdiff_t tri = static_cast<std::ptrdiff_t>(p) * (p + 1) / 2;

    // Group the observations by time: sort a copy, and give each run of
    // equal sorted times one group (a NaN is a group of its own).
    work_buffer<double> sorted(n);
    work_buffer<tv_long> perm(n);
    work_buffer<tv_long> group(n);
    work_buffer<double> w(n);
    if (!sorted.ok() || !perm.ok() || !group.ok() || !w.ok()) return StatusNoMemory;
    for (std::ptrdiff_t i = 0; i < rows; ++i) sorted[i] = t[i];
    if (n > 0) SortArrayUp(sorted.data(), n, perm.data());
    tv_long groups = 0;
    for (std::ptrdiff_t k = 0; k < rows; ++k) {
        if (k == 0 || !(sorted[k] == sorted[k - 1])) sorted[groups++] = sorted[k];
        group[perm[k]] = groups - 1;
    }
    // sorted[0..groups-1] now holds each group's time.
    work_buffer<double> risk_weight(groups);
    work_buffer<double> risk_mean(static_cast<long long>(groups) * p);
    work_buffer<double> risk_cross(static_cast<long long>(groups) * tri);
    work_buffer<double> g(p), d(p), s(p), step(p), H(pp), Hinv(pp);
    if (!risk_weight.ok() || !risk_mean.ok() || !risk_cross.ok() || !g.ok() || !d.ok() || !s.ok() || !step.ok() ||
        !H.ok() || !Hinv.ok())
        return StatusNoMemory;

    for (tv_long k = 0; k < p; ++k) beta[k] = 0.0;
    *iter = 0;
    auto finish = [&](tv_long status) {
        for (tv_long k = 0; k < p; ++k) info[k] = -H[k + static_cast<std::ptrdiff_t>(k) * p];
        return status;
    };
    for (tv_long pass = 0;; ++pass) {
        if (pass == max_passes) return finish(StatusNotConverged);
        for (std::ptrdiff_t j = 0; j < rows; ++j) {
            double eta = 0.0;
            for (tv_long k = 0; k < p; ++k) eta += X[j + k * rows] * beta[k];
            w[j] = tv::internal::exp(eta);
        }
        for (tv_long q = 0; q < groups; ++q) {
            const double u = sorted[q];
            double W = 0.0;
            for (tv_long k = 0; k < p; ++k) s[k] = 0.0;
            for (std::ptrdiff_t j = 0; j < rows; ++j) {
                if (!(t[j] >= u)) continue;
                W += w[j];
                for (tv_long k = 0; k < p; ++k) s[k] += w[j] * X[j + k * rows];
            }
            risk_weight[q] = W;
            double* mean = risk_mean.data() + static_cast<std::ptrdiff_t>(q) * p;
            for (tv_long k = 0; k < p; ++k) mean[k] = s[k] / W;
            // Upper triangle, column by column: (r, c) with r <= c.
            double* A = risk_cross.data() + static_cast<std::ptrdiff_t>(q) * tri;
            for (std::ptrdiff_t e = 0; e < tri; ++e) A[e] = 0.0;
            for (std::ptrdiff_t j = 0; j < rows; ++j) {
                if (!(t[j] >= u)) continue;
                for (tv_long k = 0; k < p; ++k) d[k] = X[j + k * rows] - mean[k];
                const double wj = w[j];
                std::ptrdiff_t e = 0;
                for (tv_long c = 0; c < p; ++c)
                    for (tv_long r = 0; r <= c; ++r, ++e) A[e] += wj * (0.0 + d[r] * d[c]);
            }
        }
        for (tv_long k = 0; k < p; ++k) {
            double gk = 0.0;
            for (std::ptrdiff_t i = 0; i < rows; ++i)
                gk += delta[i] * (X[i + k * rows] - risk_mean[static_cast<std::ptrdiff_t>(group[i]) * p + k]);
            g[k] = gk;
        }
        // The information sum, then negated: with no events H is -0.0 and
        // info +0.0.
        for (std::ptrdiff_t e = 0; e < pp; ++e) H[e] = 0.0;
        for (std::ptrdiff_t i = 0; i < rows; ++i) {
            const std::ptrdiff_t q = group[i];
            const double* A = risk_cross.data() + q * tri;
            const double W = risk_weight[q];
            const double di = delta[i];
            std::ptrdiff_t e = 0;
            for (tv_long c = 0; c < p; ++c)
                for (tv_long r = 0; r <= c; ++r, ++e) H[r + static_cast<std::ptrdiff_t>(c) * p] += (di * A[e]) / W;
        }
        for (tv_long c = 0; c < p; ++c)
            for (tv_long r = 0; r <= c; ++r) {
                const double v = -H[r + static_cast<std::ptrdiff_t>(c) * p];
                H[r + static_cast<std::ptrdiff_t>(c) * p] = v;
                H[c + static_cast<std::ptrdiff_t>(r) * p] = v;
            }
        const tv_long status = InverseMatrix(H.data(), Hinv.data(), p);
        if (status != StatusOk) return finish(status);
        MatrixMultiplyMatrix(Hinv.data(), g.data(), step.data(), p, p, 1);
        for (tv_long k = 0; k < p; ++k) beta[k] = beta[k] - step[k];
        ++*iter;
        if (!(VectorNorma(g.data(), p) > 1e-6)) return finish(StatusOk);
    }
}

}  // namespace tv::internal

#endif
