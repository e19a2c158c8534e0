// Curve fitting: the fits against R's lm on the transformed variables, points
// lying exactly on a model, the guards and the points the logistic fit leaves
// out, and the integer power.
#include "foundations/elementary.hpp"
#include "support/check.hpp"
#include "tavrel.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace {

using tvtest::kInf;
using tvtest::kNaN;
using tvtest::rel;
using tvtest::ulps;
using tvtest::within;
using Vec = std::vector<double>;

constexpr double kSentinel = -12345.5;

TEST(CurveFittingPow, RepeatedMultiplication) {
    struct Row {
        double x;
        tv_long k;
        double expected;
    };
    const double x11 = 1.1;
    const Row rows[] = {
        {2.0, 0, 1.0},        {2.0, -1, 1.0},  {kNaN, -7, 1.0},      {kNaN, 0, 1.0},
        {3.5, 1, 3.5},        {-2.0, 3, -8.0}, {-2.0, 4, 16.0},      {0.0, 5, 0.0},
        {x11, 3, x11 * x11 * x11},  // rounded after each product, left to right
        {2.0, 1024, kInf},    {kInf, 2, kInf}, {0.5, 1075, 0.0},
    };
    for (const Row& r : rows) {
        EXPECT_BITS(Pow(r.x, r.k), r.expected) << r.x << "^" << r.k;
    }
    double p = 1.0;
    for (int i = 0; i < 25; ++i) p = p * 0.7;
    EXPECT_BITS(Pow(0.7, 25), p);
}

TEST(CurveFittingPieceLinear, SegmentsAndGuards) {
    const Vec x = {-1.0, 0.5, 2.0, 3.25};
    const Vec y = {4.0, 1.0, 2.5, -0.75};
    tvtest::Guarded<double> a(3, kSentinel, kSentinel), b(3, kSentinel, kSentinel);
    EXPECT_EQ(PieceLinearFunction(y.data(), x.data(), 4, a.data(), b.data()), StatusOk);
    for (int i = 0; i < 3; ++i) {
        const double dx = x[i + 1] - x[i];
        EXPECT_BITS(a[i], (x[i + 1] * y[i] - x[i] * y[i + 1]) / dx);
        EXPECT_BITS(b[i], (y[i + 1] - y[i]) / dx);
        // Each segment passes through both of its points.
        EXPECT_TRUE(within(a[i] + b[i] * x[i], y[i], tvtest::abs_tol(1e-14)));
        EXPECT_TRUE(within(a[i] + b[i] * x[i + 1], y[i + 1], tvtest::abs_tol(1e-14)));
    }
    EXPECT_TRUE(a.intact() && b.intact());

    // One point: no segment, nothing written.
    tvtest::Guarded<double> a1(0, 0.0, kSentinel), b1(0, 0.0, kSentinel);
    EXPECT_EQ(PieceLinearFunction(y.data(), x.data(), 1, a1.data(), b1.data()), StatusOk);
    EXPECT_EQ(PieceLinearFunction(y.data(), x.data(), 0, a1.data(), b1.data()), StatusOk);
    EXPECT_EQ(PieceLinearFunction(y.data(), x.data(), -3, a1.data(), b1.data()), StatusOk);
    EXPECT_TRUE(a1.intact() && b1.intact());

    // A repeated x stops at that pair: the segments before it are written,
    // none after.
    const Vec xr = {0.0, 1.0, 1.0, 2.0};
    tvtest::Guarded<double> a2(3, kSentinel, kSentinel), b2(3, kSentinel, kSentinel);
    EXPECT_EQ(PieceLinearFunction(y.data(), xr.data(), 4, a2.data(), b2.data()), StatusDegenerate);
    EXPECT_BITS(a2[0], 4.0);
    EXPECT_BITS(b2[0], -3.0);
    EXPECT_BITS(a2[1], kSentinel);
    EXPECT_BITS(b2[2], kSentinel);
    const Vec x0 = {1.0, 1.0};
    EXPECT_EQ(PieceLinearFunction(y.data(), x0.data(), 2, a2.data(), b2.data()), StatusDegenerate);
    EXPECT_BITS(a2[0], 4.0);  // unchanged from the call before
}

