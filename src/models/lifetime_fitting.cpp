// Maximum-likelihood fits of seven lifetime distributions to censored times
// (t_i, delta_i), with delta_i used as a weight: event terms are multiplied by
// delta_i, survival terms by 1 - delta_i, and d = sum delta_i counts events.
//
// Gamma: a nested grid search of four passes, each ten times finer and
// centred on the best point so far (scale resolution max t / 10000, shape
// 0.001).  Lognormal and log-logistic: a grid over (mu, sigma), then Newton
// steps on the 2 x 2 system solved by Gauss, at most 1001 steps.  Gompertz and
// Weibull: halving of a fixed bracket on the score's sign (c in [-1, 0],
// k in [1e-6, 30]).  Rayleigh and exponential: closed forms.  The Fitting
// routines turn a fit into expected class frequencies n w_i f(xs_i) and an
// information criterion built from the density at the class points.
//
// No routine tests its data: no events, times or class points at 0 or below
// give infinities or NaN through the arithmetic.  Our guards: GammaEstimate
// with n < 1, or whose first pass records no point (max t <= 1 or no value
// above -1e6), writes NaN to both parameters; grid points with a scale or
// shape <= 0 are skipped (their likelihood is NaN or -inf and could never be
// recorded).  A negative n counts as 0.  Fitting routines with m < 2 write
// no frequencies and a NaN criterion (the first class width needs xs_1).
// Working storage that cannot be obtained gives NaN parameters.
#include "tavrel.h"

#include "foundations/elementary.hpp"
#include "foundations/fp_environment.hpp"
#include "foundations/work_buffer.hpp"

#include <cmath>
#include <cstddef>
#include <limits>

