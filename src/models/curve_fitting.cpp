// Curve fitting: a broken line through consecutive points, a least-squares
// polynomial over a range of powers, and six models made linear by a change
// of variables (exponential, power, hyperbola, exponential-power,
// linear-logarithmic, logistic).  Every routine takes y first, then x, and
// uses the points in index order.
//
// The linearised models form their normal equations with the sums taken in
// index order and solve them with Gauss (tolerance 1e-6 on the last pivot);
// the solution is left in the caller's parameter array, which holds the
// right-hand side while the sums accumulate.  ExponentFunction uses the
// closed form of the least-squares line of ln y on x with numerator and
// denominator divided by Sx, so x values summing to exactly 0 are refused.
// PolynomialFunction accumulates its normal equations in x87 extended
// precision from powers formed in double by repeated multiplication, and
// solves them with GaussL (tolerance 1e-9).
//
// Accuracy: the fits are least squares in the transformed variables, not in
// y; the normal equations square the condition number of the design, so a
// polynomial of high degree over a wide x range loses about 2 log10(cond)
// digits.  The tests compare with R's lm on the transformed variables.
//
// Our guards: fewer points taking part than parameters is StatusDegenerate
// (for PolynomialFunction after c is written).  Without it no points at all
// would give a zero first pivot, whose NaN multipliers slip past the test of
// the last pivot and would be reported as a fit.  PolynomialFunction refuses lo > hi and exponent ranges whose
// sums 2 lo or 2 hi leave the 32-bit range (StatusDegenerate), and returns
// StatusNoMemory when its working arrays cannot be obtained.
#include "tavrel.h"

#include <cstdint>

#include "foundations/elementary.hpp"
#include "foundations/fp_environment.hpp"
#include "foundations/work_buffer.hpp"
#include "foundations/x87_precision.hpp"

namespace {

using tv::internal::exp;
using tv::internal::log;

constexpr double kPivotTol = 1e-6;

// Solves the 2 x 2 system with rows (a00, a01), (a10, a11) against r (two
// values, overwritten by the solution); any failure is StatusDegenerate.
tv_long solve2(double a00, double a01, double a10, double a11, double* r) noexcept {
    double a[4] = {a00, a10, a01, a11};  // column-major
    return Gauss(a, r, 2, 1, kPivotTol) == StatusOk ? StatusOk : StatusDegenerate;
}

// A(k - lo, s - lo) += x_i^(s + k) over the points for each k, then
// r(k - lo) += y_i x_i^k: each term is rounded to double before it joins the
// extended-precision sum.  Out of line so that no x87 arithmetic is
// scheduled across the precision switch of the caller.
__attribute__((noinline)) void accumulate_polynomial_equations(const double* y, const double* x, long long lo,
                                                               long long hi, tv_long n, long double* A,
                                                               long double* r) noexcept {
    const long long m = hi - lo + 1;
    for (long long k = lo; k <= hi; ++k) {
        const long long row = k - lo;
        for (tv_long i = 0; i < n; ++i) {
            for (long long s = lo; s <= hi; ++s) {
                const double t = Pow(x[i], static_cast<tv_long>(s + k));
                A[row + (s - lo) * m] += static_cast<long double>(t);
            }
            const double t = y[i] * Pow(x[i], static_cast<tv_long>(k));
            r[row] += static_cast<long double>(t);
        }
    }
}

}  // namespace

// x^k by k successive multiplications from 1.0, so the rounding is that of
// the written loop; 1.0 for every k <= 0.
double Pow(double x, tv_long k) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, k);
    double p = 1.0;
    for (tv_long i = 0; i < k; ++i) p = p * x;
    return p;
}

tv_long TV_STD PieceLinearFunction(const double* y, const double* x, tv_long n, double* a, double* b) noexcept {
    const tv::internal::fp_environment_guard fp_environment(y, x, n, a, b);
    for (tv_long i = 0; i + 1 < n; ++i) {
        const double dx = x[i + 1] - x[i];
        if (x[i + 1] == x[i]) return StatusDegenerate;
        a[i] = (x[i + 1] * y[i] - x[i] * y[i + 1]) / dx;
        b[i] = (y[i + 1] - y[i]) / dx;
    }
    return StatusOk;
}

tv_long TV_STD PolynomialFunction(const double* y, const double* x, tv_long lo, tv_long hi, tv_long n,
                                  double* c) noexcept {
    const tv::internal::fp_environment_guard fp_environment(y, x, lo, hi, n, c);
    // The x87 work of the whole call (the long double sums are rounded to c
    // after the extended-precision scope): the caller's x87 flags kept.
    const tv::internal::x87_environment_guard x87_environment;
    if (lo > hi) return StatusDegenerate;
    const long long lo2 = 2LL * lo, hi2 = 2LL * hi;
    if (lo2 < INT32_MIN || hi2 > INT32_MAX) return StatusDegenerate;
    const long long m = static_cast<long long>(hi) - lo + 1;
    if (m > INT32_MAX || m * m > INT32_MAX) return StatusNoMemory;
    tv::internal::work_buffer<long double> A(m * m);
    tv::internal::work_buffer<long double> r(m);
    if (!A.ok() || !r.ok()) return StatusNoMemory;

    {
        const tv::internal::x87_extended_precision precision;
        accumulate_polynomial_equations(y, x, lo, hi, n, A.data(), r.data());
    }
    const tv_long code = GaussL(A.data(), r.data(), static_cast<tv_long>(m), 1, 1e-9L);
    for (long long j = 0; j < m; ++j) c[j] = static_cast<double>(r[static_cast<std::size_t>(j)]);
    return n < m ? StatusDegenerate : code;
}

