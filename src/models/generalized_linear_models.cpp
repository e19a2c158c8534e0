// Generalized linear models: Poisson regression (log link), logistic and
// probit regression, fitted by maximum likelihood with one Newton-Raphson
// loop, and the two link functions Logit and Probit.
//
// Each pass forms, at the current beta, the score g = sum_j x_j s_j and the
// Hessian H = -sum_j x_j x_j' w_j of the log-likelihood, inverts H with
// InverseMatrix (1e-6 test on the last pivot), takes the step delta = H^-1 g
// with MatrixMultiplyMatrix into the caller's var, and from the second pass on
// stops when ||delta|| / ||beta|| <= 1e-6 (EuclidNormaVector); the beta with
// which that pass began is the result and var receives -diag(H^-1), the
// variances from the observed information.  Otherwise beta := beta - delta.
//   Poisson   mu = exp(eta)          s = y - mu   w = mu
//   logistic  mu = 1/(1 + exp(-eta)) s = y - mu   term (1 - mu)(x_m x_l mu)
//   probit    P = Phi(eta), phi = 0.3989422804014327/exp(eta^2/2),
//             c = (y - P) phi / P / (1 - P)    s = c  w = c (c + eta)
// The exponential is the library's own, so the three builds agree bit for bit.
//
// Accuracy: Newton converges quadratically, so when the step falls below
// 1e-6 of ||beta|| the returned beta is within about that step of the
// maximum-likelihood estimate: against R's glm at tight tolerance, ||beta - R||
// / ||R|| is 2e-7 to 4e-7 where the last step was just below the threshold and
// 1e-11 where it fell far below it; the variances agree to 1.2e-6 or better.
// Probit is the library's NormalDistribution, accurate to 1e-11 in absolute
// terms: beyond |eta| of about 8.3 P rounds to 0 or 1 and the fit turns NaN.
//
// Our guards: p < 1 makes no pass and returns StatusNotConverged with nothing
// written (no fit of no coefficients can pass the convergence test); p*p or
// n*p beyond the 32-bit range returns StatusNoMemory before any array is read.
// Everything else runs as written: separation, all-zero counts and singular
// designs end either at the last-pivot test (StatusDegenerate) or, with
// infinite or NaN values, at the caller's iteration limit.
//
// Faster arrangement, same bits: the observations are taken a block at a time.
// Within a block eta, g and H are formed by loops that give every element its
// terms in increasing observation order and every eta its terms in increasing
// regressor order, exactly as the per-observation loop does; only the upper
// triangle of H is accumulated and copied to the lower one, which holds the
// same values because x_m x_l = x_l x_m in IEEE arithmetic.  The sums that
// are independent (the etas of a block, the p sums of g, the elements of H)
// run two SSE2 lanes at a time, each lane doing the scalar operations.
#include "tavrel.h"

#include "foundations/elementary.hpp"
#include "foundations/fp_environment.hpp"
#include "foundations/matrix_sizes.hpp"
#include "foundations/work_buffer.hpp"

#include <cstddef>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using idx = std::ptrdiff_t;
using tv::internal::work_buffer;

// Observations per block: their rows, predictors and weights stay in cache.
constexpr idx kBlock = 64;

double logistic(double x) noexcept { return 1.0 / (1.0 + tv::internal::exp(-x)); }

// acc[k] = acc[k] + x[k] c for k < len: one multiply and one add per element,
// so two lanes at a time round exactly as one.
inline void add_scaled(double* acc, const double* x, double c, idx len) noexcept {
    idx k = 0;
#if defined(__SSE2__)
    const __m128d cv = _mm_set1_pd(c);
    for (; k + 2 <= len; k += 2)
        _mm_storeu_pd(acc + k, _mm_add_pd(_mm_loadu_pd(acc + k), _mm_mul_pd(_mm_loadu_pd(x + k), cv)));
#endif
    for (; k < len; ++k) acc[k] = acc[k] + x[k] * c;
}

