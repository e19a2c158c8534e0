// The searches behind InverseNormalDistribution, InverseTDistribution,
// InverseChiSquareDistribution and InverseFDistribution: the shared bisection
// over their fixed brackets, replayed by bisection_search_certified with a
// guess of the root and the margins within which each computed distribution
// function is monotone (see bisection.hpp for how they are used).  Each search
// takes the distribution function as a callable so that the tests can run it
// against the written steps on the same function.
//
// The margins.  Each function is its incomplete gamma or beta formula
// (special_functions.cpp); between two nearby arguments its value can move
// against the direction of the distribution only through
//   - the rounding of its last few operations: a few units of 2^-53 where the
//     result is 1 - x or 0.5 ± x (covered by 2^-50);
//   - a change in the number of series or fraction terms: each stops at an
//     absolute 1e-12 on the sum or fraction that multiplies the tail; the
//     gamma fraction's value is at least about
//     1/(y + 1) at argument y, the beta fraction's at least 1; the gamma
//     series also neglects about 7e-14·a absolute; covered by a relative
//     2^-36·(y + 2) for the gamma fraction, 2^-34 (6e-11) for the beta
//     fraction and 2^-40·(a + 2) absolute for the series;
//   - the switch between the series and the fraction (gamma) or between a
//     tail and its complement (beta): there the error of ln Gamma, at most
//     2.2e-10 for arguments below 1000, enters the two sides with opposite
//     signs; a jump of 2^-26 (1.5e-8) is allowed at each switch, 2^-4 where
//     the beta prefactor is Stirling's form (relative error below 1/120 for
//     the shapes that reach it).
// Shapes above 500 (degrees of freedom above 1000) and below 1/4 keep the
// plain search: there ln Gamma's error is no longer bounded as above.
#ifndef TAVREL_DISTRIBUTION_INVERSES_HPP
#define TAVREL_DISTRIBUTION_INVERSES_HPP

#include "tavrel.h"

#include "foundations/bisection.hpp"
#include "foundations/elementary.hpp"

#include <cmath>

