// Tests of the local polynomial weights, the moving polynomial smoother with
// its t band, and the discrete Fourier coefficients.
#include "support/check.hpp"
#include "tavrel.h"

#include <cmath>
#include <vector>

namespace {

using tvtest::abs_tol;
using tvtest::rel;
using tvtest::within;
using Vec = std::vector<double>;

constexpr double kSentinel = -777.0;
constexpr double kPi = 3.141592653589793;

TEST(SmoothingWeights, LineOverThreePoints) {
    // Coefficient 0 weights 1/3 each; coefficient 1 weights -1/2, 0, 1/2.
    Vec inv(4), W(6);
    ASSERT_EQ(Weights(1, 1, inv.data(), W.data()), StatusOk);
    const Vec inv_expected = {1.0 / 3, 0.0, 0.0, 0.5};
    const Vec W_expected = {1.0 / 3, -0.5, 1.0 / 3, 0.0, 1.0 / 3, 0.5};
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(within(inv[i], inv_expected[i], abs_tol(1e-15))) << i;
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(within(W[i], W_expected[i], abs_tol(1e-15))) << i;
}

TEST(SmoothingWeights, DegreeZeroIsThePlainMean) {
    for (tv_long m : {0, 1, 3, 10}) {
        const int points = 2 * m + 1;
        Vec inv(1), W(points);
        ASSERT_EQ(Weights(m, 0, inv.data(), W.data()), StatusOk) << m;
        EXPECT_TRUE(within(inv[0], 1.0 / points, tvtest::ulps(2))) << m;
        for (int k = 0; k < points; ++k) EXPECT_TRUE(within(W[k], 1.0 / points, tvtest::ulps(4))) << m << " " << k;
    }
}

TEST(SmoothingWeights, QuadraticOverFivePointsGivesSavitzkyGolay) {
    // The classic 5-point quadratic smoothing weights (-3, 12, 17, 12, -3)/35
    // for c_0, and (-2, -1, 0, 1, 2)/10 for the slope c_1.
    Vec inv(9), W(15);
    ASSERT_EQ(Weights(2, 2, inv.data(), W.data()), StatusOk);
    const double c0[5] = {-3.0 / 35, 12.0 / 35, 17.0 / 35, 12.0 / 35, -3.0 / 35};
    const double c1[5] = {-0.2, -0.1, 0.0, 0.1, 0.2};
    for (int k = 0; k < 5; ++k) {
        EXPECT_TRUE(within(W[0 + 3 * k], c0[k], abs_tol(1e-14))) << k;
        EXPECT_TRUE(within(W[1 + 3 * k], c1[k], abs_tol(1e-14))) << k;
    }
    EXPECT_TRUE(within(inv[0], 17.0 / 35, abs_tol(1e-14)));
}

TEST(SmoothingWeights, SingularAndBadSizes) {
    // deg + 1 > 2m + 1: V^T V is singular; W receives only as many entries of
    // V^T V (4 x 4 here, 16 entries) as it holds (12), nothing outside it.
    tvtest::Guarded<double> inv(16, 0.0, kSentinel), W(12, 0.0, kSentinel);
    EXPECT_EQ(Weights(1, 3, inv.data(), W.data()), StatusDegenerate);
    EXPECT_TRUE(inv.intact());
    EXPECT_TRUE(W.intact());
    // V^T V(i, j) = sum over k = -1..1 of k^(i+j): 3, 0, 2, 0 in the first column.
    EXPECT_EQ(W[0], 3.0);
    EXPECT_EQ(W[1], 0.0);
    EXPECT_EQ(W[2], 2.0);

    for (auto [m, deg] : {std::pair<tv_long, tv_long>{-1, 0}, {2, -1}, {-3, -3}}) {
        tvtest::Guarded<double> i1(4, 5.0, kSentinel), w1(4, 5.0, kSentinel);
        EXPECT_EQ(Weights(m, deg, i1.data(), w1.data()), StatusDegenerate) << m << " " << deg;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(w1[i], 5.0);
        EXPECT_TRUE(i1.intact() && w1.intact());
    }
}

struct Band {
    Vec s, hi, lo;
    explicit Band(size_t n) : s(n), hi(n), lo(n) {}
};

Band smooth(const Vec& y, tv_long m, tv_long deg, double level) {
    Band b(y.size());
    MovingAverage(y.data(), b.s.data(), b.hi.data(), b.lo.data(), static_cast<tv_long>(y.size()), m, deg, level);
    return b;
}

TEST(SmoothingMovingAverage, QuadraticFiveAgainstR) {
    // Rscript: y <- c(2.1,3.4,2.9,4.8,5.1,4.4,6.3,7.0); m <- 2; k <- -m:m
    //   each window w: f <- lm(w ~ k + I(k^2)); s = coef(f)[1], sd = summary(f)$sigma;
    //   edges predict(first/last fit, data.frame(k = -m:-1 / 1:m)) with that fit's sigma;
    //   d <- solve(crossprod(outer(k, 0:2, "^")))[1,1]; t <- qt(0.975, 2)
    //   hi = s + t*d*sd, lo = s - t*d*sd   (options(digits=17))
    const Vec y = {2.1, 3.4, 2.9, 4.8, 5.1, 4.4, 6.3, 7.0};
    const Vec s = {2.2371428571428575, 2.8914285714285715, 3.6028571428571428, 4.4057142857142848,
                   4.8428571428571425, 5.0342857142857138, 5.8371428571428572, 7.1257142857142854};
    const Vec hi = {3.6884835467858741, 4.3427692610715880, 5.0541978325001597, 6.1902427727965286,
                    6.8758147111663908, 6.3446509633835380, 7.1475081062406822, 8.4360795348121105};
    const Vec lo = {0.78580216749984078, 1.44008788178555469, 2.15151645321412577, 2.62118579863204149,
                    2.80989957454789430, 3.72392046518788922, 4.52677760804503215, 5.81534903661646041};
    const Band b = smooth(y, 2, 2, 0.95);
    for (size_t i = 0; i < y.size(); ++i) {
        EXPECT_TRUE(within(b.s[i], s[i], rel(1e-13))) << i;
        // The t quantile is the bisection inverse with tolerance 1e-6 on the
        // probability, so the band half-width agrees to about 1e-5 relative.
        EXPECT_TRUE(within(b.hi[i] - b.s[i], hi[i] - s[i], rel(1e-4))) << i;
        EXPECT_TRUE(within(b.s[i] - b.lo[i], s[i] - lo[i], rel(1e-4))) << i;
    }
}

TEST(SmoothingMovingAverage, DegreeZeroIsTheRunningMean) {
    // Rscript: stats::filter(c(2.1,3.4,2.9,4.8,5.1,4.4,6.3,7.0), rep(1/3,3))
    // at the centres; each edge takes the mean of its end window.
    const Vec y = {2.1, 3.4, 2.9, 4.8, 5.1, 4.4, 6.3, 7.0};
    const Vec centre = {2.7999999999999998, 3.6999999999999997, 4.2666666666666666,
                        4.7666666666666666, 5.2666666666666657, 5.8999999999999995};
    const Band b = smooth(y, 1, 0, 0.9);
    for (size_t c = 1; c + 1 < y.size(); ++c) EXPECT_TRUE(within(b.s[c], centre[c - 1], rel(1e-14))) << c;
    EXPECT_BITS(b.s[0], b.s[1]);
    EXPECT_BITS(b.s[7], b.s[6]);
    for (size_t i = 0; i < y.size(); ++i) EXPECT_TRUE(b.lo[i] < b.s[i] && b.s[i] < b.hi[i]) << i;
}

TEST(SmoothingMovingAverage, ReproducesPolynomialsUpToItsDegree) {
    // A series that is a polynomial of degree <= deg is fitted exactly at
    // every position, edges included, with a zero spread.
    struct Case {
        tv_long m, deg;
        int degree;  // of the series
    };
    for (const Case c : {Case{1, 1, 1}, Case{2, 2, 2}, Case{3, 2, 1}, Case{4, 3, 3}, Case{2, 0, 0}}) {
        Vec y(13);
        for (int i = 0; i < 13; ++i) {
            const double x = i;
            y[i] = c.degree == 0 ? 4.5 : c.degree == 1 ? 3 - 2 * x : c.degree == 2 ? 1 + 0.5 * x - 0.25 * x * x
                                                                                     : 2 - x + 0.1 * x * x * x;
        }
        const Band b = smooth(y, c.m, c.deg, 0.95);
        for (int i = 0; i < 13; ++i) {
            EXPECT_TRUE(within(b.s[i], y[i], abs_tol(1e-11))) << c.m << " " << c.deg << " at " << i;
            EXPECT_TRUE(within(b.hi[i], b.s[i], abs_tol(1e-9))) << c.m << " " << c.deg << " at " << i;
            EXPECT_TRUE(within(b.lo[i], b.s[i], abs_tol(1e-9))) << c.m << " " << c.deg << " at " << i;
        }
    }
}

TEST(SmoothingMovingAverage, SingleWindowSharesItsSpread) {
    // N = 2m + 1: one centre, and every position takes its band half-width.
    const Vec y = {1.0, 4.0, 2.0, 5.0, 3.0};
    const Band b = smooth(y, 2, 1, 0.95);
    const double half = b.hi[2] - b.s[2];
    EXPECT_GT(half, 0.0);
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(within(b.hi[i] - b.s[i], half, abs_tol(1e-12))) << i;
        EXPECT_TRUE(within(b.s[i] - b.lo[i], half, abs_tol(1e-12))) << i;
    }
    // The line fitted to 1, 4, 2, 5, 3 is 3 + 0.5 k.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(within(b.s[i], 3 + 0.5 * (i - 2), abs_tol(1e-13))) << i;
}

