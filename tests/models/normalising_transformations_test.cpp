// The six normalising transformations: the transforms of one value, the
// profile log-likelihoods and the halving searches for lambda.
//
// Reference log-likelihoods and maxima come from the definitions written out
// in plain R (R's own power, log, exp and asinh; optimize() for the maxima);
// the commands are beside the tables.  The searches stop once the bracket is
// at most 1e-6 wide, so their lambda is checked to within 1e-6 of R's.
#include "support/check.hpp"
#include "tavrel.h"

#include "foundations/elementary.hpp"
#include "foundations/x87_precision.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace {

using tvtest::abs_tol;
using tvtest::exact;
using tvtest::kInf;
using tvtest::kNaN;
using tvtest::rel;
using tvtest::within;

using Vec = std::vector<double>;
using Search = double TV_STD(const double*, tv_long);
using LogLik = double TV_STD(const double*, tv_long, double);

// Positive, skewed data, and data of both signs with a zero.
const Vec kPositive = {0.8, 1.7, 2.3, 3.1, 4.9, 7.4, 12.6, 20.5};
const Vec kMixed = {-3.2, -1.1, -0.4, 0, 0.6, 1.9, 2.8, 5.5, 9.7};
// A log-likelihood at one lambda, and a search, with the value expected.
struct LikelihoodRow {
    const char* name;
    LogLik* f;
    const Vec* data;
    double lambda, expected;
};
struct SearchRow {
    const char* name;
    Search* f;
    const Vec* data;
    double expected;
    tvtest::Tolerance tol;
};

template <std::size_t N>
void check(const LikelihoodRow (&rows)[N], tvtest::Tolerance tol) {
    for (const auto& r : rows) {
        const double got = r.f(r.data->data(), static_cast<tv_long>(r.data->size()), r.lambda);
        EXPECT_TRUE(within(got, r.expected, tol)) << r.name;
    }
}

template <std::size_t N>
void check(const SearchRow (&rows)[N]) {
    for (const auto& r : rows) {
        const double got = r.f(r.data->data(), static_cast<tv_long>(r.data->size()));
        EXPECT_TRUE(within(got, r.expected, r.tol)) << r.name;
    }
}

// kMixed / 4, so that Manly's exponentials stay moderate.
Vec quarter(const Vec& v) {
    Vec w(v);
    for (auto& e : w) e /= 4;
    return w;
}

