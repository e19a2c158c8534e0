// Tests of multivariate normality of n observations on p variables (an n x p
// data table, value j of observation i at j n + i):
//
//   MardiaKurtosisTest  sum of D(i)^4 (n b2); prob = Phi((b2 - p(p + 2)) /
//                       sqrt((p + 2)(8p/n))), the lower tail
//   MardiaSkewnessTest  sum of g(i, j)^3 over all ordered pairs (n^2 b1);
//                       prob = the upper chi-square tail at b1 n/6 with
//                       df = p 0.166666666667 (p + 1)(p + 2)
//   HenzeZirklerTest    S1 = sum of exp(-b g(i, j)/2) over all ordered pairs;
//                       prob = Phi(S1/n/n - (S2/n) 2 e + e)
//
// with S the covariance matrix (CovMatrix, divisor n - 1), Sinv its inverse
// (InverseMatrix), d(i) = x(i) - mean (MeanVector), r(i) = d(i)' Sinv
// (MatrixTMultiplyMatrix) and g(i, j) = r(i) d(j), D(i)^2 = g(i, i).
//
// The pair loops form every centred vector d(j) and every row r(i) once, not
// once per pair, and take the n products r(i) d(j) of one i together, each
// summed from 0.0 over the p variables in order as MatrixMultiplyMatrix sums
// it; the statistics then add their terms in the written (i, j) order.  The
// test keeps the literal per-pair loop and checks the bits.  The exponential,
// powers and distribution functions are the library's own.
//
// Our guards and choices:
//   - p < 1, n < 1, or n p outside the 32-bit range: NaN, prob unwritten,
//     nothing read;
//   - n <= p (n < 2 included): the covariance matrix is singular whatever the
//     data, so, as for a matrix that InverseMatrix refuses: 0, prob unwritten;
//   - working storage that cannot be obtained (InverseMatrix's StatusNoMemory
//     included): NaN, prob unwritten;
//   - a nearly singular S that passes the pivot test but makes the statistic
//     infinite or NaN (and NaN data that the inversion lets through): NaN,
//     prob unwritten.
#include "tavrel.h"

#include "foundations/elementary.hpp"
#include "foundations/fp_environment.hpp"
#include "foundations/int32_arith.hpp"
#include "foundations/matrix_sizes.hpp"
#include "foundations/work_buffer.hpp"

#include <cmath>
#include <cstddef>
#include <limits>

namespace {

using tv::internal::mul32;
using tv::internal::work_buffer;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The centred data and their rows through Sinv, shared by the three tests.
//   centred: p x n, variable by variable: centred[s n + i] = X[s n + i] - mean[s]
//   rows:    n x p, observation by observation: rows[i p + c] = r(i)_c
class mahalanobis_products {
public:
    enum class state { ready, singular, failed };

    mahalanobis_products(const double* X, tv_long n, tv_long p) noexcept
        : n_(n), p_(p), S_(square(p)), Sinv_(square(p)), mean_(p), d_(p),
          centred_(cells(n, p)), rows_(cells(n, p)), g_(n) {
        if (!S_.ok() || !Sinv_.ok() || !mean_.ok() || !d_.ok() || !centred_.ok() || !rows_.ok() || !g_.ok()) {
            state_ = state::failed;
            return;
        }
        CovMatrix(X, S_.data(), n, p);
        const tv_long status = InverseMatrix(S_.data(), Sinv_.data(), p);
        if (status == StatusDegenerate) {
            state_ = state::singular;
            return;
        }
        if (status != StatusOk) {
            state_ = state::failed;
            return;
        }
        MeanVector(X, mean_.data(), n, p);
        const std::size_t rows = static_cast<std::size_t>(n);
        for (tv_long s = 0; s < p; ++s) {
            const double* col = X + static_cast<std::size_t>(s) * rows;
            double* out = centred_.data() + static_cast<std::size_t>(s) * rows;
            const double m = mean_[static_cast<std::size_t>(s)];
            for (std::size_t i = 0; i < rows; ++i) out[i] = col[i] - m;
        }
        for (std::size_t i = 0; i < rows; ++i) {
            for (tv_long s = 0; s < p; ++s) d_[static_cast<std::size_t>(s)] = centred_[static_cast<std::size_t>(s) * rows + i];
            MatrixTMultiplyMatrix(d_.data(), Sinv_.data(), rows_.data() + i * static_cast<std::size_t>(p), 1, p, p);
        }
        state_ = state::ready;
    }

    state status() const noexcept { return state_; }

    // g(i, j) for j = 0 .. n - 1: each the sum from 0.0 of r(i)_s d(j)_s over
    // s = 0 .. p - 1 in order, exactly as MatrixMultiplyMatrix(r(i), d(j), .,
    // 1, p, 1) forms it.  The n sums run side by side, one variable at a time.
    const double* products_with(tv_long i) noexcept {
        const std::size_t rows = static_cast<std::size_t>(n_);
        const double* r = rows_.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(p_);
        double* g = g_.data();
        for (std::size_t j = 0; j < rows; ++j) g[j] = 0.0;
        for (tv_long s = 0; s < p_; ++s) {
            const double rs = r[s];
            const double* d = centred_.data() + static_cast<std::size_t>(s) * rows;
            for (std::size_t j = 0; j < rows; ++j) g[j] = g[j] + rs * d[j];
        }
        return g;
    }