// One data set for the six least-squares models and two polynomial ranges.
// Reference values from R:
// Rscript -e 'options(digits=17); x<-c(0.5,1.2,2.0,2.7,3.5,4.1,5.3); y<-c(1.9,3.1,4.4,5.0,6.8,7.1,9.6);
//   e<-coef(lm(log(y)~x)); cat(exp(e[1]), e[2]); p<-coef(lm(log(y)~log(x))); cat(exp(p[1]), p[2]);
//   h<-coef(lm(y~I(1/x))); cat(h[2], h[1]); cat(coef(lm(log(y)~0+x+log(x))));
//   cat(coef(lm(y~x+log(x)))); cat(coef(lm(y~x+I(x^2)))); cat(coef(lm(y~0+x+I(x^2)+I(x^3)))); cat(mean(y))'
const Vec kX = {0.5, 1.2, 2.0, 2.7, 3.5, 4.1, 5.3};
const Vec kY = {1.9, 3.1, 4.4, 5.0, 6.8, 7.1, 9.6};

struct FitRow {
    const char* name;
    std::function<tv_long(double*)> fit;
    Vec expected;
    tvtest::Tolerance tol;
};

TEST(CurveFitting, AgainstR) {
    const double* y = kY.data();
    const double* x = kX.data();
    const FitRow rows[] = {
        {"exponent", [&](double* p) { return ExponentFunction(y, x, 7, p); },
         {2.0027439762914701, 0.31820991435210028}, rel(1e-13)},
        {"power", [&](double* p) { return PowerFunction(y, x, 7, p); },
         {2.844677568178422, 0.6691321429716095}, rel(1e-13)},
        {"hyperbola", [&](double* p) { return HyperFunction(y, x, 7, p); },
         {-3.2540473009571889, 7.4699137290170992}, rel(1e-13)},
        {"exp-power", [&](double* p) { return ExpPowerFunction(y, x, 7, p); },
         {0.65545741173392258, -0.44651324058750053}, rel(1e-13)},
        {"logarithm", [&](double* p) { return LogarithmFunction(y, x, 7, p); },
         {1.064908902253797, 1.6185174866982674, -0.14377074316729449}, rel(1e-12)},
        {"polynomial 0..2", [&](double* p) { return PolynomialFunction(y, x, 0, 2, 7, p); },
         {1.3324934883374409, 1.3551995346448378, 0.034467340125374842}, rel(1e-12)},
        {"polynomial 1..3", [&](double* p) { return PolynomialFunction(y, x, 1, 3, 7, p); },
         {3.3730866166808697, -0.73818734024871646, 0.083864517644195183}, rel(1e-12)},
        // lo = hi = 0: A = n, r = Sy, so the constant is the mean of y.
        {"polynomial 0..0", [&](double* p) { return PolynomialFunction(y, x, 0, 0, 7, p); },
         {5.4142857142857146}, ulps(1)},
    };
    for (const FitRow& r : rows) {
        tvtest::Guarded<double> p(r.expected.size(), kSentinel, kSentinel);
        EXPECT_EQ(r.fit(p.data()), StatusOk) << r.name;
        for (std::size_t j = 0; j < r.expected.size(); ++j) {
            EXPECT_TRUE(within(p[j], r.expected[j], r.tol)) << r.name << " p" << j;
        }
        EXPECT_TRUE(p.intact()) << r.name;
    }
}