TEST(NormalisingTransforms, ValuesAndSpecialLambdas) {
    struct Row {
        const char* name;
        double actual, expected;
        tvtest::Tolerance tol;
    };
    const double ln2 = tv::internal::log(2.0), ln4 = tv::internal::log(4.0);
    const Row rows[] = {
        // lambda == 0 takes the logarithm (or the identity for Manly), not 0/0.
        {"BoxCox(1, 0)", BoxCoxTransform(1, 0), 0.0, exact()},
        {"BoxCox(4, 0)", BoxCoxTransform(4, 0), ln4, exact()},
        {"BoxCox(4, 0.5)", BoxCoxTransform(4, 0.5), 2.0, exact()},
        {"BoxCox(8, -1)", BoxCoxTransform(8, -1), 0.875, exact()},
        {"BoxCox(2, NaN)", BoxCoxTransform(2, kNaN), kNaN, exact()},
        {"BoxCox(-1, 0.5)", BoxCoxTransform(-1, 0.5), kNaN, exact()},
        {"BoxCox(0, 0)", BoxCoxTransform(0, 0), -kInf, exact()},
        {"Manly(3, 0)", ManlyTransform(3, 0), 3.0, exact()},
        {"Manly(-2, 0)", ManlyTransform(-2, 0), -2.0, exact()},
        {"Manly(ln 4, 1)", ManlyTransform(ln4, 1), 3.0, rel(1e-15)},
        {"ZellnerRevankar(1, 0.3)", ZellnerRevankarTransform(1, 0.3), 0.3, exact()},
        {"ZellnerRevankar(2, 0.25)", ZellnerRevankarTransform(2, 0.25), ln2 + 1, exact()},
        {"ZellnerRevankar(-1, 0.3)", ZellnerRevankarTransform(-1, 0.3), kNaN, exact()},
        // Zero is in the non-negative branch of Yeo-Johnson: 0 at every lambda.
        {"YeoJohnson(0, 0)", YeoJohnsonTransform(0, 0), 0.0, exact()},
        {"YeoJohnson(0, 2)", YeoJohnsonTransform(0, 2), 0.0, exact()},
        {"YeoJohnson(0, 0.5)", YeoJohnsonTransform(0, 0.5), 0.0, exact()},
        {"YeoJohnson(-1, 2)", YeoJohnsonTransform(-1, 2), -ln2, exact()},
        {"YeoJohnson(-1, 0)", YeoJohnsonTransform(-1, 0), -1.5, exact()},
        {"YeoJohnson(1, 0)", YeoJohnsonTransform(1, 0), ln2, exact()},
        {"YeoJohnson(3, 0.5)", YeoJohnsonTransform(3, 0.5), 2.0, exact()},
        {"YeoJohnson(-3, 1.5)", YeoJohnsonTransform(-3, 1.5), -2.0, exact()},
        {"JohnDraper(-3, 1)", JohnDraperTransform(-3, 1), -3.0, exact()},
        {"JohnDraper(3, 1)", JohnDraperTransform(3, 1), 3.0, exact()},
        {"JohnDraper(-3, 0)", JohnDraperTransform(-3, 0), -ln4, exact()},
        {"JohnDraper(3, 0)", JohnDraperTransform(3, 0), ln4, exact()},
        {"JohnDraper(-3, 0.5)", JohnDraperTransform(-3, 0.5), -2.0, exact()},
        // asinh(lambda x)/lambda: asinh(0.75) = ln 2.
        {"Asinh(1.5, 0.5)", AsinhTransform(1.5, 0.5), 2 * ln2, rel(1e-15)},
        {"Asinh(-1.5, 0.5)", AsinhTransform(-1.5, 0.5), -2 * ln2, rel(1e-15)},
        {"Asinh(0, 1)", AsinhTransform(0, 1), 0.0, exact()},
    };
    for (const auto& r : rows) EXPECT_TRUE(within(r.actual, r.expected, r.tol)) << r.name;
    // Zero takes s = -1 in John-Draper; the transform is a zero either way.
    EXPECT_EQ(JohnDraperTransform(0, 0.5), 0.0);
    EXPECT_EQ(JohnDraperTransform(0, 0), 0.0);
    EXPECT_EQ(YeoJohnsonTransform(0, -1.5), 0.0);
}

