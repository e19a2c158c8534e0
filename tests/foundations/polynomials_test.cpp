// Special polynomials and combinatorics: Bernoulli, Laguerre, Hermite,
// Legendre, ChebyshevHermite, Combination(long, long), LogFactorial.
#include "foundations/elementary.hpp"
#include "support/check.hpp"
#include "tavrel.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace {

namespace el = tv::internal;
using tvtest::abs_tol;
using tvtest::kInf;
using tvtest::kNaN;
using tvtest::rel;
using tvtest::ulps;
using tvtest::within;

constexpr tv_long kMaxLong = std::numeric_limits<std::int32_t>::max();
constexpr tv_long kMinLong = std::numeric_limits<std::int32_t>::min();

// 32-bit wrap-around product and sum, as the recurrences form them.
tv_long wrap(std::int64_t v) { return static_cast<tv_long>(static_cast<std::int32_t>(static_cast<std::uint32_t>(v))); }

// The recurrences as written, evaluated top-down by plain recursion: the
// defining form whose values the bottom-up routines must reproduce bit for bit.
double laguerre_rec(tv_long alpha, tv_long n, double x) {
    if (n == 0) return 1.0;
    if (n == 1) return x - static_cast<double>(wrap(std::int64_t{alpha} + 1));
    const double c = ((x - static_cast<double>(alpha)) - static_cast<double>(wrap(2 * std::int64_t{n - 1}))) - 1.0;
    const double d = static_cast<double>(wrap(std::int64_t{n - 1} * wrap(std::int64_t{alpha} + n - 1)));
    return c * laguerre_rec(alpha, n - 1, x) - laguerre_rec(alpha, n - 2, x) * d;
}
double hermite_rec(tv_long n, double x) {
    if (n == 0) return 1.0;
    if (n == 1) return x + x;
    return (x + x) * hermite_rec(n - 1, x) - hermite_rec(n - 2, x) * static_cast<double>(2 * (n - 1));
}
double legendre_rec(tv_long n, double x) {
    if (n == 0) return 1.0;
    if (n == 1) return x;
    return (static_cast<double>(2 * n - 1) * x * legendre_rec(n - 1, x) -
            legendre_rec(n - 2, x) * static_cast<double>(n - 1)) /
           static_cast<double>(n);
}
double chebyshev_hermite_rec(tv_long n, double x) {
    if (n == 0) return 1.0;
    if (n == 1) return -x;
    return (-x) * chebyshev_hermite_rec(n - 1, x) - chebyshev_hermite_rec(n - 2, x) * static_cast<double>(n - 1);
}
double bernoulli_rec(tv_long n, double x) {
    if (n == 0) return 1.0;
    double S = 0.0;
    for (tv_long i = 0; i < n; ++i) S = bernoulli_rec(i, x) * Combination(n + 1, i) + S;
    return el::pow(x, static_cast<double>(n)) - S / (static_cast<double>(n) + 1.0);
}

const std::vector<double> kPoints = {-3.5, -1.0, -0.7, -0.123456789, 0.0, 0.3, 0.5, 0.9, 1.0, 1.75, 2.0, 7.25, 1e3};

TEST(Polynomials, BottomUpMatchesTheRecursionBitForBit) {
    for (double x : kPoints) {
        SCOPED_TRACE(x);
        for (tv_long n = 0; n <= 18; ++n) {
            SCOPED_TRACE(n);
            EXPECT_BITS(Hermite(n, x), hermite_rec(n, x));
            EXPECT_BITS(Legendre(n, x), legendre_rec(n, x));
            EXPECT_BITS(ChebyshevHermite(n, x), chebyshev_hermite_rec(n, x));
            for (tv_long alpha : {0, 1, 3, -2})
                EXPECT_BITS(Laguerre(alpha, n, x), laguerre_rec(alpha, n, x));
        }
        // The plain recursion makes 2^n calls; twelve degrees are plenty.
        for (tv_long n = 0; n <= 12; ++n) EXPECT_BITS(Bernoulli(n, x), bernoulli_rec(n, x));
    }
}