// Points lying exactly on each model give its parameters back up to rounding.
TEST(CurveFitting, ExactModelsRecovered) {
    const Vec x = {0.5, 1.0, 2.0, 3.0, 4.5, 6.0};
    const std::size_t n = x.size();
    auto on = [&](const std::function<double(double)>& f) {
        Vec y(n);
        for (std::size_t i = 0; i < n; ++i) y[i] = f(x[i]);
        return y;
    };
    const Vec ylog = on([](double t) { return 1.0 + 2.0 * t + 3.0 * tv::internal::log(t); });
    double p[3];
    EXPECT_EQ(LogarithmFunction(ylog.data(), x.data(), 6, p), StatusOk);
    EXPECT_TRUE(within(p[0], 1.0, rel(1e-12)));
    EXPECT_TRUE(within(p[1], 2.0, rel(1e-12)));
    EXPECT_TRUE(within(p[2], 3.0, rel(1e-12)));

    const Vec yexp = on([](double t) { return 2.5 * tv::internal::exp(-0.4 * t); });
    EXPECT_EQ(ExponentFunction(yexp.data(), x.data(), 6, p), StatusOk);
    EXPECT_TRUE(within(p[0], 2.5, rel(1e-13)));
    EXPECT_TRUE(within(p[1], -0.4, rel(1e-13)));

    const Vec ypow = on([](double t) { return 1.5 * tv::internal::pow(t, 0.75); });
    EXPECT_EQ(PowerFunction(ypow.data(), x.data(), 6, p), StatusOk);
    EXPECT_TRUE(within(p[0], 1.5, rel(1e-13)));
    EXPECT_TRUE(within(p[1], 0.75, rel(1e-13)));

    const Vec yep = on([](double t) { return tv::internal::exp(0.3 * t) * tv::internal::pow(t, -1.25); });
    EXPECT_EQ(ExpPowerFunction(yep.data(), x.data(), 6, p), StatusOk);
    EXPECT_TRUE(within(p[0], 0.3, rel(1e-12)));
    EXPECT_TRUE(within(p[1], -1.25, rel(1e-12)));

    const Vec ypoly = on([](double t) { return 0.5 - t + 0.25 * t * t * t; });
    double c[4];
    EXPECT_EQ(PolynomialFunction(ypoly.data(), x.data(), 0, 3, 6, c), StatusOk);
    EXPECT_TRUE(within(c[0], 0.5, rel(1e-11)));
    EXPECT_TRUE(within(c[1], -1.0, rel(1e-11)));
    EXPECT_TRUE(within(c[2], 0.0, tvtest::abs_tol(1e-11)));
    EXPECT_TRUE(within(c[3], 0.25, rel(1e-11)));

    // The hyperbola accepts negative x.
    const Vec xh = {-2.0, -1.0, -0.5, 1.0, 2.0, 4.0};
    Vec yh(6);
    for (int i = 0; i < 6; ++i) yh[i] = 2.0 / xh[i] + 1.0;
    EXPECT_EQ(HyperFunction(yh.data(), xh.data(), 6, p), StatusOk);
    EXPECT_TRUE(within(p[0], 2.0, rel(1e-14)));
    EXPECT_TRUE(within(p[1], 1.0, rel(1e-14)));
}

