// Continuous distributions, limiting laws and their inverses.
//
// The standard normal, chi-square and three-parameter gamma distributions are
// the regularised incomplete gamma function Gamma(double, double) at half the
// squared argument, half the statistic, or the standardised argument; Student's
// t and F are the incomplete beta function BDistribution at df/(t² + df) and
// df2/(df1·f + df2); the lognormal and Johnson SU laws map their argument onto
// the normal.  Each distribution is computed by its one formula in the order
// written beside it, so the builds differ only where their exp and log do (a
// few ulps between glibc and the mingw-w64 runtime).  Inverses are the shared
// bisection search (bisection.hpp) over fixed brackets, the four central ones
// evaluating their function only where a step's side is not already certain
// (distribution_inverses.hpp), with the same results; the noncentral
// chi-square is Pearson's three-moment approximation and its distribution
// function the bisection of that approximate inverse over p.  The limiting laws
// of Kolmogorov's, Kuiper's and the Cramér-von Mises statistic are their
// truncated series.
//
// Accuracy: the direct functions inherit the accuracy of ln Gamma (about 1e-10
// relative) through the incomplete gamma and beta functions; an inverse is the
// last midpoint of its bisection, within its tolerance (1e-6, or 1e-12 for F)
// of the root of the computed distribution function.  The tails are those
// named beside each routine and no other.
//
// Degenerate arguments (the statistics of degenerate data reach these
// routines):
//   - a NaN argument gives NaN (in an inverse, a NaN df or noncentrality gives
//     NaN before the search; a NaN target ends at the lower end of the
//     bracket, as the bisection gives); an infinite one gives the limit where it is
//     clear: Phi(±inf) = 1 or 0, chi-square and gamma at +inf 1 (lower) / 0
//     (upper); this is also what the incomplete gamma function returns there;
//   - a shape or df of 0 is the limit as it tends to 0+: the gamma distribution
//     function is 0 for a standardised argument below 1e-12 (the series' own
//     cut) and 1 above, so ChiSquareDistribution(0, x) is 1 for x < 2e-12 and
//     0 above;
//   - LogNormalDistribution is 0 for every x <= 0, below the support, and for
//     sigma = 0 the point mass at exp(mu): 0 below it and 1 from it on;
//   - SuJohnsonDistribution takes the inverse hyperbolic sine by its limit where
//     Arsh((x − xi)/lambda) is not finite (an infinite quotient, lambda = 0, or
//     a quotient below about -1e8 where ln(sqrt(1 + u²) + u) loses everything);
//   - LambdaDistribution and KuiperDistribution drop terms whose exponential is
//     exactly 0 (the product with an infinite factor would be NaN), so both give
//     1 at +inf; LambdaDistribution returns 0 where its 31 terms sum to a
//     negative value (x below about 0.217, where K(x) < 1e-10);
//   - every probability returned is kept in [0, 1] (unit_interval.hpp): the
//     truncated Kuiper series above 1 below x = 0.084, the t and F functions
//     where the incomplete beta leaves the interval (df around 1e13 and up,
//     or shapes below 1e-250), each clamped where it is returned, so the
//     inverses search the same values as before;
//   - A1 returns 1 from x = 7 on, where its 20 terms stop covering the series
//     and a1 is 1 to within 1e-15.
//
// Accuracy against R (largest error seen on grids with tails): 1e-11 for the
// normal, t, lognormal and Johnson SU functions, 1e-10 for chi-square, F and
// gamma; 7e-7 for the inverses with tolerance 1e-6 and 3e-8 for F; Kolmogorov's
// law to its truncation (2e-14 from x = 0.25), Kuiper's 3e-4 at x = 0.15 and
// 1e-10 from 0.3; A1 about 3e-3, the limit of its 50-term Bessel sums.
// Pearson's approximation is within 0.02 in probability.
#include "tavrel.h"

#include "foundations/bisection.hpp"
#include "foundations/distribution_inverses.hpp"
#include "foundations/elementary.hpp"
#include "foundations/fp_environment.hpp"
#include "foundations/special_functions.hpp"
#include "foundations/unit_interval.hpp"

#include <cmath>
#include <limits>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using tv::internal::bisection_inverse;
using tv::internal::unit_interval;

