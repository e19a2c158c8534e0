// The quotient (b^lambda - 1)/lambda of the power transformations (Box-Cox,
// its multivariate form, Yeo-Johnson, John-Draper) and (e^(lambda x) - 1)/lambda
// of Manly's, evaluated without the cancellation of the written form.
//
// Written as (w - 1)/lambda with w = b^lambda rounded, the quotient inherits
// the rounding error of w magnified by w/|w - 1|: at lambda = +-1e-8, where
// the searches take their first step, about eight digits are lost.  Where
// 0.75 < w < 1.25 (the magnification is at least 3 there) the quotient is
// taken instead as L (w - 1)/ln w with L = ln b, the exact value L (e^v - 1)/v
// at v = ln w: the rounding of w only moves v by an ulp, and (e^v - 1)/v is
// smooth, so the result is within about 3 ulps of the true quotient.  w - 1 is
// exact in that band.  Outside it, and wherever b is not positive, b is 1 or
// w is not a number, the written form is kept bit for bit, so a result changes
// only where the written form had lost digits.  When w rounds to exactly 1
// (|lambda L| below 2^-53) the quotient is L itself.
#ifndef TAVREL_POWER_QUOTIENT_HPP
#define TAVREL_POWER_QUOTIENT_HPP

#include "foundations/elementary.hpp"

namespace tv::internal {

// Whether w = e^v is close enough to 1 for (w - 1) to lose digits.
inline bool power_near_one(double w) noexcept { return w > 0.75 && w < 1.25; }

// L (e^v - 1)/v at v = ln w, for w near 1 and L = v/lambda.
inline double quotient_from_log(double w, double L) noexcept {
    if (w == 1) return L;
    return L * ((w - 1) / log(w));
}

// (b^lambda - 1)/lambda with the power by pow(b, lambda); lambda != 0.
inline double power_quotient(double b, double lambda) noexcept {
    const double w = pow(b, lambda);
    if (power_near_one(w) && b > 0 && b != 1) return quotient_from_log(w, log(b));
    return (w - 1) / lambda;
}

// (e^(lambda x) - 1)/lambda with the exponential by exp(lambda x); lambda != 0.
inline double exp_quotient(double x, double lambda) noexcept {
    const double w = exp(lambda * x);
    if (power_near_one(w) && x != 0) return quotient_from_log(w, x);
    return (w - 1) / lambda;
}

}  // namespace tv::internal

#endif