// Every guard, with where it fires: a bad point anywhere returns
// StatusDegenerate, and too few points fail the last pivot.
TEST(CurveFitting, DegenerateData) {
    const Vec x = {1.0, 2.0, 3.0, 4.0};
    const Vec y = {2.0, 3.0, 5.0, 9.0};
    const Vec xzero = {1.0, 2.0, 0.0, 4.0};
    const Vec xneg = {1.0, -2.0, 3.0, 4.0};
    const Vec yzero = {2.0, 3.0, 0.0, 9.0};
    const Vec yneg = {2.0, -3.0, 5.0, 9.0};
    const Vec xconst = {2.0, 2.0, 2.0, 2.0};
    struct Row {
        const char* name;
        std::function<tv_long(double*)> fit;
    };
    const Row rows[] = {
        {"exponent y = 0", [&](double* p) { return ExponentFunction(yzero.data(), x.data(), 4, p); }},
        {"exponent y < 0", [&](double* p) { return ExponentFunction(yneg.data(), x.data(), 4, p); }},
        {"exponent x constant", [&](double* p) { return ExponentFunction(y.data(), xconst.data(), 4, p); }},
        {"exponent n = 0", [&](double* p) { return ExponentFunction(y.data(), x.data(), 0, p); }},
        {"power x = 0", [&](double* p) { return PowerFunction(y.data(), xzero.data(), 4, p); }},
        {"power x < 0", [&](double* p) { return PowerFunction(y.data(), xneg.data(), 4, p); }},
        {"power y = 0", [&](double* p) { return PowerFunction(yzero.data(), x.data(), 4, p); }},
        {"power one point", [&](double* p) { return PowerFunction(y.data(), x.data(), 1, p); }},
        {"power x constant", [&](double* p) { return PowerFunction(y.data(), xconst.data(), 4, p); }},
        {"hyperbola x = 0", [&](double* p) { return HyperFunction(y.data(), xzero.data(), 4, p); }},
        {"hyperbola n = 0", [&](double* p) { return HyperFunction(y.data(), x.data(), 0, p); }},
        {"exp-power x = 0", [&](double* p) { return ExpPowerFunction(y.data(), xzero.data(), 4, p); }},
        {"exp-power y = 0", [&](double* p) { return ExpPowerFunction(yzero.data(), x.data(), 4, p); }},
        {"exp-power one point", [&](double* p) { return ExpPowerFunction(y.data(), x.data(), 1, p); }},
        {"logarithm x = 0", [&](double* p) { return LogarithmFunction(y.data(), xzero.data(), 4, p); }},
        {"logarithm x < 0", [&](double* p) { return LogarithmFunction(y.data(), xneg.data(), 4, p); }},
        {"logarithm two points", [&](double* p) { return LogarithmFunction(y.data(), x.data(), 2, p); }},
        {"logarithm n = -1", [&](double* p) { return LogarithmFunction(y.data(), x.data(), -1, p); }},
        {"polynomial x constant", [&](double* p) { return PolynomialFunction(y.data(), xconst.data(), 0, 1, 4, p); }},
        {"polynomial n = 0", [&](double* p) { return PolynomialFunction(y.data(), x.data(), 0, 1, 0, p); }},
        {"polynomial 2 points, 3 coefficients", [&](double* p) {
             return PolynomialFunction(y.data(), x.data(), 0, 2, 2, p);
         }},
        {"exponent one point", [&](double* p) { return ExponentFunction(y.data(), x.data(), 1, p); }},
        {"hyperbola one point", [&](double* p) { return HyperFunction(y.data(), x.data(), 1, p); }},
        {"logistic no points", [&](double* p) { return LogisticFunction(y.data(), x.data(), 0, p); }},
        {"polynomial lo > hi", [&](double* p) { return PolynomialFunction(y.data(), x.data(), 2, 1, 4, p); }},
        // Exponents 2 lo .. 2 hi would leave the 32-bit range.
        {"polynomial 2 hi > 2^31", [&](double* p) {
             return PolynomialFunction(y.data(), x.data(), 1073741824, 1073741825, 4, p);
         }},
        {"polynomial 2 lo < -2^31", [&](double* p) {
             return PolynomialFunction(y.data(), x.data(), -1073741825, -1073741824, 4, p);
         }},
    };
    for (const Row& r : rows) {
        tvtest::Guarded<double> p(3, 0.0, kSentinel);
        EXPECT_EQ(r.fit(p.data()), StatusDegenerate) << r.name;
        EXPECT_TRUE(p.intact()) << r.name;
    }

    // The polynomial fit writes c even when the elimination fails.
    tvtest::Guarded<double> c2(2, kSentinel, kSentinel);
    EXPECT_EQ(PolynomialFunction(y.data(), xconst.data(), 0, 1, 4, c2.data()), StatusDegenerate);
    EXPECT_FALSE(tvtest::bits(c2[0]) == tvtest::bits(kSentinel));
    EXPECT_FALSE(tvtest::bits(c2[1]) == tvtest::bits(kSentinel));
    EXPECT_TRUE(c2.intact());

    // A coefficient count whose square passes 2^31 - 1 is refused before any
    // storage is asked for or any output written.
    tvtest::Guarded<double> c(1, kSentinel, kSentinel);
    EXPECT_EQ(PolynomialFunction(y.data(), x.data(), 0, 46340, 4, c.data()), StatusNoMemory);
    EXPECT_BITS(c[0], kSentinel);
    EXPECT_TRUE(c.intact());
}