TEST(SmoothingMovingAverage, OutOfDomainSizesReadAndWriteNothingOutside) {
    const Vec y = {1.0, 2.0, 4.0};
    struct Case {
        tv_long N, m, deg;
        bool writes;
    };
    // Window larger than the series, negative half-width or degree: NaN
    // throughout; N <= 0: nothing written.
    for (const Case c : {Case{3, 2, 1, true}, Case{3, 5, 0, true}, Case{3, -1, 0, true}, Case{3, 1, -2, true},
                         Case{0, 1, 0, false}, Case{-4, 1, 0, false}}) {
        tvtest::Guarded<double> yy(y, kSentinel), s(3, 9.0, kSentinel), hi(3, 9.0, kSentinel), lo(3, 9.0, kSentinel);
        MovingAverage(yy.data(), s.data(), hi.data(), lo.data(), c.N, c.m, c.deg, 0.95);
        EXPECT_TRUE(s.intact() && hi.intact() && lo.intact());
        for (int i = 0; i < 3; ++i) {
            if (c.writes) {
                EXPECT_TRUE(std::isnan(s[i]) && std::isnan(hi[i]) && std::isnan(lo[i])) << c.N << " " << c.m;
            } else {
                EXPECT_EQ(s[i], 9.0);
                EXPECT_EQ(hi[i], 9.0);
            }
        }
    }
}