TEST(NormalisingLogLikelihoods, AgreeWithR) {
    // Rscript -e with these definitions (one per triple, over the one profile)
    //   prof <- function(y, J) { n <- length(y); s2 <- (sum(y^2) - sum(y)^2/n)/(n-1); J - log(s2)/2*n }
    //   bc  <- function(x,l) prof(if (l==0) log(x) else (x^l-1)/l, (l-1)*sum(log(x)))
    //   ash <- function(x,l) prof(asinh(l*x)/l, -sum(log(1+l^2*x^2))/2)
    //   zr  <- function(x,l) prof(log(x)+l*x^2, sum(log(2*l*x+1/x)))
    //   yjt <- function(x,l) ifelse(x>=0, if (l==0) log(1+x) else ((1+x)^l-1)/l,
    //                               if (l==2) -log(1-x) else -((1-x)^(2-l)-1)/(2-l))
    //   yj  <- function(x,l) prof(yjt(x,l), sum(ifelse(x>=0, (l-1)*log(1+x), (1-l)*log(1-x))))
    //   jdt <- function(x,l) { s <- ifelse(x>0,1,-1); if (l==0) s*log(1+abs(x)) else s*((1+abs(x))^l-1)/l }
    //   jd  <- function(x,l) prof(jdt(x,l), sum((l-1)*log(1+abs(x))))
    //   ml  <- function(x,l) prof(if (l==0) x else (exp(l*x)-1)/l, sum(l*x))
    //   cat(sprintf("%.17g\n", c(bc(x,0), bc(x,0.5), bc(x,-1.3), ash(x,0.3), ash(z,1.5), zr(x,0.01),
    //       zr(x,0.6), yj(z,0), yj(z,2), yj(z,0.7), jd(z,0), jd(z,1), jd(z,0.4), ml(w,0), ml(w,0.8), ml(w,-1.2))))
    // with x = c(0.8, 1.7, 2.3, 3.1, 4.9, 7.4, 12.6, 20.5),
    //      z = c(-3.2, -1.1, -0.4, 0, 0.6, 1.9, 2.8, 5.5, 9.7), w = z/4.
    const Vec w = quarter(kMixed);
    const LikelihoodRow rows[] = {
        {"BoxCoxML 0", BoxCoxML, &kPositive, 0.0, -11.993977244614399},
        {"BoxCoxML 0.5", BoxCoxML, &kPositive, 0.5, -12.905712638396089},
        {"BoxCoxML -1.3", BoxCoxML, &kPositive, -1.3, -17.550911591361903},
        {"AsinhML 0.3", AsinhML, &kPositive, 0.3, -13.10551892241687},
        {"AsinhML 1.5 mixed", AsinhML, &kMixed, 1.5, -12.305150465138201},
        {"ZellnerRevankarML 0.01", ZellnerRevankarML, &kPositive, 0.01, -13.275172816362055},
        {"ZellnerRevankarML 0.6", ZellnerRevankarML, &kPositive, 0.6, -21.589230602949254},
        {"YeoJohnsonML 0", YeoJohnsonML, &kMixed, 0.0, -15.143900973045643},
        {"YeoJohnsonML 2", YeoJohnsonML, &kMixed, 2.0, -21.896459076329528},
        {"YeoJohnsonML 0.7", YeoJohnsonML, &kMixed, 0.7, -11.209729921246986},
        {"JohnDraperML 0", JohnDraperML, &kMixed, 0.0, -11.680907680548792},
        {"JohnDraperML 1", JohnDraperML, &kMixed, 1.0, -12.187059161142308},
        {"JohnDraperML 0.4", JohnDraperML, &kMixed, 0.4, -11.318393151722955},
        {"ManlyML 0", ManlyML, &w, 0.0, 0.28959008893670651},
        {"ManlyML 0.8", ManlyML, &w, 0.8, -5.1495620053080877},
        {"ManlyML -1.2", ManlyML, &w, -1.2, -0.78428129659739865},
    };
    check(rows, rel(1e-13));
}

TEST(NormalisingLogLikelihoods, DegenerateAndOutOfDomainData) {
    const Vec equal = {2.5, 2.5};
    const Vec one = {2.5};
    const Vec with_negative = {1.2, -0.5, 3.0, 4.4};
    const Vec with_zero = {1.2, 0.0, 3.0, 4.4};
    const LikelihoodRow rows[] = {
        // s^2 exactly 0: ln 0 = -inf gives +inf, except Box-Cox's guard.
        {"BoxCoxML equal", BoxCoxML, &equal, 0.5, 0.0},
        {"BoxCoxML equal, lambda 0", BoxCoxML, &equal, 0.0, 0.0},
        {"AsinhML equal", AsinhML, &equal, 0.5, kInf},
        {"ZellnerRevankarML equal", ZellnerRevankarML, &equal, 0.5, kInf},
        {"YeoJohnsonML equal", YeoJohnsonML, &equal, 0.5, kInf},
        {"JohnDraperML equal", JohnDraperML, &equal, 0.5, kInf},
        {"ManlyML equal", ManlyML, &equal, 0.5, kInf},
        {"ManlyML equal, lambda 0", ManlyML, &equal, 0.0, kInf},
        // One value: s^2 = 0/0.
        {"BoxCoxML n = 1", BoxCoxML, &one, 0.5, 0.0},
        {"AsinhML n = 1", AsinhML, &one, 0.5, kNaN},
        {"ZellnerRevankarML n = 1", ZellnerRevankarML, &one, 0.5, kNaN},
        {"YeoJohnsonML n = 1", YeoJohnsonML, &one, 0.5, kNaN},
        {"JohnDraperML n = 1", JohnDraperML, &one, 0.5, kNaN},
        {"ManlyML n = 1", ManlyML, &one, 0.5, kNaN},
        // A negative value is outside the domain of the two positive-only triples.
        {"BoxCoxML negative", BoxCoxML, &with_negative, 0.5, 0.0},
        {"BoxCoxML negative, lambda 0", BoxCoxML, &with_negative, 0.0, 0.0},
        // An integer lambda gives a real power of the negative value and a
        // finite s^2, but its ln x term is NaN, so the guard does not apply.
        {"BoxCoxML negative, lambda 2", BoxCoxML, &with_negative, 2.0, kNaN},
        {"ZellnerRevankarML negative", ZellnerRevankarML, &with_negative, 0.5, kNaN},
        {"ZellnerRevankarML zero", ZellnerRevankarML, &with_zero, 0.5, kNaN},
    };
    check(rows, exact());
    // The others accept any real values.
    for (LogLik* f : {AsinhML, YeoJohnsonML, JohnDraperML, ManlyML}) {
        EXPECT_TRUE(std::isfinite(f(with_negative.data(), 4, 0.5)));
    }
}