TEST(Polynomials, BernoulliWeightsEqualFreshCombinations) {
    // Bottom-up with every weight a fresh Combination(m + 1, i), each summing
    // its logarithms anew: the routine's shared table must give the same bits.
    for (double x : {-1.7, 0.3, 2.0}) {
        std::vector<double> B = {1.0};
        for (tv_long m = 1; m <= 60; ++m) {
            double S = 0.0;
            for (tv_long i = 0; i < m; ++i) S = B[i] * Combination(m + 1, i) + S;
            B.push_back(el::pow(x, static_cast<double>(m)) - S / (static_cast<double>(m) + 1.0));
        }
        for (tv_long n : {13, 30, 60}) EXPECT_BITS(Bernoulli(n, x), B[n]) << "n=" << n << " x=" << x;
    }
}

TEST(Polynomials, LaguerreFormsItsProductsIn32Bits) {
    // (n - 1)(alpha + n - 1) leaves the 32-bit range for alpha = 2^30 at n = 3,
    // and alpha + 1 wraps for alpha = 2^31 - 1.
    for (tv_long alpha : {tv_long{1} << 30, kMaxLong, kMinLong}) {
        SCOPED_TRACE(alpha);
        for (tv_long n = 0; n <= 6; ++n) EXPECT_BITS(Laguerre(alpha, n, 0.5), laguerre_rec(alpha, n, 0.5));
    }
    EXPECT_BITS(Laguerre(kMaxLong, 1, 0.0), 2147483648.0);  // x - (alpha + 1) with alpha + 1 = -2^31
}

struct ClosedForm {
    const char* what;
    std::function<double(double)> routine, formula;
};

TEST(Polynomials, MatchTheirClosedForms) {
    const std::vector<ClosedForm> forms = {
        {"Laguerre(0, 1)", [](double x) { return Laguerre(0, 1, x); }, [](double x) { return x - 1; }},
        {"Laguerre(2, 1)", [](double x) { return Laguerre(2, 1, x); }, [](double x) { return x - 3; }},
        {"Laguerre(0, 2)", [](double x) { return Laguerre(0, 2, x); }, [](double x) { return x * x - 4 * x + 2; }},
        // -3! L_3(x) for L_3 = (-x^3 + 9x^2 - 18x + 6)/6.
        {"Laguerre(0, 3)", [](double x) { return Laguerre(0, 3, x); },
         [](double x) { return x * x * x - 9 * x * x + 18 * x - 6; }},
        // 2! L_2^(3)(x) = x^2 - 2(alpha + 2)x + (alpha + 2)(alpha + 1).
        {"Laguerre(3, 2)", [](double x) { return Laguerre(3, 2, x); }, [](double x) { return x * x - 10 * x + 20; }},
        {"Hermite(2)", [](double x) { return Hermite(2, x); }, [](double x) { return 4 * x * x - 2; }},
        {"Hermite(5)", [](double x) { return Hermite(5, x); },
         [](double x) { return 32 * el::pow(x, 5) - 160 * x * x * x + 120 * x; }},
        {"Legendre(2)", [](double x) { return Legendre(2, x); }, [](double x) { return (3 * x * x - 1) / 2; }},
        {"Legendre(4)", [](double x) { return Legendre(4, x); },
         [](double x) { return (35 * el::pow(x, 4) - 30 * x * x + 3) / 8; }},
        {"ChebyshevHermite(2)", [](double x) { return ChebyshevHermite(2, x); }, [](double x) { return x * x - 1; }},
        {"ChebyshevHermite(3)", [](double x) { return ChebyshevHermite(3, x); },
         [](double x) { return -x * x * x + 3 * x; }},
        {"Bernoulli(1)", [](double x) { return Bernoulli(1, x); }, [](double x) { return x - 0.5; }},
        {"Bernoulli(2)", [](double x) { return Bernoulli(2, x); }, [](double x) { return x * x - x + 1.0 / 6; }},
        {"Bernoulli(3)", [](double x) { return Bernoulli(3, x); },
         [](double x) { return x * x * x - 1.5 * x * x + 0.5 * x; }},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.what);
        for (double x : {-2.0, -0.7, 0.3, 0.9, 1.5, 4.0}) {
            SCOPED_TRACE(x);
            // The binomial weights of Bernoulli carry the rounding of exp and ln.
            EXPECT_TRUE(within(f.routine(x), f.formula(x), abs_tol(1e-12 * (1 + std::fabs(f.formula(x))))));
        }
    }
    EXPECT_BITS(ChebyshevHermite(1, 2.0), -2.0);
}