namespace {

namespace el = tv::internal;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

inline tv_long count(tv_long n) noexcept { return n < 0 ? 0 : n; }

double event_weight(const double* delta, tv_long n) noexcept {
    double d = 0.0;
    for (tv_long i = 0; i < n; ++i) d += delta[i];
    return d;
}

// Density of each distribution at a class point, as the fits evaluate it.
struct GammaDensity {
    double theta, k;
    double operator()(double x) const noexcept {
        const double lt = el::log(theta);
        return el::exp((k - 1.0) * (el::log(x) - lt) - lt - LogGamma(k) - x / theta);
    }
};
struct LognormalDensity {
    double mu, sigma;
    double operator()(double x) const noexcept {
        const double z = (el::log(x) - mu) / sigma;
        return 0.398942280401 / el::exp(z * z / 2.0) / x / sigma;
    }
};
struct LoglogisticDensity {
    double mu, sigma;
    double operator()(double x) const noexcept {
        const double z = (el::log(x) - mu) / sigma;
        const double e = el::exp(z);
        return e / (1.0 + e) / (1.0 + e) / x / sigma;
    }
};
struct GompertzDensity {
    double c, lambda;
    double operator()(double x) const noexcept {
        return el::exp(c * x + el::log(lambda) + lambda / c - el::exp(c * x) * lambda / c);
    }
};
struct WeibullDensity {
    double lambda, k;
    double operator()(double x) const noexcept {
        const double lx = el::log(x);
        return k * lambda * el::exp((k - 1.0) * lx - lambda * el::exp(k * lx));
    }
};
struct RayleighDensity {
    double sigma;
    double operator()(double x) const noexcept { return x / sigma / sigma / el::exp(x * (x / sigma) / sigma / 2.0); }
};
struct ExpDensity {
    double lambda;
    double operator()(double x) const noexcept { return lambda * el::exp(-lambda * x); }
};

// freq_i = n w_i f(xs_i) and the sum of ln f(xs_i); returns crit with the
// penalty 2p(p+1)/(n - p - 1) + 2p written as the fits write it.
template <class Density>
void fit_frequencies(const Density& f, tv_long n, double* freq, const double* xs, tv_long m, bool two_parameters,
                     double* crit) noexcept {
    if (m < 2) {
        *crit = kNaN;
        return;
    }
    const double nn = static_cast<double>(n);
    double L = 0.0;
    for (tv_long i = 0; i < m; ++i) {
        double w;
        if (i == 0)
            w = xs[1] - xs[0];
        else if (i == m - 1)
            w = xs[m - 1] - xs[m - 2];
        else
            w = (xs[i + 1] - xs[i - 1]) / 2.0;
        const double fx = f(xs[i]);
        L += el::log(fx);
        freq[i] = nn * w * fx;
    }
    *crit = two_parameters ? -2.0 * L + 12.0 / (nn - 3.0) + 4.0 : -2.0 * L + 4.0 / (nn - 2.0) + 2.0;
}

// Halving search on the sign of score(lo) * score(mid); the last mid.
template <class Score>
double halve_bracket(Score score, double lo, double hi) noexcept {
    double mid;
    do {
        const double flo = score(lo);
        mid = (lo + hi) / 2.0;
        const double prod = flo * score(mid);
        if (prod == 0.0) break;
        if (prod > 0.0)
            lo = mid;
        else
            hi = mid;
    } while (hi - lo > 1e-9);
    return mid;
}

// The logarithms of the n times, in `logs`; when the storage cannot be had
// both parameters become NaN and the caller returns.
bool log_times(tv::internal::work_buffer<double>& logs, const double* t, tv_long n, double* a, double* b) noexcept {
    if (!logs.ok()) {
        *a = kNaN;
        *b = kNaN;
        return false;
    }
    for (tv_long i = 0; i < n; ++i) logs[static_cast<std::size_t>(i)] = el::log(t[i]);
    return true;
}

// Grid then Newton stage shared by the lognormal and log-logistic fits;
// Model supplies the grid log-likelihood and the per-observation u, w.
struct LognormalModel {
    static constexpr double sigma_start = 0.001;
    static constexpr double sigma_end = 6.0;
    static double loglik(const double* lt, const double* v, tv_long n, double mu, double sigma, double d) noexcept {
        double zz = 0.0, surv = 0.0;
        for (tv_long j = 0; j < n; ++j) {
            const double z = (lt[j] - mu) / sigma;
            zz += v[j] * z * z;
        }
        for (tv_long j = 0; j < n; ++j) {
            const double z = (lt[j] - mu) / sigma;
            double S = 1.0 - NormalDistribution(z);
            if (S <= 0.0) S = 1e-6;
            surv += (1.0 - v[j]) * el::log(S);
        }
        return -d * el::log(sigma) - 0.5 * zz + surv;
    }
    static void terms(double z, double v, double& u, double& w) noexcept {
        const double h = 0.3989422804014327 * el::exp(-(z * z) / 2.0) / (1.0 - NormalDistribution(z));
        u = -v * z - (1.0 - v) * h;
        w = -v + (1.0 - v) * (z * h - h * h);
    }
};
struct LoglogisticModel {
    static constexpr double sigma_start = 0.1;
    static constexpr double sigma_end = 5.0;
    static double loglik(const double* lt, const double* v, tv_long n, double mu, double sigma, double d) noexcept {
        double ev = 0.0, surv = 0.0;
        for (tv_long j = 0; j < n; ++j) {
            const double z = (lt[j] - mu) / sigma;
            ev += v[j] * (z - 2.0 * el::log(1.0 + el::exp(z)));
        }
        for (tv_long j = 0; j < n; ++j) {
            const double z = (lt[j] - mu) / sigma;
            surv += (1.0 - v[j]) * el::log(1.0 + el::exp(z));
        }
        return -d * el::log(sigma) + ev - surv;
    }
    static void terms(double z, double v, double& u, double& w) noexcept {
        const double e = el::exp(z);
        const double q = e / (1.0 + e);
        u = v * (1.0 - 2.0 * q) - (1.0 - v) * q;
        w = -(1.0 + v) * q / (1.0 + e);
    }
};

template <class Model>
void location_scale_estimate(const double* t, const double* v, tv_long n, double* mu_out, double* sigma_out) noexcept {
    n = count(n);
    tv::internal::work_buffer<double> logs(n);
    if (!log_times(logs, t, n, mu_out, sigma_out)) return;
    const double* lt = logs.data();
    const double d = event_weight(v, n);

    bool first = true;
    double best = 0.0;
    for (double sigma = Model::sigma_start; sigma <= Model::sigma_end; sigma += 0.01) {
        for (double mu = -20.0; mu <= 20.0; mu += 0.5) {
            const double L = Model::loglik(lt, v, n, mu, sigma, d);
            if (first || L > best) {
                first = false;
                best = L;
                *mu_out = mu;
                *sigma_out = sigma;
            }
        }
    }

    for (int step = 0; step < 1001; ++step) {
        const double mu = *mu_out, sigma = *sigma_out;
        double U = 0.0, ZU = 0.0, W = 0.0, ZW = 0.0, ZZW = 0.0;
        for (tv_long j = 0; j < n; ++j) {
            const double z = (lt[j] - mu) / sigma;
            double u, w;
            Model::terms(z, v[j], u, w);
            U += u;
            ZU += z * u;
            W += w;
            ZW += z * w;
            ZZW += z * z * w;
        }
        const double s2 = sigma * sigma;
        double A[4];
        A[0] = W / s2;
        A[1] = (U + ZW) / s2;
        A[2] = A[1];
        A[3] = (ZZW + 2.0 * ZU + d) / s2;
        double B[4] = {1.0, 0.0, 0.0, 1.0};  // column-major, solved in place
        Gauss(A, B, 2, 2, 1e-6);
        const double g1 = U / sigma, g2 = (ZU + d) / sigma;
        const double mu_new = mu + B[0] * g1 + B[2] * g2;
        const double sigma_new = sigma + B[1] * g1 + B[3] * g2;
        *mu_out = mu_new;
        *sigma_out = sigma_new;
        if (std::fabs((mu_new - mu) / mu_new) <= 1e-6 && std::fabs((sigma_new - sigma) / sigma_new) <= 1e-6) break;
    }
}

}  // namespace