// At lambda = 1 every John-Draper Jacobian term is ln((1 + |x|)^0) = 0,
// whatever the sign, so the log-likelihood is 0 - ln(s^2)/2 * n of the
// transformed values alone.
TEST(NormalisingLogLikelihoods, JohnDraperAtOneHasNoJacobian) {
    const Vec x = {-7.5, -2.25, -0.5, 0.0, 0.125, 1.0, 3.5, 11.0, -0.0};
    double sy = 0, syy = 0;
    for (double v : x) {
        const double y = JohnDraperTransform(v, 1.0);
        sy += y;
        syy += y * y;
    }
    const double n = static_cast<double>(x.size());
    const double s2 = (syy - sy * sy / n) / (n - 1.0);
    EXPECT_BITS(JohnDraperML(x.data(), static_cast<tv_long>(x.size()), 1.0), 0.0 - tv::internal::log(s2) / 2 * n);
}

TEST(NormalisingSearches, FindTheMaximaOfR) {
    // As above, then
    //   o <- function(f, d, lo, hi) optimize(function(l) f(d,l), c(lo,hi), maximum=TRUE, tol=1e-12)$maximum
    //   cat(sprintf("%.17g\n", c(o(bc,x,-10,10), o(ash,x,1e-7,2), o(ash,z,1e-7,2), o(zr,x,1e-7,1),
    //                           o(yj,z,-2,2), o(jd,z,-2,2), o(ml,w,-2,2))))
    const Vec w = quarter(kMixed);
    const SearchRow rows[] = {
        {"BoxCox", BoxCox, &kPositive, -0.0096848782052750756, abs_tol(1e-6)},
        // The inverse sinh likelihood of the positive data rises to the end of its bracket.
        {"Asinh positive", Asinh, &kPositive, 1.9999999696712489, abs_tol(1e-6)},
        {"Asinh mixed", Asinh, &kMixed, 0.39137094274820372, abs_tol(1e-6)},
        {"ZellnerRevankar", ZellnerRevankar, &kPositive, 0.001305227425539409, abs_tol(1e-6)},
        {"YeoJohnson", YeoJohnson, &kMixed, 0.66847918581432375, abs_tol(1e-6)},
        {"JohnDraper", JohnDraper, &kMixed, 0.40198425948452771, abs_tol(1e-6)},
        {"Manly", Manly, &w, -0.44616132837937561, abs_tol(1e-6)},
    };
    check(rows);
}

// Data on which the written transforms, losing eight digits at the first
// points mid -+ 1e-8, sent the searches the wrong way: Yeo-Johnson and
// John-Draper returned -4.8e-7 where the maximum is near 1.94, and the
// inverse sinh 1.6e-5 where it lies at the bracket's lower end.
TEST(NormalisingSearches, FirstHalvingNearZeroGoesByTheLikelihood) {
    // As above, with d = c(0.2, 0.9, 1.7, 2.3, 2.8, 3.1, 3.3, 3.5, 3.6, 3.8):
    //   cat(sprintf("%.17g\n", c(o(bc,d,-10,10), o(ash,d,1e-7,2), o(zr,d,1e-7,1),
    //                            o(yj,d,-2,2), o(jd,d,-2,2), o(ml,d,-2,2))))
    const Vec d = {0.2, 0.9, 1.7, 2.3, 2.8, 3.1, 3.3, 3.5, 3.6, 3.8};
    const SearchRow rows[] = {
        {"BoxCox", BoxCox, &d, 1.2598420531015251, abs_tol(1e-6)},
        {"Asinh", Asinh, &d, 1.0212664521601873e-07, abs_tol(1e-6)},
        {"ZellnerRevankar", ZellnerRevankar, &d, 0.51291364230312952, abs_tol(1e-6)},
        {"YeoJohnson", YeoJohnson, &d, 1.9392328843840259, abs_tol(1e-6)},
        {"JohnDraper", JohnDraper, &d, 1.9392328843840259, abs_tol(1e-6)},
        {"Manly", Manly, &d, 0.47007480043825967, abs_tol(1e-6)},
    };
    check(rows);
}