TEST(Polynomials, BernoulliNumbersAtZeroAndOneHalf) {
    // B_n(0) are the Bernoulli numbers (exact fractions); B_n(1/2) = -(1 - 2^(1-n)) B_n.
    const std::vector<std::pair<tv_long, double>> numbers = {
        {2, 1.0 / 6},  {4, -1.0 / 30}, {10, 5.0 / 66}, {20, -174611.0 / 330}, {30, 8615841276005.0 / 14322},
    };
    for (const auto& b : numbers) {
        SCOPED_TRACE(b.first);
        // The rounding of the weights grows with the degree: 2.5e-14 at 10, 2.4e-12 at 30.
        EXPECT_TRUE(within(Bernoulli(b.first, 0.0), b.second, rel(5e-12)));
        const double half = -(1.0 - el::pow(2.0, 1.0 - b.first)) * b.second;
        EXPECT_TRUE(within(Bernoulli(b.first, 0.5), half, rel(5e-12)));
    }
}

TEST(Polynomials, DegreeZeroIsOneAndNegativeDegreesAreOurNaN) {
    for (double x : {0.0, -5.0, 1e300, kInf, kNaN}) {
        EXPECT_BITS(Bernoulli(0, x), 1.0);
        EXPECT_BITS(Hermite(0, x), 1.0);
        EXPECT_BITS(Legendre(0, x), 1.0);
        EXPECT_BITS(ChebyshevHermite(0, x), 1.0);
        for (tv_long alpha : std::vector<tv_long>{0, -7, kMaxLong}) EXPECT_BITS(Laguerre(alpha, 0, x), 1.0);
    }
    for (tv_long n : std::vector<tv_long>{-1, -2, kMinLong}) {
        EXPECT_TRUE(std::isnan(Hermite(n, 0.5)));
        EXPECT_TRUE(std::isnan(Legendre(n, 0.5)));
        EXPECT_TRUE(std::isnan(ChebyshevHermite(n, 0.5)));
        EXPECT_TRUE(std::isnan(Laguerre(0, n, 0.5)));
    }
    // Bernoulli's sum is empty for n < 0: x^n - 0/(n + 1), NaN for n = -1.
    EXPECT_TRUE(std::isnan(Bernoulli(-1, 2.0)));
    EXPECT_BITS(Bernoulli(-2, 2.0), 0.25);
    EXPECT_BITS(Bernoulli(-3, 0.5), 8.0);
}

TEST(Polynomials, NaNArgumentsAndHugeDegreesReturnPromptly) {
    // A NaN stays NaN up the recurrence, so evaluation stops at the first one.
    EXPECT_TRUE(std::isnan(Hermite(kMaxLong, kNaN)));
    EXPECT_TRUE(std::isnan(Legendre(kMaxLong, kNaN)));
    EXPECT_TRUE(std::isnan(ChebyshevHermite(kMaxLong, kNaN)));
    EXPECT_TRUE(std::isnan(Laguerre(3, kMaxLong, kNaN)));
    EXPECT_TRUE(std::isnan(Bernoulli(kMaxLong, kNaN)));
    EXPECT_TRUE(std::isnan(Bernoulli(kMaxLong, 0.5)));
    // Infinities give inf - inf within a few degrees.
    EXPECT_TRUE(std::isnan(Hermite(kMaxLong, kInf)));
    EXPECT_TRUE(std::isnan(Bernoulli(5, kInf)));
}