TEST(SmoothingFourier, AgainstTheDefinitionInR) {
    // Rscript: z <- c(1.5,-0.3,2.2,0.8,3.1,-1.4,0.6); n <- 7; j <- 1:n
    //   sapply(1:3, function(i) 2/n*sum(cos(2*pi*i*j/n)*z)); same with sin; mean(z)
    const Vec z = {1.5, -0.3, 2.2, 0.8, 3.1, -1.4, 0.6};
    const Vec a = {0.9285714285714286, -0.761033211028304124, -0.021284433698915209, 0.453746216155792914};
    const Vec b = {0.0, -0.12571610499895214, 0.91655188082049843, 1.50896827453907645};
    Vec ra(4), rb(4);
    Fourier(z.data(), 7, 3, ra.data(), rb.data());
    EXPECT_BITS(rb[0], 0.0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(within(ra[i], a[i], abs_tol(1e-11))) << i;
        EXPECT_TRUE(within(rb[i], b[i], abs_tol(1e-11))) << i;
    }
}

TEST(SmoothingFourier, PureHarmonicAndConstant) {
    for (int n : {3, 4, 10, 31}) {
        Vec y(n), c(n, 2.5);
        for (int j = 0; j < n; ++j) y[j] = std::cos(2 * kPi * (j + 1) / n);
        Vec a(n), b(n), ca(n), cb(n);
        Fourier(y.data(), n, n - 1, a.data(), b.data());
        EXPECT_TRUE(within(a[1], 1.0, abs_tol(1e-11))) << n;
        EXPECT_TRUE(within(b[1], 0.0, abs_tol(1e-11))) << n;
        Fourier(c.data(), n, n - 1, ca.data(), cb.data());
        EXPECT_TRUE(within(ca[0], 2.5, tvtest::ulps(2))) << n;
        for (int i = 1; i < n; ++i) {
            EXPECT_TRUE(within(ca[i], 0.0, abs_tol(1e-10))) << n << " " << i;
            EXPECT_TRUE(within(cb[i], 0.0, abs_tol(1e-10))) << n << " " << i;
        }
    }
}

TEST(SmoothingFourier, EmptyAndNegativeSizes) {
    const Vec y = {1.0, 2.0};
    // n <= 0: no mean exists; a is NaN and b[0] = 0.
    for (tv_long n : {0, -3}) {
        tvtest::Guarded<double> a(3, 9.0, kSentinel), b(3, 9.0, kSentinel);
        Fourier(y.data(), n, 2, a.data(), b.data());
        EXPECT_TRUE(a.intact() && b.intact());
        EXPECT_EQ(b[0], 0.0);
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::isnan(a[i])) << n << " " << i;
        for (int i = 1; i < 3; ++i) EXPECT_TRUE(std::isnan(b[i])) << n << " " << i;
    }
    // K < 0: a and b have no entries.
    tvtest::Guarded<double> a(0, 0.0, kSentinel), b(0, 0.0, kSentinel);
    Fourier(y.data(), 2, -1, a.data(), b.data());
    EXPECT_TRUE(a.intact() && b.intact());
    // K = 0: the mean alone.
    double a0 = 0, b0 = 7;
    Fourier(y.data(), 2, 0, &a0, &b0);
    EXPECT_EQ(a0, 1.5);
    EXPECT_EQ(b0, 0.0);
}

}  // namespace