// TDistribution and FDistribution before they are kept in [0, 1], from the
// unclamped incomplete beta; the inverses search these values.
double t_distribution(double df, double t) noexcept {
    const double c = df / (t * t + df);
    const double half = tv::internal::incomplete_beta(0.5 * df, 0.5, c) / 2;
    if (t >= 0) return 1 - half;
    return half;
}

double f_distribution(double df1, double df2, double f) noexcept {
    return tv::internal::incomplete_beta(0.5 * df2, df1 * 0.5, df2 / (df1 * f + df2));
}

}  // namespace

// Phi(x) = 0.5 ± 0.5·P(0.5, x²/2).  The sign test sends NaN to the lower branch.
double TV_STD NormalDistribution(double x) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x);
    const double g = Gamma(0.5, (0.5 * x) * x);
    if (x >= 0) return 0.5 + 0.5 * g;
    return 0.5 - 0.5 * g;
}

double TV_STD NormalIntegral(double x) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x);
    const double h = NormalDistribution(x) - 0.5;
    return h + h;
}

double TV_STD InverseNormalDistribution(double p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(p);
    return tv::internal::normal_inverse_search([](double z) { return NormalDistribution(z); }, p).root;
}

// P(T <= t) = 1 − I_c(df/2, 1/2)/2 for t >= 0 with c = df/(t² + df), else the half itself.
double TV_STD TDistribution(double df, double t) noexcept {
    const tv::internal::fp_environment_guard fp_environment(df, t);
    return unit_interval(t_distribution(df, t));
}

double TV_STD InverseTDistribution(double df, double p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(df, p);
    if (std::isnan(df)) return kNaN;
    return tv::internal::t_inverse_search([df](double t) { return t_distribution(df, t); }, df, p).root;
}

// Upper tail: 1 − P(df/2, x/2).
double TV_STD ChiSquareDistribution(double df, double x) noexcept {
    const tv::internal::fp_environment_guard fp_environment(df, x);
    return 1 - Gamma(0.5 * df, x * 0.5);
}

double TV_STD InverseChiSquareDistribution(double df, double p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(df, p);
    if (std::isnan(df)) return kNaN;
    return tv::internal::chi_square_inverse_search([df](double x) { return ChiSquareDistribution(df, x); }, df, p)
        .root;
}

// Upper tail: I_w(df2/2, df1/2) with w = df2/(df1·f + df2).
double TV_STD FDistribution(double df1, double df2, double f) noexcept {
    const tv::internal::fp_environment_guard fp_environment(df1, df2, f);
    return unit_interval(f_distribution(df1, df2, f));
}

// The tolerance 1e-12 is finer than the spacing of doubles above 2^13: there
// the search ends when the bracket stops moving (see bisection.hpp).
double TV_STD InverseFDistribution(double df1, double df2, double p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(df1, df2, p);
    if (std::isnan(df1) || std::isnan(df2)) return kNaN;
    return tv::internal::f_inverse_search([df1, df2](double f) { return f_distribution(df1, df2, f); }, df1, df2, p)
        .root;
}

// Pearson's approximation: B/A times a central chi-square with A³/B² degrees
// of freedom, shifted by −lambda²/B, where A = df + 2·lambda and B = A + lambda.
double TV_STD InverseChiSquareDistributionNC(double df, double lambda, double p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(df, lambda, p);
    const double A = (lambda + lambda) + df;
    const double B = A + lambda;
    const double r = A / B;
    const double q = InverseChiSquareDistribution(A * r * r, p);
    return (q * B) / A - (lambda * lambda) / B;
}

// The upper-tail level p in [0, 1] whose approximate quantile is x.
double TV_STD ChiSquareDistributionNC(double df, double lambda, double x) noexcept {
    const tv::internal::fp_environment_guard fp_environment(df, lambda, x);
    if (std::isnan(df) || std::isnan(lambda)) return kNaN;
    return bisection_inverse([df, lambda](double p) { return InverseChiSquareDistributionNC(df, lambda, p); }, x,
                             0.0, 1.0, 1e-6);
}

double TV_STD GammaDistribution(double x, double shape, double scale, double loc) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, shape, scale, loc);
    return Gamma(shape, (x - loc) / scale);
}

double TV_STD LogNormalDistribution(double x, double mu, double sigma) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, mu, sigma);
    // x < 0 is below the support like x = 0, whose logarithm is -inf.
    const double lx = x < 0 ? -kInf : tv::internal::log(x);
    // sigma = 0 at x = exp(mu) gives 0/0: the point mass there has P(X <= x) = 1.
    if (sigma == 0 && lx - mu == 0) return 1.0;
    return NormalDistribution((lx - mu) / sigma);
}