// Where the likelihood never rises to the left (equal values, or NaN on
// either side), every halving moves the bracket up: the search returns
// hi - width/2^(k+1) after its k halvings, k the first count that brings
// width/2^k to at most 1e-6.
TEST(NormalisingSearches, EndAtTheTopWhenNothingRisesToTheLeft) {
    const Vec one = {2.5};
    // Two equal values give s^2 exactly 0 at every lambda (three may not:
    // (3y)^2/3 and 3y^2 can round apart).
    const Vec equal = {1.5, 1.5};
    const Vec with_negative = {1.2, -0.5, 3.0, 4.4};
    const Vec with_zero = {1.2, 0.0, 3.0, 4.4};
    // Brackets of width 20 (25 halvings), 4 (22), 2 - 1e-7 (21), 1 - 1e-7 (20).
    const double bc_top = 10 - 20 / 0x1p26, pm2_top = 2 - 4 / 0x1p23;
    const double ash_top = 2 - (2 - 1e-7) / 0x1p22, zr_top = 1 - (1 - 1e-7) / 0x1p21;
    const SearchRow rows[] = {
        {"BoxCox n = 1", BoxCox, &one, bc_top, exact()},
        {"BoxCox equal", BoxCox, &equal, bc_top, exact()},
        {"BoxCox negative", BoxCox, &with_negative, bc_top, exact()},
        {"BoxCox zero", BoxCox, &with_zero, bc_top, exact()},
        {"Asinh n = 1", Asinh, &one, ash_top, abs_tol(1e-15)},
        {"Asinh equal", Asinh, &equal, ash_top, abs_tol(1e-15)},
        {"ZellnerRevankar n = 1", ZellnerRevankar, &one, zr_top, abs_tol(1e-15)},
        {"ZellnerRevankar negative", ZellnerRevankar, &with_negative, zr_top, abs_tol(1e-15)},
        {"ZellnerRevankar zero", ZellnerRevankar, &with_zero, zr_top, abs_tol(1e-15)},
        {"YeoJohnson n = 1", YeoJohnson, &one, pm2_top, exact()},
        {"YeoJohnson equal", YeoJohnson, &equal, pm2_top, exact()},
        {"JohnDraper n = 1", JohnDraper, &one, pm2_top, exact()},
        {"JohnDraper equal", JohnDraper, &equal, pm2_top, exact()},
        {"Manly n = 1", Manly, &one, pm2_top, exact()},
        {"Manly equal", Manly, &equal, pm2_top, exact()},
    };
    check(rows);
    // No data at all: the sums are 0 over a count of 0, NaN everywhere.
    EXPECT_BITS(YeoJohnson(one.data(), 0), pm2_top);
    EXPECT_BITS(BoxCox(one.data(), -3), bc_top);
    EXPECT_BITS(BoxCox(nullptr, 0), bc_top);
}


// The power quotients (b^lambda - 1)/lambda as written, for the comparisons
// below: the routines must keep these bits wherever the power is not within
// a quarter of 1.
double written_box_cox(double x, double lambda) { return (tv::internal::pow(x, lambda) - 1) / lambda; }
double written_yeo_johnson(double x, double lambda) {
    if (x >= 0) return (tv::internal::pow(1 + x, lambda) - 1) / lambda;
    return -(tv::internal::pow(1 - x, 2 - lambda) - 1) / (2 - lambda);
}
double written_john_draper(double x, double lambda) {
    const double s = x > 0 ? 1.0 : -1.0;
    return s * (tv::internal::pow(1 + std::fabs(x), lambda) - 1) / lambda;
}
double written_manly(double x, double lambda) { return (tv::internal::exp(lambda * x) - 1) / lambda; }