// One observation's terms into column l of H, rows m < len (x is its row):
//   Hl[m] = Hl[m] - (x[m] x[l]) wi,  or  Hl[m] - wo ((x[m] x[l]) wi)  with the outer factor;
// each lane of the SSE2 loop does the scalar loop's operations in its order.
template <bool kOuter>
inline void subtract_terms(double* Hl, const double* x, idx l, double wi, double wo, idx len) noexcept {
    const double xl = x[l];
    idx m = 0;
#if defined(__SSE2__)
    const __m128d xlv = _mm_set1_pd(xl), wiv = _mm_set1_pd(wi), wov = _mm_set1_pd(wo);
    for (; m + 2 <= len; m += 2) {
        __m128d t = _mm_mul_pd(_mm_mul_pd(_mm_loadu_pd(x + m), xlv), wiv);
        if (kOuter) t = _mm_mul_pd(wov, t);
        _mm_storeu_pd(Hl + m, _mm_sub_pd(_mm_loadu_pd(Hl + m), t));
    }
#endif
    for (; m < len; ++m) Hl[m] = kOuter ? Hl[m] - wo * ((x[m] * xl) * wi) : Hl[m] - (x[m] * xl) * wi;
}

// The per-observation terms of each model: score weight s and the Hessian
// term's factors, the term for the pair (m, l) being outer * ((x_m x_l) inner),
// or (x_m x_l) inner when the model has no outer factor.
struct Poisson {
    static constexpr bool kOuter = false;
    static void terms(double eta, double y, double& s, double& inner, double&) noexcept {
        const double mu = tv::internal::exp(eta);
        s = y - mu;
        inner = mu;
    }
};

struct Logistic {
    static constexpr bool kOuter = true;
    static void terms(double eta, double y, double& s, double& inner, double& outer) noexcept {
        const double mu = logistic(eta);
        s = y - mu;
        inner = mu;
        outer = 1 - mu;
    }
};

struct ProbitModel {
    static constexpr bool kOuter = false;
    static void terms(double eta, double y, double& s, double& inner, double&) noexcept {
        const double P = NormalDistribution(eta);
        const double phi = 0.3989422804014327 / tv::internal::exp(eta * eta / 2);
        const double c = (y - P) * phi / P / (1 - P);
        s = c;
        inner = c * (c + eta);
    }
};

// Working storage of one fit.
struct Workspace {
    work_buffer<double> g, H, Hinv, rows, eta, s, inner, outer;
    Workspace(tv_long p, tv_long pp)
        : g(p), H(pp), Hinv(pp), rows(kBlock * p), eta(kBlock), s(kBlock), inner(kBlock), outer(kBlock) {}
    bool ok() const {
        return g.ok() && H.ok() && Hinv.ok() && rows.ok() && eta.ok() && s.ok() && inner.ok() && outer.ok();
    }
};

// g and H at beta: g_l = sum_j x_l s_j, H(m, l) = 0 - sum_j (x_m x_l) w_j,
// each sum from 0.0 in increasing j.
template <class Model>
void score_and_hessian(const double* y, const double* X, const double* beta, idx p, idx n, Workspace& w) {
    double* g = w.g.data();
    double* H = w.H.data();
    double* rows = w.rows.data();
    double* eta = w.eta.data();
    double* s = w.s.data();
    double* inner = w.inner.data();
    double* outer = w.outer.data();
    for (idx l = 0; l < p; ++l) g[l] = 0.0;
    for (idx k = 0; k < p * p; ++k) H[k] = 0.0;

    for (idx j0 = 0; j0 < n; j0 += kBlock) {
        const idx nb = n - j0 < kBlock ? n - j0 : kBlock;
        // eta_r = sum_l x_l beta_l in increasing l; the rows of the block run side by side.
        for (idx r = 0; r < nb; ++r) eta[r] = 0.0;
        for (idx l = 0; l < p; ++l) add_scaled(eta, X + j0 + l * n, beta[l], nb);
        for (idx r = 0; r < nb; ++r) Model::terms(eta[r], y[j0 + r], s[r], inner[r], outer[r]);
        // rows[r p + l] = x_l of row r.
        for (idx l = 0; l < p; ++l) {
            const double* col = X + j0 + l * n;
            for (idx r = 0; r < nb; ++r) rows[r * p + l] = col[r];
        }
        // g_l = g_l + x_l s_j and, upper triangle m <= l, H(m, l) = H(m, l) - term,
        // observations in order; the p sums of g and the elements of H of one
        // observation are independent, so they run side by side.
        for (idx r = 0; r < nb; ++r) {
            const double* x = rows + r * p;
            add_scaled(g, x, s[r], p);
            for (idx l = 0; l < p; ++l) subtract_terms<Model::kOuter>(H + l * p, x, l, inner[r], outer[r], l + 1);
        }
    }
    for (idx l = 0; l < p; ++l)
        for (idx m = 0; m < l; ++m) H[l + m * p] = H[m + l * p];
}