// Upper tail 1 − Phi(delta·asinh((x − xi)/lambda) + gamma).
double TV_STD SuJohnsonDistribution(double x, double gamma, double delta, double xi, double lambda) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, gamma, delta, xi, lambda);
    const double u = (x - xi) / lambda;
    double s = Arsh(u);
    if (!std::isfinite(s) && !std::isnan(u)) {
        // Arsh overflows (|u| > 1.3e154) or cancels to log(0) (u < -9.5e7):
        // asinh of a large |u| by the forms that keep its precision, with the
        // library's own logarithm so that every build gives the same bits.
        const double a = std::fabs(u);
        const double w = a > 0x1p28 ? tv::internal::log(a) + 0.6931471805599453
                                    : tv::internal::log(2 * a + 1 / (std::sqrt(a * a + 1) + a));
        s = u < 0 ? -w : w;
    }
    return 1 - NormalDistribution(s * delta + gamma);
}

// K(x) = sum over i = -15..15 of (-1)^i exp(-2 i² x²).  Below about 0.217 the
// 31 terms no longer cancel to the true value (under 1e-10 there) and their sum
// turns negative, down to -1 as x -> 0; a negative sum is returned as 0.
double TV_STD LambdaDistribution(double x) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x);
    if (x <= 0) return 0.0;
    double sum = 0.0;
    for (tv_long i = -15; i <= 15; ++i) {
        // The i = 0 term is exp(0·x·x) = 1; written out so that x = +inf, where
        // 0·x is NaN, still gives 1.
        const double e = i == 0 ? 1.0 : tv::internal::exp(static_cast<double>((i * -2) * i) * x * x);
        if (Parity(i) == 1)
            sum = sum + e;
        else
            sum = sum - e;
    }
    return sum < 0 ? 0.0 : sum;
}

// 1 − sum over i = 1..15 of (4 i² x² − 1) exp(−2 i² x²), unnormalised below 0.15.
double tv::internal::kuiper_series(double x) noexcept {
    if (x <= 0) return 0.0;
    double S = 0.0;
    for (tv_long i = 1; i <= 15; ++i) {
        const double a = (static_cast<double>((i + i) * i) * x) * x;
        const double e = tv::internal::exp(-a);
        // A term whose exponential is 0 adds +0; skipping it keeps an infinite
        // a (x above about 1e154) from making the sum NaN.
        if (e == 0) continue;
        S = S + ((a + a) - 1) * e;
    }
    return 1 - S;
}

// Below x = 0.084 the 15 terms sum to a negative S (1 - S = 15 at 0.01):
// kept in [0, 1], so 1 there.
double TV_STD KuiperDistribution(double x) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x);
    return unit_interval(tv::internal::kuiper_series(x));
}

// a1(x) by the series of Anderson and Darling, 20 terms:
//   sum over j of (I_{-1/4}(z) − I_{1/4}(z)) · w_j·sqrt(u)·exp(−u²/(16x)) / sqrt(2x),
// u = 1 + 4j, z = u²/(16x), w_j = Gamma(j + 1/2)/(Gamma(1/2)·j!).
// The 50-term Bessel series limit the accuracy to about 2e-3.  From x = 7 on,
// where a1 is 1 to within 1e-15, the series returns 1 + 6e-11 and then falls
// away as the 20 terms stop covering the sum (0.93 at x = 1000, NaN at +inf);
// there the result is 1.
double TV_STD A1(double x) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x);
    if (x < 0.01) return 0.0;
    if (x >= 7) return 1.0;
    const double L0 = LogGamma(0.5);
    double sum = 0.0;
    for (int j = 0; j < 20; ++j) {
        const double dj = static_cast<double>(j);
        const double u = 1 + 4 * dj;
        const double z = (u * u) / 16 / x;
        const double w = tv::internal::exp((LogGamma(0.5 + dj) - L0) - LogGamma(1 + dj));
        const double t = (w * std::sqrt(u)) * tv::internal::exp((u * -u) / 16 / x);
        sum = sum + (Bessel(-0.25, z) - Bessel(0.25, z)) * t;
    }
    return sum / std::sqrt(x + x);
}