// Error in ulps of got against the true quotient (e^u - 1)/lambda, evaluated
// in x87 extended precision (64 bits, set for the scope).
__attribute__((noinline)) double quotient_error(double got, long double u, double lambda) {
    const tv::internal::x87_extended_precision precision;
    const long double ref = expm1l(u) / lambda;
    const double r = static_cast<double>(ref);
    const double ulp = std::nextafter(std::fabs(r), kInf) - std::fabs(r);
    return static_cast<double>(fabsl(static_cast<long double>(got) - ref) / ulp);
}

// lambda ln b, and lambda x for Manly, in extended precision.
__attribute__((noinline)) long double log_power(double lambda, double b) {
    const tv::internal::x87_extended_precision precision;
    return static_cast<long double>(lambda) * logl(static_cast<long double>(b));
}
__attribute__((noinline)) long double exp_power(double lambda, double x) {
    const tv::internal::x87_extended_precision precision;
    return static_cast<long double>(lambda) * static_cast<long double>(x);
}

// Over a grid of bases and lambdas (the searches' first points +-1e-8 among
// them): outside the band 0.75 < w < 1.25 of the power w = b^lambda (Manly:
// e^(lambda x)) every transform keeps the written form's bits; inside it the
// written form loses digits (the rounding of w magnified by w/|w - 1| >= 3,
// up to 1e8 at lambda = 1e-8) and the routines are within 3 ulps of the true
// quotient, on average several times closer than the written form.
TEST(NormalisingTransforms, PowerQuotientsChangeOnlyWhereTheWrittenFormCancels) {
    using Transform = double TV_STD(double, double);
    using Written = double(double, double);
    // The transform's argument x for a base b >= 1 (any b > 0 for Box-Cox),
    // chosen so that 1 + |x| is exactly b; for Manly x = ln b.
    struct Case {
        const char* name;
        Transform* routine;
        Written* written;
        bool any_base;
        double (*argument)(double b);
        double sign;      // of the transform at that argument
        bool reflected;   // the power is b^(2 - lambda)
        bool manly;
    };
    const Case cases[] = {
        {"BoxCox", BoxCoxTransform, written_box_cox, true, [](double b) { return b; }, 1, false, false},
        {"YeoJohnson x >= 0", YeoJohnsonTransform, written_yeo_johnson, false, [](double b) { return b - 1; }, 1, false, false},
        {"YeoJohnson x < 0", YeoJohnsonTransform, written_yeo_johnson, false, [](double b) { return 1 - b; }, -1, true, false},
        {"JohnDraper x > 0", JohnDraperTransform, written_john_draper, false, [](double b) { return b - 1; }, 1, false, false},
        {"JohnDraper x < 0", JohnDraperTransform, written_john_draper, false, [](double b) { return 1 - b; }, -1, false, false},
        {"Manly", ManlyTransform, written_manly, true, [](double b) { return tv::internal::log(b); }, 1, false, true},
    };
    Vec bases;
    for (int k = -40; k <= 40; ++k) bases.push_back(tv::internal::exp(k * 0.0625) * (1 + k * 1e-3));
    for (int k = 1; k <= 12; ++k) {
        bases.push_back(1 + std::ldexp(1.0, -4 * k));
        bases.push_back(1 - std::ldexp(1.0, -4 * k));
    }
    Vec lambdas = {1e-8, 1e-6, 1e-4, 0.01, 0.05, 0.1, 0.2, 0.3, 0.45, 0.7, 1.0, 1.3, 1.7, 1.9, 1.99999999, 2.5, 4, 9};
    for (std::size_t i = 0, n = lambdas.size(); i < n; ++i) lambdas.push_back(-lambdas[i]);

    for (const auto& c : cases) {
        double worst_new = 0, worst_written = 0, sum_new = 0, sum_written = 0;
        int in_band = 0, changed = 0;
        for (double b : bases) {
            if (!c.any_base && b < 1) continue;
            const double x = c.argument(b);
            for (double lambda : lambdas) {
                const double power = c.reflected ? 2 - lambda : lambda;
                const double got = c.routine(x, lambda), was = c.written(x, lambda);
                const double w = c.manly ? tv::internal::exp(lambda * x) : tv::internal::pow(b, power);
                if (!(w > 0.75 && w < 1.25) || b == 1) {
                    EXPECT_BITS(got, was) << c.name << " b = " << b << " lambda = " << lambda;
                    continue;
                }
                const long double u = c.manly ? exp_power(lambda, x) : log_power(power, b);
                const double e_new = quotient_error(c.sign * got, u, power);
                const double e_written = quotient_error(c.sign * was, u, power);
                ++in_band;
                changed += tvtest::bits(got) != tvtest::bits(was);
                worst_new = std::max(worst_new, e_new);
                worst_written = std::max(worst_written, e_written);
                sum_new += e_new;
                sum_written += e_written;
                EXPECT_LE(e_new, 3.0) << c.name << " b = " << b << " lambda = " << lambda;
            }
        }
        std::printf("%s: %d in the band, %d changed; ulps %.2f (mean %.2f), written %.3g (mean %.3g)\n", c.name,
                    in_band, changed, worst_new, sum_new / in_band, worst_written, sum_written / in_band);
        EXPECT_GT(in_band, 100) << c.name;
        EXPECT_LT(3 * sum_new, sum_written) << c.name;
        EXPECT_GT(worst_written, 1e6) << c.name << ": lambda = 1e-8 shows the cancellation";
    }
}