template <class Model>
tv_long newton_fit(const double* y, const double* X, double* beta, tv_long p, tv_long n, tv_long* iter,
                   double* var) noexcept {
    if (p < 1) return StatusNotConverged;
    const tv_long pp = tv::internal::square_cells(p);
    const tv_long rows = n > 0 ? n : 0;
    if (pp < 0 || tv::internal::matrix_cells(rows, p) < 0) return StatusNoMemory;
    Workspace w(p, pp);
    if (!w.ok()) return StatusNoMemory;

    for (tv_long l = 0; l < p; ++l) beta[l] = 0.0;
    tv_long result = StatusNotConverged;
    // A 64-bit pass counter: a limit of INT32_MAX cannot overflow it.
    for (long long i = 1; i <= *iter; ++i) {
        score_and_hessian<Model>(y, X, beta, p, rows, w);
        const tv_long status = InverseMatrix(w.H.data(), w.Hinv.data(), p);
        if (status != StatusOk) {
            result = status;
            break;
        }
        MatrixMultiplyMatrix(w.Hinv.data(), w.g.data(), var, p, p, 1);
        // A NaN ratio (0/0 when both norms vanish) fails the test.
        if (i > 1 && EuclidNormaVector(var, p) / EuclidNormaVector(beta, p) <= 1e-6) {
            *iter = static_cast<tv_long>(i);
            for (tv_long l = 0; l < p; ++l) var[l] = -w.Hinv[static_cast<std::size_t>(l) * (p + 1)];
            result = StatusOk;
            break;
        }
        for (tv_long l = 0; l < p; ++l) beta[l] = beta[l] - var[l];
    }
    return result;
}

}  // namespace

tv_long TV_STD PoissonRegression(const double* y, const double* X, double* beta, tv_long p, tv_long n, tv_long* iter,
                                 double* var) noexcept {
    const tv::internal::fp_environment_guard fp_environment(y, X, beta, p, n, iter, var);
    return newton_fit<Poisson>(y, X, beta, p, n, iter, var);
}

tv_long TV_STD LogisticRegression(const double* y, const double* X, double* beta, tv_long p, tv_long n,
                                  tv_long* iter, double* var) noexcept {
    const tv::internal::fp_environment_guard fp_environment(y, X, beta, p, n, iter, var);
    return newton_fit<Logistic>(y, X, beta, p, n, iter, var);
}

tv_long TV_STD ProbitRegression(const double* y, const double* X, double* beta, tv_long p, tv_long n, tv_long* iter,
                                double* var) noexcept {
    const tv::internal::fp_environment_guard fp_environment(y, X, beta, p, n, iter, var);
    return newton_fit<ProbitModel>(y, X, beta, p, n, iter, var);
}

double TV_STD Logit(double x) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x);
    return logistic(x);
}

double TV_STD Probit(double x) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x);
    return NormalDistribution(x);
}