double TV_STD GammaAdd(const double* t, const double* delta, tv_long n, double theta, double k, double d) noexcept {
    const tv::internal::fp_environment_guard fp_environment(t, delta, n, theta, k, d);
    n = count(n);
    double slt = 0.0, st = 0.0, ss = 0.0;
    for (tv_long i = 0; i < n; ++i) slt += delta[i] * el::log(t[i]);
    for (tv_long i = 0; i < n; ++i) st += delta[i] * t[i];
    for (tv_long i = 0; i < n; ++i) {
        double S = 1.0 - GammaIncomplete(k, t[i] / theta);
        if (S == 0.0) S = 1e-9;
        ss += (1.0 - delta[i]) * el::log(S);
    }
    return (k - 1.0) * slt - st / theta + ss - el::log(theta) * (d * k) - d * LogGamma(k);
}

void TV_STD GammaEstimate(const double* t, const double* delta, tv_long n, double* scale, double* shape) noexcept {
    const tv::internal::fp_environment_guard fp_environment(t, delta, n, scale, shape);
    *scale = kNaN;
    *shape = kNaN;
    if (n < 1) return;
    const double d = event_weight(delta, n);
    double best = -1e6;
    const double maxt = MaximumOf(t, n);
    double s_start = 1.0, s_end = maxt, s_step = maxt / 10.0;
    double k_start = 1e-4, k_end = 10.0, k_step = 1.0;
    bool recorded = false;
    for (int pass = 0; pass < 4; ++pass) {
        for (double sc = s_start; sc < s_end; sc += s_step) {
            for (double sh = k_start; sh < k_end; sh += k_step) {
                if (!(sc > 0.0) || !(sh > 0.0)) continue;
                const double L = GammaAdd(t, delta, n, sc, sh, d);
                if (L > best) {
                    best = L;
                    *scale = sc;
                    *shape = sh;
                    recorded = true;
                }
            }
        }
        if (!recorded) return;
        s_start = *scale - s_step;
        s_end = *scale + s_step;
        s_step /= 10.0;
        k_start = *shape - k_step;
        k_end = *shape + k_step;
        k_step /= 10.0;
    }
}