namespace tv::internal {

namespace inverse_detail {

constexpr double kNaNGuess = std::numeric_limits<double>::quiet_NaN();
constexpr double kRounding = 0x1p-50;  // the last operations' rounding
constexpr double kSwitchJump = 0x1p-26;

inline bool usable_df(double df) noexcept { return df >= 0.5 && df <= 1000.0; }

// A rational approximation of the standard normal quantile (relative error
// about 1e-9 on (0, 1)); only a starting guess.
inline double normal_quantile_guess(double p) noexcept {
    if (!(p > 0 && p < 1)) return kNaNGuess;
    constexpr double a[] = {-3.969683028665376e+01, 2.209460984245205e+02, -2.759285104469687e+02,
                            1.383577518672690e+02,  -3.066479806614716e+01, 2.506628277459239e+00};
    constexpr double b[] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                            6.680131188771972e+01,  -1.328068155288572e+01};
    constexpr double c[] = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                            -2.549732539343734e+00, 4.374664141464968e+00,  2.938163982698783e+00};
    constexpr double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                            3.754408661907416e+00};
    const auto tail = [&](double q) {
        return (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
               ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
    };
    if (p < 0.02425) return tail(std::sqrt(-2 * tv::internal::log(p)));
    if (p > 1 - 0.02425) return -tail(std::sqrt(-2 * tv::internal::log(1 - p)));
    const double q = p - 0.5, r = q * q;
    return (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
           (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
}

// Student's t quantile: exact for 1 and 2 degrees of freedom, else the
// Cornish-Fisher expansion about the normal quantile.
inline double t_quantile_guess(double df, double p) noexcept {
    if (!(p > 0 && p < 1)) return kNaNGuess;
    if (df == 1) {
        const double angle = 3.141592653589793 * (p - 0.5);
        return tv::internal::sin(angle) / tv::internal::cos(angle);
    }
    if (df == 2) return (2 * p - 1) / std::sqrt(2 * p * (1 - p));
    const double z = normal_quantile_guess(p);
    const double z2 = z * z;
    const double g1 = (z2 + 1) * z / 4;
    const double g2 = ((5 * z2 + 16) * z2 + 3) * z / 96;
    const double g3 = (((3 * z2 + 19) * z2 + 17) * z2 - 15) * z / 384;
    const double g4 = ((((79 * z2 + 776) * z2 + 1482) * z2 - 1920) * z2 - 945) * z / 92160;
    return z + (g1 + (g2 + (g3 + g4 / df) / df) / df) / df;
}

// Wilson and Hilferty's cube-root approximation to the upper-tail chi-square quantile.
inline double chi_square_quantile_guess(double df, double upper) noexcept {
    const double z = -normal_quantile_guess(upper);
    const double v = 2 / (9 * df);
    const double base = 1 - v + z * std::sqrt(v);
    return base > 0 ? df * base * base * base : kNaNGuess;
}

// Paulson's cube-root approximation to the upper-tail F quantile.
inline double f_quantile_guess(double df1, double df2, double upper) noexcept {
    const double z = -normal_quantile_guess(upper);
    const double a1 = 2 / (9 * df1), a2 = 2 / (9 * df2);
    const double A = 1 - a1, B = 1 - a2;
    const double disc = a1 * B * B + a2 * A * A - z * z * a1 * a2;
    const double den = B * B - z * z * a2;
    if (!(disc >= 0 && den > 0)) return kNaNGuess;
    const double y = (A * B + z * std::sqrt(disc)) / den;
    return y > 0 ? y * y * y : kNaNGuess;
}

// The gamma fraction's value is at least about 1/(y + 1) at argument y, so
// its stopping rule moves the tail q by at most a relative 1e-12·(y + 1).
inline double gamma_fraction_margin(double y, double q) noexcept {
    return 0x1p-36 * (y + 2) * q + kRounding;
}

// Where the beta function's prefactor switches to Stirling's form.
inline double beta_switch_jump(double a, double b) noexcept {
    return std::fabs(Beta(a, b)) > 1e-36 ? kSwitchJump : 0x1p-4;
}

// The guess above is within a relative 1.15e-9 of the true quantile q, and
// the computed Phi within kPhiError of the true one on the bracket (ln
// Gamma(1/2) is off by 1.9e-11, the series and fraction stop at 1e-12, the
// rest is rounding: about 2e-11 in all).  With t chosen so that Phi changes
// by at least 4·kPhiError over any t next to q, every z below the guess minus
// (its error + t) has Phi(z) <= p - 4·kPhiError, so the computed
// p - Phi(z) >= 3·kPhiError > 0; above the mirror image.  One stretch is
// excepted: below z²/2 = 1e-12 the incomplete gamma function is 0 by its own
// rule, so Phi is exactly 1/2 for |z| below 1.42e-6, up to 5.7e-7 from the true
// value; targets within 2^-19 of 1/2 get no band, and for the others every z
// of that stretch lies on the side the band gives it (Phi = 1/2 is then at
// least 2^-19 from p).  The band is set only where it is narrower than the
// tolerance: far in the tails the probes do better.
constexpr double kPhiError = 0x1p-30;

inline void normal_quantile_band(bisection_model& model, double p, double tol) noexcept {
    const double r = model.prediction;
    if (!(std::fabs(r) < 8) || !(std::fabs(p - 0.5) >= 0x1p-19)) return;
    const double guess_error = 0x1p-27 * std::fabs(r);  // 6.5 times the stated 1.15e-9
    const double reach = 0x1p-10;                       // guess_error + t stays below this
    const double z = std::fabs(r) + reach;
    const double phi_low = 0.3989422804014327 * tv::internal::exp(-0.5 * z * z) * (1 - 0x1p-20);
    const double t = 4 * kPhiError / phi_low;
    const double half_width = guess_error + t + std::fabs(r) * 0x1p-50;
    if (!(guess_error + t <= reach) || !(half_width <= tol / 2)) return;
    model.band_lo = r - half_width;
    model.band_hi = r + half_width;
    model.band_bound = 2 * kPhiError;
}

}  // namespace inverse_detail

// Phi = 0.5 ± 0.5·P(1/2, z²/2): the series for |z| <= sqrt(3), the fraction beyond.
template <class F>
bisection_outcome normal_inverse_search(F&& cdf, double p) noexcept {
    using namespace inverse_detail;
    bisection_model model;
    model.rising = true;
    model.prediction = normal_quantile_guess(p);
    model.breaks[0] = -1.7320508075688772;
    model.breaks[1] = 1.7320508075688772;
    model.jump = 0x1p-28;  // ln Gamma(1/2) is within 1e-10 of its value
    normal_quantile_band(model, p, 1e-6);
    const auto margin = [](double z, double Fz) {
        if (std::fabs(z) <= 1.7320508075688772) return 0x1p-40 + kRounding;
        return gamma_fraction_margin(0.5 * z * z, Fz < 0.5 ? Fz : 1 - Fz);
    };
    return bisection_search_certified(cdf, p, -9.0, 9.0, 1e-6, model, margin);
}

// t >= 0 on the bracket: 1 - I_c(df/2, 1/2)/2 with c = df/(t² + df), the
// complement side of the beta function for t below its switch.
template <class F>
bisection_outcome t_inverse_search(F&& cdf, double df, double p) noexcept {
    using namespace inverse_detail;
    if (!usable_df(df)) return bisection_search(cdf, p, 0.0, 10000.0, 1e-6);
    const double a = 0.5 * df;
    const double s = (1.0 + a) / (1.0 + (a + 0.5));
    const double t_switch = std::sqrt(df / s - df);
    bisection_model model;
    model.rising = true;
    model.prediction = t_quantile_guess(df, p);
    model.breaks[0] = t_switch;
    model.jump = beta_switch_jump(a, 0.5);
    const auto margin = [t_switch](double t, double Ft) {
        if (t < t_switch) return 0x1p-34 * (2 * Ft - 1) + kRounding;
        return 0x1p-33 * (1 - Ft) + kRounding;
    };
    return bisection_search_certified(cdf, p, 0.0, 10000.0, 1e-6, model, margin);
}

// The upper tail 1 - P(df/2, x/2): the series for x <= df + 2, the fraction beyond.
template <class F>
bisection_outcome chi_square_inverse_search(F&& cdf, double df, double p) noexcept {
    using namespace inverse_detail;
    if (!usable_df(df)) return bisection_search(cdf, p, 0.0, 100000.0, 1e-6);
    const double a = 0.5 * df;
    const double x_switch = 2 * (a + 1.0);
    bisection_model model;
    model.rising = false;
    model.prediction = chi_square_quantile_guess(df, p);
    model.breaks[0] = x_switch;
    model.jump = kSwitchJump;
    const auto margin = [a, x_switch](double x, double Fx) {
        if (x <= x_switch) return 0x1p-40 * (a + 2) + kRounding;
        return gamma_fraction_margin(0.5 * x, Fx);
    };
    return bisection_search_certified(cdf, p, 0.0, 100000.0, 1e-6, model, margin);
}

// The upper tail I_w(df2/2, df1/2) with w = df2/(df1·f + df2): the tail itself
// above the switch in f, its complement below.
template <class F>
bisection_outcome f_inverse_search(F&& cdf, double df1, double df2, double p) noexcept {
    using namespace inverse_detail;
    if (!usable_df(df1) || !usable_df(df2)) return bisection_search(cdf, p, 0.0, 10000.0, 1e-12);
    const double a = 0.5 * df2, b = df1 * 0.5;
    const double s = (1.0 + a) / (1.0 + (a + b));
    const double f_switch = (df2 / s - df2) / df1;
    bisection_model model;
    model.rising = false;
    model.prediction = f_quantile_guess(df1, df2, p);
    model.breaks[0] = f_switch;
    model.jump = beta_switch_jump(a, b);
    const auto margin = [f_switch](double f, double Ff) {
        if (f > f_switch) return 0x1p-34 * Ff + 0x1p-1000;
        return 0x1p-34 * (1 - Ff) + kRounding;
    };
    return bisection_search_certified(cdf, p, 0.0, 10000.0, 1e-12, model, margin);
}

}  // namespace tv::internal

#endif