    // g(i, i) = D(i)^2, formed as MatrixMultiplyMatrix(r(i), d(i), ., 1, p, 1).
    double squared_distance(tv_long i) noexcept {
        const std::size_t rows = static_cast<std::size_t>(n_);
        for (tv_long s = 0; s < p_; ++s)
            d_[static_cast<std::size_t>(s)] = centred_[static_cast<std::size_t>(s) * rows + static_cast<std::size_t>(i)];
        double g = 0.0;
        MatrixMultiplyMatrix(rows_.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(p_), d_.data(), &g,
                             1, p_, 1);
        return g;
    }

private:
    static long long square(tv_long p) noexcept { return static_cast<long long>(p) * p; }
    static long long cells(tv_long n, tv_long p) noexcept { return static_cast<long long>(n) * p; }

    tv_long n_, p_;
    work_buffer<double> S_, Sinv_, mean_, d_, centred_, rows_, g_;
    state state_ = state::failed;
};

// The guards every test applies before its loops: NaN for sizes outside the
// domain, 0 for n <= p (a covariance matrix that cannot be inverted).
bool sizes_in_domain(tv_long n, tv_long p) noexcept {
    return p >= 1 && n >= 1 && tv::internal::matrix_cells(n, p) >= 0;
}

// The statistic when the products could not be formed.
double not_ready(mahalanobis_products::state s) noexcept {
    return s == mahalanobis_products::state::singular ? 0.0 : kNaN;
}

}  // namespace

double TV_STD MardiaKurtosisTest(const double* X, tv_long n, tv_long p, double* prob) noexcept {
    const tv::internal::fp_environment_guard fp_environment(X, n, p, prob);
    if (!sizes_in_domain(n, p)) return kNaN;
    if (n <= p) return 0.0;
    mahalanobis_products g(X, n, p);
    if (g.status() != mahalanobis_products::state::ready) return not_ready(g.status());
    double sum = 0.0;
    for (tv_long i = 0; i < n; ++i) {
        const double D2 = g.squared_distance(i);
        sum = D2 * D2 + sum;
    }
    if (!std::isfinite(sum)) return kNaN;
    const double dn = static_cast<double>(n);
    const double b2 = sum / dn;
    const double scale = static_cast<double>(p + 2) * (static_cast<double>(mul32(8, p)) / dn);
    *prob = NormalDistribution((b2 - static_cast<double>(mul32(p + 2, p))) / std::sqrt(scale));
    return sum;
}

double TV_STD MardiaSkewnessTest(const double* X, tv_long n, tv_long p, double* prob) noexcept {
    const tv::internal::fp_environment_guard fp_environment(X, n, p, prob);
    if (!sizes_in_domain(n, p)) return kNaN;
    if (n <= p) return 0.0;
    mahalanobis_products g(X, n, p);
    if (g.status() != mahalanobis_products::state::ready) return not_ready(g.status());
    double sum = 0.0;
    for (tv_long i = 0; i < n; ++i) {
        const double* gi = g.products_with(i);
        for (tv_long j = 0; j < n; ++j) {
            const double a = gi[j];
            sum = a * (a * a) + sum;
        }
    }
    if (!std::isfinite(sum)) return kNaN;
    const double dp = static_cast<double>(p);
    const double A = sum / 6 / static_cast<double>(n);
    const double df = dp * 0.166666666667 * (dp + 1) * (dp + 2);
    *prob = ChiSquareDistribution(df, A);
    return sum;
}

double TV_STD HenzeZirklerTest(const double* X, tv_long n, tv_long p, double* prob) noexcept {
    const tv::internal::fp_environment_guard fp_environment(X, n, p, prob);
    if (!sizes_in_domain(n, p)) return kNaN;
    if (n <= p) return 0.0;
    mahalanobis_products g(X, n, p);
    if (g.status() != mahalanobis_products::state::ready) return not_ready(g.status());
    const double dp = static_cast<double>(p);
    const double dn = static_cast<double>(n);
    const double root = 1.0 / (dp + 4);
    const double beta = PowerOf(0.25 * static_cast<double>(2 * p + 1), root) * PowerOf(dn, root) / std::sqrt(2.0);
    const double b = beta * beta;
    double S1 = 0.0, S2 = 0.0;
    for (tv_long i = 0; i < n; ++i) {
        const double* gi = g.products_with(i);
        for (tv_long j = 0; j < n; ++j) S1 = S1 + tv::internal::exp(gi[j] * (-b) / 2);
        S2 = S2 + tv::internal::exp(gi[i] * (-b) / 2 / (1 + b));
    }
    if (!std::isfinite(S1) || !std::isfinite(S2)) return kNaN;
    const double e = PowerOf(1 + b, -0.5 * dp);
    *prob = NormalDistribution(S1 / dn / dn - (S2 / dn) * 2 * e + e);
    return S1;
}