void TV_STD GammaFitting(const double* t, const double* delta, tv_long n, double* freq, const double* xs, tv_long m,
                         double* scale, double* shape, double* crit) noexcept {
    const tv::internal::fp_environment_guard fp_environment(t, delta, n, freq, xs, m, scale, shape, crit);
    GammaEstimate(t, delta, n, scale, shape);
    fit_frequencies(GammaDensity{*scale, *shape}, n, freq, xs, m, true, crit);
}

void TV_STD LognormalEstimate(const double* t, const double* delta, tv_long n, double* mu, double* sigma) noexcept {
    const tv::internal::fp_environment_guard fp_environment(t, delta, n, mu, sigma);
    location_scale_estimate<LognormalModel>(t, delta, n, mu, sigma);
}

void TV_STD LoglogisticEstimate(double* t, double* delta, tv_long n, double* mu, double* sigma) noexcept {
    const tv::internal::fp_environment_guard fp_environment(t, delta, n, mu, sigma);
    location_scale_estimate<LoglogisticModel>(t, delta, n, mu, sigma);
}

void TV_STD LognormalFitting(const double* t, const double* delta, tv_long n, double* freq, const double* xs,
                             tv_long m, double* mu, double* sigma, double* crit) noexcept {
    const tv::internal::fp_environment_guard fp_environment(t, delta, n, freq, xs, m, mu, sigma, crit);
    location_scale_estimate<LognormalModel>(t, delta, n, mu, sigma);
    fit_frequencies(LognormalDensity{*mu, *sigma}, n, freq, xs, m, true, crit);
}

void TV_STD LoglogisticFitting(const double* t, const double* delta, tv_long n, double* freq, const double* xs,
                               tv_long m, double* mu, double* sigma, double* crit) noexcept {
    const tv::internal::fp_environment_guard fp_environment(t, delta, n, freq, xs, m, mu, sigma, crit);
    location_scale_estimate<LoglogisticModel>(t, delta, n, mu, sigma);
    fit_frequencies(LoglogisticDensity{*mu, *sigma}, n, freq, xs, m, true, crit);
}

double TV_STD GompertzAdd(const double* t, tv_long n, double c, double d, double s) noexcept {
    const tv::internal::fp_environment_guard fp_environment(t, n, c, d, s);
    n = count(n);
    double S = 0.0;
    for (tv_long i = 0; i < n; ++i) S += el::exp(c * t[i]);
    const double nn = static_cast<double>(n);
    return c * s - ((1.0 - c * c) * S + nn) * d / (S - nn);
}

void TV_STD GompertzEstimate(const double* t, const double* delta, tv_long n, double* c, double* lambda) noexcept {
    const tv::internal::fp_environment_guard fp_environment(t, delta, n, c, lambda);
    n = count(n);
    const double d = event_weight(delta, n);
    double s = 0.0;
    for (tv_long i = 0; i < n; ++i) s += delta[i] * t[i];
    const double cc = halve_bracket([&](double x) { return GompertzAdd(t, n, x, d, s); }, -1.0, 0.0);
    double S = 0.0;
    for (tv_long i = 0; i < n; ++i) S += el::exp(cc * t[i]);
    *c = cc;
    *lambda = cc * d / (S - static_cast<double>(n));
}

double TV_STD WeibullAdd(const double* lt, tv_long n, double k, double d, double s) noexcept {
    const tv::internal::fp_environment_guard fp_environment(lt, n, k, d, s);
    n = count(n);
    double num = 0.0, den = 0.0;
    for (tv_long i = 0; i < n; ++i) {
        const double e = el::exp(k * lt[i]);
        num += lt[i] * e;
        den += e;
    }
    return d / k + s - d * num / den;
}

