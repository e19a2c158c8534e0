// One-parameter transformations towards normality: Box-Cox, inverse
// hyperbolic sine, Zellner-Revankar, Yeo-Johnson, John-Draper (modulus) and
// Manly (exponential).  Each comes as three routines: X(x, n) finds lambda,
// XML(x, n, lambda) is the profile log-likelihood and XTransform(x, lambda)
// transforms one value.
//
// Every profile log-likelihood has the one form
//     J - ln(s^2)/2 * n,  s^2 = (sum y^2 - (sum y)^2/n)/(n - 1),
// with y_i the transformed values and J the sum of the log-Jacobian terms;
// the triples differ only in their transform and Jacobian term (the
// profile_log_likelihood template below).  Every search is the one halving
// rule (halving_search): compare XML at mid -+ 1e-8, keep the half that
// rises, stop when the bracket is at most 1e-6 wide.  The searches report no
// failure: data outside a transform's domain (non-positive values for
// Box-Cox and Zellner-Revankar) or n = 1 give NaN or equal values on both
// sides, which move the bracket up, so the search ends at its upper end.
//
// The power quotients (x^lambda - 1)/lambda of Box-Cox, Yeo-Johnson and
// John-Draper and (e^(lambda x) - 1)/lambda of Manly are evaluated without the
// cancellation of the written form where the power is within a quarter of 1
// (power_quotient.hpp): written as they stand, they lose about eight digits
// at the lambdas +-1e-8 of the first halving, which then goes by rounding
// (Yeo-Johnson and John-Draper could end near 0 with the maximum near 2).
// Likewise the inverse sinh Arsh(lambda x) = ln(sqrt(1 + z^2) + z) loses
// digits for small z = lambda x and cancels for negative z: the transform
// takes asinh as ln(1 + t) in the form that keeps them (accurate_asinh),
// where Arsh's logarithm has an argument below 1.25 and for negative z.
// Everywhere else, and at lambda == 0, the results are the written form's.
//
// Our guards are only those of the algorithm: BoxCoxML returns 0 when s^2 is
// not greater than 0 (NaN included); the others take ln of whatever s^2 is,
// so equal data give +inf.  n <= 0 is not checked: no element is read, and
// the sums give NaN (or BoxCoxML's 0).  Powers, logarithms and exponentials
// are the library's own, so all builds agree to the last bit.
#include "tavrel.h"

#include "foundations/elementary.hpp"
#include "foundations/fp_environment.hpp"
#include "models/power_quotient.hpp"

#include <cmath>

namespace {

namespace el = tv::internal;

using LogLikelihood = double(const double* x, tv_long n, double lambda);

// The bracket [lo, hi] is halved towards the side where XML rises; equal
// values, or a NaN on either side, move it up.  The first halving happens
// before the width is tested.
double halving_search(LogLikelihood* ml, const double* x, tv_long n, double lo, double hi) {
    do {
        const double mid = (lo + hi) / 2;
        const double left = ml(x, n, mid - 1e-8);
        const double right = ml(x, n, mid + 1e-8);
        if (left > right) hi = mid;
        else lo = mid;
    } while (hi - lo > 1e-6);
    return (lo + hi) / 2;
}

// The shared profile log-likelihood.  T supplies transform(x, lambda),
// jacobian_term(x, lambda) and jacobian(sum of terms, lambda), the last
// turning the summed terms into J (Box-Cox sums ln x_i and multiplies by
// lambda - 1 once; inverse sinh negates and halves the summed logarithms).
// The variance is returned through s2 so Box-Cox can apply its guard.
template <class T>
double profile_log_likelihood(const double* x, tv_long n, double lambda, double& s2) {
    double terms = 0.0, sy = 0.0, syy = 0.0;
    for (tv_long i = 0; i < n; ++i) {
        const double y = T::transform(x[i], lambda);
        terms += T::jacobian_term(x[i], lambda);
        sy += y;
        syy += y * y;
    }
    const double dn = static_cast<double>(n);
    s2 = (syy - sy * sy / dn) / (dn - 1.0);
    return T::jacobian(terms, lambda) - el::log(s2) / 2 * dn;
}

struct SumOfTerms {
    static double jacobian(double terms, double) { return terms; }
};

struct BoxCoxForm {
    static double transform(double x, double lambda) {
        if (lambda == 0) return el::log(x);
        return el::power_quotient(x, lambda);
    }
    static double jacobian_term(double x, double) { return el::log(x); }
    static double jacobian(double terms, double lambda) { return (lambda - 1) * terms; }
};

// asinh z with Arsh's bits wherever its argument sqrt(1 + z^2) + z is at
// least 1.25; below that (small z, and every negative z, where the sum
// cancels) as the sign of z times ln(1 + t), t = |z| + z^2/(1 + sqrt(1 + z^2)),
// with ln(1 + t) = ln(w) t/(w - 1) for w = 1 + t rounded (w - 1 is exact).
double accurate_asinh(double z) {
    const double a = std::fabs(z);
    const double s = std::sqrt(1.0 + a * a);
    double r;
    if (s + a >= 1.25) {
        r = Arsh(a);
    } else {
        const double t = a + a * a / (1.0 + s);
        const double w = 1.0 + t;
        r = w == 1 ? t : el::log(w) * (t / (w - 1));
    }
    return z < 0 ? -r : r;
}

struct AsinhForm {
    static double transform(double x, double lambda) { return accurate_asinh(lambda * x) / lambda; }
    static double jacobian_term(double x, double lambda) { return el::log(1 + lambda * lambda * (x * x)); }
    static double jacobian(double terms, double) { return -terms / 2; }
};

struct ZellnerRevankarForm : SumOfTerms {
    static double transform(double x, double lambda) { return el::log(x) + lambda * (x * x); }
    static double jacobian_term(double x, double lambda) { return el::log(2 * lambda * x + 1 / x); }
};

struct YeoJohnsonForm : SumOfTerms {
    static double transform(double x, double lambda) {
        if (x >= 0) {
            if (lambda == 0) return el::log(1 + x);
            return el::power_quotient(1 + x, lambda);
        }
        if (lambda == 2) return -el::log(1 - x);
        return -el::power_quotient(1 - x, 2 - lambda);
    }
    static double jacobian_term(double x, double lambda) {
        if (x >= 0) return el::log(el::pow(1 + x, lambda - 1));
        return el::log(el::pow(1 - x, 1 - lambda));
    }
};

// Zero takes the sign -1, where both the transform and the term are 0.
struct JohnDraperForm : SumOfTerms {
    static double transform(double x, double lambda) {
        const double s = x > 0 ? 1.0 : -1.0;
        const double a = 1 + std::fabs(x);
        if (lambda == 0) return s * el::log(a);
        return s * el::power_quotient(a, lambda);
    }
    static double jacobian_term(double x, double lambda) {
        const double a = 1 + std::fabs(x);
        if (lambda == 0) return el::log(1 / a);
        return el::log(el::pow(a, lambda - 1));
    }
};

struct ManlyForm : SumOfTerms {
    static double transform(double x, double lambda) {
        if (lambda == 0) return x;
        return el::exp_quotient(x, lambda);
    }
    static double jacobian_term(double x, double lambda) { return el::log(el::exp(lambda * x)); }
};

template <class T>
double log_likelihood(const double* x, tv_long n, double lambda) {
    double s2;
    return profile_log_likelihood<T>(x, n, lambda, s2);
}

double box_cox_log_likelihood(const double* x, tv_long n, double lambda) {
    double s2;
    const double ml = profile_log_likelihood<BoxCoxForm>(x, n, lambda, s2);
    if (!(s2 > 0)) return 0.0;
    return ml;
}

}  // namespace