// ExponentFunction divides by Sx, so x summing to exactly 0 is refused even
// though the line is defined, and p is left untouched on every refusal.
TEST(CurveFittingExponent, ZeroSumOfXRefused) {
    const Vec x = {-1.0, 0.0, 1.0};
    const Vec y = {1.0, 2.0, 4.0};
    const Vec yneg = {1.0, 2.0, -4.0};
    double p[2] = {kSentinel, kSentinel};
    EXPECT_EQ(ExponentFunction(y.data(), x.data(), 3, p), StatusDegenerate);
    EXPECT_EQ(ExponentFunction(yneg.data(), x.data(), 3, p), StatusDegenerate);
    EXPECT_BITS(p[0], kSentinel);
    EXPECT_BITS(p[1], kSentinel);
    // Shifting x by 1 makes it acceptable: ln y = ln 2 + ln 2 (x - 1) exactly.
    const Vec x1 = {0.0, 1.0, 2.0};
    EXPECT_EQ(ExponentFunction(y.data(), x1.data(), 3, p), StatusOk);
    EXPECT_TRUE(within(p[0], 1.0, rel(1e-15)));
    EXPECT_TRUE(within(p[1], 0.69314718055994531, rel(1e-15)));
}

// Logistic: K is the largest y; the points with x == 0 and those where y
// reaches K take no part, so adding them changes no bit of the fit.
// Reference: Rscript -e 'options(digits=17); x<-c(0,1,2,3,4,5,6); y<-c(0.5,1.2,2.6,4.4,6.1,7.9,8.3);
//   K<-max(y); u<-x!=0 & y<K; cat(K, coef(lm(log(K/y[u]-1)~x[u])))'
TEST(CurveFittingLogistic, PointsLeftOut) {
    const Vec x = {0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0};
    const Vec y = {0.5, 1.2, 2.6, 4.4, 6.1, 7.9, 8.3};
    double p[3];
    EXPECT_EQ(LogisticFunction(y.data(), x.data(), 7, p), StatusOk);
    EXPECT_BITS(p[0], 8.3);
    EXPECT_TRUE(within(p[1], 3.0858148867718134, rel(1e-13)));
    EXPECT_TRUE(within(p[2], -1.1326639577828952, rel(1e-13)));

    // The same five used points with K set by a separate maximum: the same bits.
    const Vec xs = {7.0, 1.0, 2.0, 0.0, 3.0, 4.0, 5.0};
    const Vec ys = {8.3, 1.2, 2.6, 0.25, 4.4, 6.1, 7.9};
    double q[3];
    EXPECT_EQ(LogisticFunction(ys.data(), xs.data(), 7, q), StatusOk);
    EXPECT_BITS(q[0], p[0]);
    EXPECT_BITS(q[1], p[1]);
    EXPECT_BITS(q[2], p[2]);

    // Fewer than two usable points: StatusDegenerate with K in p_0.
    const Vec xf = {0.0, 1.0, 2.0, 3.0};
    const Vec yf = {1.0, 2.0, 5.0, 5.0};
    tvtest::Guarded<double> g(3, kSentinel, kSentinel);
    EXPECT_EQ(LogisticFunction(yf.data(), xf.data(), 4, g.data()), StatusDegenerate);
    EXPECT_BITS(g[0], 5.0);
    EXPECT_TRUE(g.intact());

    // A zero y is refused at once, K already written.
    const Vec yz = {1.0, 0.0, 5.0, 4.0};
    EXPECT_EQ(LogisticFunction(yz.data(), xf.data(), 4, g.data()), StatusDegenerate);
    EXPECT_BITS(g[0], 5.0);
    EXPECT_TRUE(g.intact());
}

}  // namespace