void TV_STD WeibullEstimate(const double* t, const double* delta, tv_long n, double* lambda, double* k) noexcept {
    const tv::internal::fp_environment_guard fp_environment(t, delta, n, lambda, k);
    n = count(n);
    tv::internal::work_buffer<double> logs(n);
    if (!log_times(logs, t, n, lambda, k)) return;
    const double* lt = logs.data();
    const double d = event_weight(delta, n);
    double s = 0.0;
    for (tv_long i = 0; i < n; ++i) s += delta[i] * lt[i];
    const double kk = halve_bracket([&](double x) { return WeibullAdd(lt, n, x, d, s); }, 1e-6, 30.0);
    double S = 0.0;
    for (tv_long i = 0; i < n; ++i) S += el::exp(kk * lt[i]);
    *k = kk;
    *lambda = d / S;
}

void TV_STD RayleighEstimate(const double* t, const double* delta, tv_long n, double* sigma) noexcept {
    const tv::internal::fp_environment_guard fp_environment(t, delta, n, sigma);
    n = count(n);
    const double d = event_weight(delta, n);
    double s = 0.0;
    for (tv_long i = 0; i < n; ++i) s += t[i] * t[i];
    *sigma = std::sqrt(s / 2.0 / d);
}

void TV_STD ExponentialEstimate(const double* t, const double* delta, tv_long n, double* lambda) noexcept {
    const tv::internal::fp_environment_guard fp_environment(t, delta, n, lambda);
    n = count(n);
    const double d = event_weight(delta, n);
    double s = 0.0;
    for (tv_long i = 0; i < n; ++i) s += t[i];
    *lambda = d / s;
}

void TV_STD GompertzFitting(const double* t, const double* delta, tv_long n, double* freq, const double* xs, tv_long m,
                            double* c, double* lambda, double* crit) noexcept {
    const tv::internal::fp_environment_guard fp_environment(t, delta, n, freq, xs, m, c, lambda, crit);
    GompertzEstimate(t, delta, n, c, lambda);
    fit_frequencies(GompertzDensity{*c, *lambda}, n, freq, xs, m, true, crit);
}

void TV_STD WeibullFitting(const double* t, const double* delta, tv_long n, double* freq, const double* xs, tv_long m,
                           double* lambda, double* k, double* crit) noexcept {
    const tv::internal::fp_environment_guard fp_environment(t, delta, n, freq, xs, m, lambda, k, crit);
    WeibullEstimate(t, delta, n, lambda, k);
    fit_frequencies(WeibullDensity{*lambda, *k}, n, freq, xs, m, true, crit);
}

void TV_STD RayleighFitting(const double* t, const double* delta, tv_long n, double* freq, const double* xs, tv_long m,
                            double* sigma, double* crit) noexcept {
    const tv::internal::fp_environment_guard fp_environment(t, delta, n, freq, xs, m, sigma, crit);
    RayleighEstimate(t, delta, n, sigma);
    fit_frequencies(RayleighDensity{*sigma}, n, freq, xs, m, false, crit);
}

void TV_STD ExpFitting(const double* t, const double* delta, tv_long n, double* freq, const double* xs, tv_long m,
                       double* lambda, double* crit) noexcept {
    const tv::internal::fp_environment_guard fp_environment(t, delta, n, freq, xs, m, lambda, crit);
    ExponentialEstimate(t, delta, n, lambda);
    fit_frequencies(ExpDensity{*lambda}, n, freq, xs, m, false, crit);
}

// Pearson's statistic over the cells with a non-zero expected count.
double ChiSquareTest(double* obs, double* expected, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(obs, expected, n);
    double chi = 0.0;
    for (tv_long i = 0; i < count(n); ++i)
        if (expected[i] != 0.0) chi += (obs[i] - expected[i]) * (obs[i] / expected[i] - 1.0);
    return chi;
}