tv_long TV_STD ExponentFunction(const double* y, const double* x, tv_long n, double* p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(y, x, n, p);
    if (n < 2) return StatusDegenerate;
    double sv = 0.0, sxx = 0.0, sxv = 0.0;
    for (tv_long i = 0; i < n; ++i) {
        if (y[i] <= 0.0) return StatusDegenerate;
        const double v = log(y[i]);
        sv += v;
        sxx += x[i] * x[i];
        sxv += x[i] * v;
    }
    const double dn = static_cast<double>(n);
    const double mv = sv / dn;
    const double sx = VectorSum(x, n);
    if (sx == 0.0) return StatusDegenerate;
    const double d = sxx / sx - sx / dn;
    if (d == 0.0) return StatusDegenerate;
    const double b = (sxv / sx - mv) / d;
    p[1] = b;
    p[0] = exp(mv - b * sx / dn);
    return StatusOk;
}

tv_long TV_STD PowerFunction(const double* y, const double* x, tv_long n, double* p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(y, x, n, p);
    if (n < 2) return StatusDegenerate;
    double su = 0.0, suu = 0.0;
    for (tv_long i = 0; i < n; ++i) {
        if (x[i] <= 0.0) return StatusDegenerate;
        const double u = log(x[i]);
        su += u;
        suu += u * u;
    }
    p[0] = 0.0;
    p[1] = 0.0;
    for (tv_long i = 0; i < n; ++i) {
        if (y[i] <= 0.0) return StatusDegenerate;
        const double u = log(x[i]);
        const double v = log(y[i]);
        p[0] += v;
        p[1] += u * v;
    }
    const double dn = static_cast<double>(n);
    if (solve2(dn, su, su, suu, p) != StatusOk) return StatusDegenerate;
    p[0] = exp(p[0]);
    return StatusOk;
}

tv_long TV_STD HyperFunction(const double* y, const double* x, tv_long n, double* p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(y, x, n, p);
    if (n < 2) return StatusDegenerate;
    double sw = 0.0, sww = 0.0;
    p[0] = 0.0;
    p[1] = 0.0;
    for (tv_long i = 0; i < n; ++i) {
        if (x[i] == 0.0) return StatusDegenerate;
        const double w = 1.0 / x[i];
        sw += w;
        sww += w / x[i];
        p[0] += y[i];
        p[1] += w * y[i];
    }
    const double dn = static_cast<double>(n);
    return solve2(sw, dn, sww, sw, p);
}

tv_long TV_STD ExpPowerFunction(const double* y, const double* x, tv_long n, double* p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(y, x, n, p);
    if (n < 2) return StatusDegenerate;
    double sxx = 0.0, sxu = 0.0, suu = 0.0;
    p[0] = 0.0;
    p[1] = 0.0;
    for (tv_long i = 0; i < n; ++i) {
        if (x[i] <= 0.0 || y[i] <= 0.0) return StatusDegenerate;
        const double u = log(x[i]);
        const double v = log(y[i]);
        sxx += x[i] * x[i];
        sxu += x[i] * u;
        suu += u * u;
        p[0] += x[i] * v;
        p[1] += u * v;
    }
    return solve2(sxx, sxu, sxu, suu, p);
}

tv_long TV_STD LogarithmFunction(const double* y, const double* x, tv_long n, double* p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(y, x, n, p);
    if (n < 3) return StatusDegenerate;
    double sx = 0.0, su = 0.0, sxx = 0.0, sxu = 0.0, suu = 0.0;
    p[0] = 0.0;
    p[1] = 0.0;
    p[2] = 0.0;
    for (tv_long i = 0; i < n; ++i) {
        if (x[i] <= 0.0) return StatusDegenerate;
        const double u = log(x[i]);
        sx += x[i];
        su += u;
        sxx += x[i] * x[i];
        sxu += x[i] * u;
        suu += u * u;
        p[0] += y[i];
        p[1] += y[i] * x[i];
        p[2] += y[i] * u;
    }
    const double dn = static_cast<double>(n);
    double a[9] = {dn, sx, su, sx, sxx, sxu, su, sxu, suu};  // symmetric
    return Gauss(a, p, 3, 1, kPivotTol) == StatusOk ? StatusOk : StatusDegenerate;
}

tv_long TV_STD LogisticFunction(const double* y, const double* x, tv_long n, double* p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(y, x, n, p);
    const double k = MaximumOf(y, n);
    p[0] = k;
    double nu = 0.0, sx = 0.0, sxx = 0.0;
    p[1] = 0.0;
    p[2] = 0.0;
    for (tv_long i = 0; i < n; ++i) {
        if (y[i] == 0.0) return StatusDegenerate;
        const double q = k / y[i] - 1.0;
        // Points with x == 0, or where y reaches K (q == 0), take no part.
        if (x[i] != 0.0 && q > 0.0) {
            const double z = log(q);
            nu += 1.0;
            sx += x[i];
            sxx += x[i] * x[i];
            p[1] += z;
            p[2] += x[i] * z;
        }
    }
    if (nu < 2.0) return StatusDegenerate;
    return solve2(nu, sx, sx, sxx, p + 1);
}