double TV_STD BoxCoxML(const double* x, tv_long n, double lambda) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, lambda);
    return box_cox_log_likelihood(x, n, lambda);
}
double TV_STD BoxCoxTransform(double x, double lambda) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, lambda);
    return BoxCoxForm::transform(x, lambda);
}
double TV_STD BoxCox(const double* x, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n);
    return halving_search(box_cox_log_likelihood, x, n, -10.0, 10.0);
}

double TV_STD AsinhML(const double* x, tv_long n, double lambda) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, lambda);
    return log_likelihood<AsinhForm>(x, n, lambda);
}
double TV_STD AsinhTransform(double x, double lambda) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, lambda);
    return AsinhForm::transform(x, lambda);
}
double TV_STD Asinh(const double* x, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n);
    return halving_search(log_likelihood<AsinhForm>, x, n, 1e-7, 2.0);
}

double TV_STD ZellnerRevankarML(const double* x, tv_long n, double lambda) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, lambda);
    return log_likelihood<ZellnerRevankarForm>(x, n, lambda);
}
double TV_STD ZellnerRevankarTransform(double x, double lambda) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, lambda);
    return ZellnerRevankarForm::transform(x, lambda);
}
double TV_STD ZellnerRevankar(const double* x, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n);
    return halving_search(log_likelihood<ZellnerRevankarForm>, x, n, 1e-7, 1.0);
}

double TV_STD YeoJohnsonML(const double* x, tv_long n, double lambda) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, lambda);
    return log_likelihood<YeoJohnsonForm>(x, n, lambda);
}
double TV_STD YeoJohnsonTransform(double x, double lambda) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, lambda);
    return YeoJohnsonForm::transform(x, lambda);
}
double TV_STD YeoJohnson(const double* x, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n);
    return halving_search(log_likelihood<YeoJohnsonForm>, x, n, -2.0, 2.0);
}

double TV_STD JohnDraperML(const double* x, tv_long n, double lambda) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, lambda);
    return log_likelihood<JohnDraperForm>(x, n, lambda);
}
double TV_STD JohnDraperTransform(double x, double lambda) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, lambda);
    return JohnDraperForm::transform(x, lambda);
}
double TV_STD JohnDraper(const double* x, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n);
    return halving_search(log_likelihood<JohnDraperForm>, x, n, -2.0, 2.0);
}

double TV_STD ManlyML(const double* x, tv_long n, double lambda) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, lambda);
    return log_likelihood<ManlyForm>(x, n, lambda);
}
double TV_STD ManlyTransform(double x, double lambda) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, lambda);
    return ManlyForm::transform(x, lambda);
}
double TV_STD Manly(const double* x, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n);
    return halving_search(log_likelihood<ManlyForm>, x, n, -2.0, 2.0);
}