TEST(Polynomials, BernoulliReachesNaNLongBeforeItsDegreeCap) {
    // The binomial weights and the values overflow and meet as inf - inf by
    // degree 258 for every argument below: degrees past the cap (4096) would
    // therefore be NaN even if they were evaluated.
    std::vector<double> xs = {0.0, -0.0, 0.25, 0.5, 0.75, 1.0, -1.0, 2.0, 10.0, -10.0, 1e-300, -1e-300, 1e300};
    for (int e = -300; e <= 300; e += 25) xs.push_back(el::pow(10.0, e));
    for (double x : xs) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(std::isnan(Bernoulli(258, x)));
    }
}

struct CombinationCase {
    tv_long n, k;
    double expected;
};

TEST(Combinatorics, LogFactorialAgainstR) {
    // R 4.x: n <- c(1,2,5,10,20,100,170,1000); cat(sprintf("{%s, %.17g},\n", n, lfactorial(n)), sep="")
    const std::vector<std::pair<tv_long, double>> cases = {
        {1, 0},
        {2, 0.69314718055994529},
        {5, 4.7874917427820458},
        {10, 15.104412573075519},
        {20, 42.335616460753485},
        {100, 363.73937555556347},
        {170, 706.57306224578747},
        {1000, 5912.1281784881639},
    };
    // The sum of n logarithms rounds once per term: a few ulps.
    for (const auto& c : cases) EXPECT_TRUE(within(LogFactorial(c.first), c.second, ulps(8))) << c.first;
    for (tv_long n : std::vector<tv_long>{0, -1, -100, kMinLong}) EXPECT_BITS(LogFactorial(n), 0.0);
    // Summed afresh in ascending order.
    double s = 0.0;
    for (int i = 1; i <= 50; ++i) s = s + el::log(static_cast<double>(i));
    EXPECT_BITS(LogFactorial(tv_long{50}), s);
}

TEST(Combinatorics, CombinationAgainstRAndItsRoundings) {
    // R 4.x: n <- c(5,10,30,52,100,60); k <- c(2,5,15,5,50,30);
    //        cat(sprintf("{%s, %s, %.17g},\n", n, k, choose(n,k)), sep="")
    const std::vector<CombinationCase> cases = {
        {5, 2, 10},           {10, 5, 252},          {30, 15, 155117520},
        {52, 5, 2598960},     {100, 50, 1.0089134454556308e+29}, {60, 30, 1.1826458156486115e+17},
    };
    // exp of a difference of sums near 300: relative error up to about 300 ulps of 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.n << " over " << c.k);
        EXPECT_TRUE(within(Combination(c.n, c.k), c.expected, rel(1e-13)));
    }
    // Not rounded to an integer: the exponent carries the logarithms' rounding.
    const double c10 = Combination(tv_long{10}, tv_long{5});
    EXPECT_BITS(c10, el::exp((LogFactorial(tv_long{10}) - LogFactorial(tv_long{5})) - LogFactorial(tv_long{5})));
    // (n, 0) and (n, n): the exponent is exactly 0.
    for (tv_long n : {0, 1, 7, 300}) {
        EXPECT_BITS(Combination(n, tv_long{0}), 1.0);
        EXPECT_BITS(Combination(n, n), 1.0);
    }
    // Outside 0 <= k <= n the result is not 0.
    EXPECT_BITS(Combination(tv_long{5}, tv_long{7}), el::exp(LogFactorial(tv_long{5}) - LogFactorial(tv_long{7})));
    EXPECT_TRUE(within(Combination(tv_long{5}, tv_long{7}), 120.0 / 5040.0, rel(1e-14)));
    EXPECT_BITS(Combination(tv_long{4}, tv_long{-2}), el::exp(LogFactorial(tv_long{4}) - LogFactorial(tv_long{6})));
}

TEST(Combinatorics, CombinationFormsNMinusKIn32Bits) {
    // 5 - (-2^31) wraps to -2^31 + 5, whose log-factorial is 0: the result is
    // exp(ln 5!) and comes at once (an unwrapped difference would need 2^31 logs).
    EXPECT_BITS(Combination(tv_long{5}, kMinLong), el::exp(LogFactorial(tv_long{5})));
}

}  // namespace