// Error in ulps of got against asinh(z)/lambda in extended precision.
__attribute__((noinline)) double asinh_error(double got, double z, double lambda) {
    const tv::internal::x87_extended_precision precision;
    const long double ref = asinhl(static_cast<long double>(z)) / lambda;
    const double r = static_cast<double>(ref);
    const double ulp = std::nextafter(std::fabs(r), kInf) - std::fabs(r);
    return static_cast<double>(fabsl(static_cast<long double>(got) - ref) / ulp);
}

// The inverse sinh transform Arsh(z)/lambda, z = lambda x: Arsh's bits are
// kept wherever the argument sqrt(1 + z^2) + z of its logarithm is at least
// 1.25; for smaller z and for every negative z (where that sum cancels) the
// written form loses digits and the routine is within 3.5 ulps of asinh (the
// negative z of larger size take Arsh at |z|, itself good to about 3 ulps).
TEST(NormalisingTransforms, InverseSinhChangesOnlyWhereArshLosesDigits) {
    Vec xs;
    for (int k = -40; k <= 40; ++k) {
        const double v = tv::internal::exp(k * 0.25) * (1 + k * 1e-3);
        xs.push_back(v);
        xs.push_back(-v);
    }
    const double lambdas[] = {1e-7, 1e-6, 1e-4, 0.01, 0.1, 0.3, 0.7, 1.0, 1.5, 2.0};
    double worst_new = 0, worst_written = 0, sum_new = 0, sum_written = 0;
    int changed = 0, losing = 0;
    for (double x : xs)
        for (double lambda : lambdas) {
            const double z = lambda * x;
            const double got = AsinhTransform(x, lambda), was = Arsh(z) / lambda;
            if (z >= 0 && std::sqrt(1.0 + z * z) + z >= 1.25) {
                EXPECT_BITS(got, was) << x << " at " << lambda;
                continue;
            }
            const double e_new = asinh_error(got, z, lambda), e_written = asinh_error(was, z, lambda);
            ++losing;
            changed += tvtest::bits(got) != tvtest::bits(was);
            worst_new = std::max(worst_new, e_new);
            worst_written = std::max(worst_written, e_written);
            sum_new += e_new;
            sum_written += e_written;
            EXPECT_LE(e_new, 3.5) << x << " at " << lambda;
        }
    std::printf("Asinh: %d where Arsh loses digits, %d changed; ulps %.2f (mean %.2f), written %.3g (mean %.3g)\n",
                losing, changed, worst_new, sum_new / losing, worst_written, sum_written / losing);
    EXPECT_LT(3 * sum_new, sum_written);
    EXPECT_GT(worst_written, 1e6);
}

}  // namespace
