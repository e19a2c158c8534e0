// Grouped-data goodness of fit: the chi-square test of a frequency table
// against the fitted normal law, and the class-count search by Kuiper's test.
#include "support/check.hpp"
#include "tavrel.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using tvtest::Guarded;
using tvtest::kInf;
using tvtest::kNaN;
using tvtest::rel;
using tvtest::within;

using Sample = std::vector<double>;

// Reference values from R 4.2.2 (options(digits = 17)):
//   f <- c(3, 9, 17, 24, 21, 12, 4); m <- seq(10, 22, 2); N <- sum(f); mu <- sum(f*m)/N
//   sd <- sqrt(sum(f*(m - mu)^2)/N); e <- N*2*dnorm(m, mu, sd)
//   X2 <- sum((f - e)^2/e); pchisq(X2, 4, lower.tail = FALSE)
// Tolerance: the constant 0.398942280401 for 1/sqrt(2 pi) (1e-12 relative)
// and the library's exponential and chi-square law.
TEST(GroupedGoodnessOfFit, ChiSquareFisherAgreesWithR) {
    const Sample f = {3, 9, 17, 24, 21, 12, 4}, m = {10, 12, 14, 16, 18, 20, 22};
    const Sample want = {2.2165718565751189,  8.1306446339636196,  18.2441338759526914, 25.0424391283158982,
                         21.0273773662621366, 10.8006202487958518, 3.3936526568442931};
    Guarded<double> e(7, -1.0, 99.0);
    double p = -1;
    EXPECT_TRUE(within(ChiSquareFisherTest(f.data(), e.data(), m.data(), 7, &p), 0.73964599380062324, rel(1e-10)));
    EXPECT_TRUE(within(p, 0.94635126313879736, rel(1e-10)));
    for (std::size_t i = 0; i < 7; ++i) EXPECT_TRUE(within(e[i], want[i], rel(1e-11))) << i;
    EXPECT_TRUE(e.intact());
}

// Unequal midpoint spacing sets each class's width from its neighbours, and
// k = 4 leaves one degree of freedom; the probability is the chi-square law's
// upper tail at the statistic, bit for bit.
TEST(GroupedGoodnessOfFit, ChiSquareFisherWidthsAndDegreesOfFreedom) {
    const Sample f = {4, 10, 7, 2}, m = {1, 2, 4, 5};
    Sample e(4);
    double p = -1;
    const double X2 = ChiSquareFisherTest(f.data(), e.data(), m.data(), 4, &p);
    EXPECT_BITS(p, ChiSquareDistribution(1, X2));
    // Widths 1, 1.5, 1.5, 1: the middle classes expect 1.5 times the density.
    const double N = 23, mean = (4 * 1 + 10 * 2 + 7 * 4 + 2 * 5) / N;
    const double sd = std::sqrt((4 * 1 + 10 * 4 + 7 * 16 + 2 * 25) / N - mean * mean);
    const double width[] = {1, 1.5, 1.5, 1};
    for (int i = 0; i < 4; ++i) {
        const double z = (m[i] - mean) / sd;
        EXPECT_TRUE(within(e[i], width[i] * N / sd / std::sqrt(2 * 3.141592653589793) * std::exp(-z * z / 2), rel(1e-11))) << i;
    }
}

// Zero spread returns 0 and writes neither e nor p: all frequency in one
// class, exactly (f = (0, 5, 0, 0): A = 20, B = 10) or with rounding leaving
// A - B B/N at -3.5e-18 (three values at 0.1).  Tables outside the domain
// return NaN, write p = NaN and leave e alone.
TEST(GroupedGoodnessOfFit, ChiSquareFisherGuards) {
    const Sample ascending = {1, 2, 3, 4};
    struct Row {
        const char* name;
        Sample f, m;
        tv_long k;
        double statistic;  // 0: p untouched; NaN: p = NaN
    } rows[] = {
        {"one class, exact", {0, 5, 0, 0}, ascending, 4, 0.0},
        {"one class, rounding", {0, 3, 0, 0}, {0, 0.1, 0.2, 0.3}, 4, 0.0},
        {"k = 3", {1, 2, 1}, {1, 2, 3}, 3, kNaN},
        {"k = 0", {}, {}, 0, kNaN},
        {"k < 0", {}, {}, -2, kNaN},
        {"equal midpoints", {1, 2, 2, 1}, {1, 2, 2, 4}, 4, kNaN},
        {"descending midpoints", {1, 2, 2, 1}, {4, 3, 2, 1}, 4, kNaN},
        {"NaN midpoint", {1, 2, 2, 1}, {1, 2, kNaN, 4}, 4, kNaN},
        {"zero total", {0, 0, 0, 0}, ascending, 4, kNaN},
        {"negative total", {1, -3, 0, 0}, ascending, 4, kNaN},
        {"NaN frequency", {1, kNaN, 2, 1}, ascending, 4, kNaN},
    };
    for (const Row& r : rows) {
        Guarded<double> e(r.f.size(), -1.0, 99.0);
        double p = 0.25;
        const double got = ChiSquareFisherTest(r.f.data(), e.data(), r.m.data(), r.k, &p);
        EXPECT_TRUE(within(got, r.statistic, tvtest::exact())) << r.name;
        EXPECT_TRUE(std::isnan(r.statistic) ? std::isnan(p) : p == 0.25) << r.name;
        for (std::size_t i = 0; i < r.f.size(); ++i) EXPECT_EQ(e[i], -1.0) << r.name;
        EXPECT_TRUE(e.intact()) << r.name;
    }
}

// Two samples of 60 (R: set.seed(3); round(rnorm(60, 10, 2), 2), then
// round(rexp(60, 0.5), 2)).
const Sample kNormal = {8.08,  9.41,  10.52, 7.7,   10.39, 10.06, 10.17, 12.23, 7.56, 12.53, 8.51,  7.74,
                        8.57,  10.51, 10.3,  9.38,  8.09,  8.7,   12.45, 10.4,  8.84, 8.12,  9.59,  6.67,
                        9.03,  8.52,  12.32, 12.02, 9.86,  7.73,  11.8,  11.7,  11.46, 11.47, 9.3,  11.41,
                        12.6,  10.08, 8.04,  11.59, 11.57, 9.38,  13.4,  8.41,  10.7,  5.47,  9.68, 12.26,
                        9.09,  8.2,   11.45, 8.38,  10.53, 6.53,  7.18,  9.09,  7.93,  12.72, 11.83, 8.43};
const Sample kExponential = {0.87, 1.29, 1.28, 3.97, 0.4,  1.97, 0.44, 1.7,  0.15, 5.32, 4.9,  1.83,
                             0.37, 1.32, 0.37, 3.95, 1.09, 2.77, 0.43, 1.49, 3.36, 5.54, 1.44, 0.03,
                             2.28, 1.05, 0.25, 0.19, 1.54, 0.12, 0.68, 1.13, 3.78, 0.27, 3.92, 1.85,
                             3.35, 5.31, 1.45, 2.12, 0.17, 1.98, 1.83, 0.23, 0.82, 2.51, 1.3,  0.39,
                             0.93, 0.48, 0.54, 0.74, 1.38, 5.64, 0.91, 1.67, 7.27, 5.11, 1.96, 1.24};

// 398 values 3 between a 0 and a 6: three classes of width 2 hold the 0, the
// 3s and the 6, and move only the two extremes, so that sqrt(n/2) V = 0.035,
// where the truncated Kuiper series exceeds 1 (p = 9.0).
Sample lattice() {
    Sample x = {0, 6};
    for (int i = 0; i < 398; ++i) x.push_back(3);
    return x;
}

// The grouped sample of k classes, as the search builds it.
Sample grouped(const Sample& x, tv_long k) {
    const tv_long n = static_cast<tv_long>(x.size());
    Sample counts(x.size()), mids(x.size()), g;
    double width = 0;
    Pocket(x.data(), n, counts.data(), mids.data(), &width, k);
    for (tv_long c = 0; c < k; ++c)
        for (double l = 0; l < counts[c]; ++l) g.push_back(mids[c]);
    return g;
}

// The search accepts the first k whose Kuiper upper tail 1 - p exceeds 0.05,
// or whose p exceeds 1.  Reference k from R 4.2.2, the same search written
// out with the library's Kuiper passes (the tied values stepped one by one):
//   kuiperF <- function(x) if (x <= 0) 0 else { i <- 1:15; a <- 2*i^2*x^2; 1 - sum((2*a - 1)*exp(-a)) }
//   gap <- function(a, b) { i <- 0; best <- 0; for (j in 0:(nb-1)) { v <- b[j+1]; f <- j/nb;
//     if (v <= a[1]) c <- f else if (v >= a[na]) { c <- 1 - f; stop after it } else {
//     while (i < na - 2 && a[i+2] <= v) i <- i + 1; c <- f - (i+1)/na }; best <- max(best, c) } }
//   for k in 2:(n-1): edges e[i+1] <- e[i] + (max - min)/k, classes [e_i, e_i+1) by
//   findInterval, g <- sort((w/2 + e)[class]); V <- gap(g, sort(x)) + gap(sort(x), g)
//   p <- kuiperF(sqrt(n/2)*V); stop when 1 - p > 0.05 || p > 1
// gives 6 (p = 0.894), 11 (p = 0.847) and 3 (p = 9.0).  A constant sample
// gets 2 without a test.
TEST(GroupedGoodnessOfFit, ClassesOptimalChoosesTheSmallestIndistinguishableGrouping) {
    const Sample x3 = lattice();
    const Sample constant(25, 3.5);
    struct Row {
        const char* name;
        const Sample* x;
        tv_long expected;
    } rows[] = {
        {"normal", &kNormal, 6}, {"exponential", &kExponential, 11}, {"lattice", &x3, 3}, {"constant", &constant, 2},
    };
    for (const Row& r : rows) {
        const tv_long n = static_cast<tv_long>(r.x->size());
        EXPECT_EQ(ClassesOptimal(r.x->data(), n), r.expected) << r.name;
        // The grouping one class coarser is told apart: its upper tail is at most 0.05.
        if (r.expected > 2) {
            const Sample g = grouped(*r.x, r.expected - 1);
            double p = -1;
            KuiperExactTest(r.x->data(), n, g.data(), n, &p);
            EXPECT_GE(p, 0.95) << r.name;
        }
    }
    // The lattice passes through the series' excess over 1, not its upper
    // tail: its argument sqrt(400 * 400/800) V lies below 0.084, where the
    // series overshoots and the probability written is kept at 1.
    {
        const Sample g = grouped(x3, 3);
        double p = -1;
        const double V = KuiperExactTest(x3.data(), 400, g.data(), 400, &p);
        EXPECT_EQ(p, 1.0);
        EXPECT_LT(std::sqrt(200.0) * V, 0.084);
    }
}

// Why the search compares the upper tail: KuiperExactTest writes the
// distribution function, near 1 for the coarsest grouping of any ordinary
// sample; a search stopping where that value exceeds 0.05 would always
// choose 2.
TEST(GroupedGoodnessOfFit, TwoClassesAreToldApartFromTheRawSample) {
    for (const Sample* x : {&kNormal, &kExponential}) {
        const tv_long n = static_cast<tv_long>(x->size());
        const Sample g = grouped(*x, 2);
        double p = -1;
        KuiperExactTest(x->data(), n, g.data(), n, &p);
        EXPECT_GT(p, 0.999);
    }
}

// Samples of up to two values are their own classes and are not read; a
// sample no equal-width classes can group (NaN, infinite values) gives n.
TEST(GroupedGoodnessOfFit, ClassesOptimalGuards) {
    for (tv_long n : {-5, 0, 1, 2}) EXPECT_EQ(ClassesOptimal(nullptr, n), n);
    Sample with_nan = kNormal, with_inf = kNormal;
    with_nan[10] = kNaN;
    with_inf[20] = -kInf;
    EXPECT_EQ(ClassesOptimal(with_nan.data(), 60), 60);
    EXPECT_EQ(ClassesOptimal(with_inf.data(), 60), 60);
    // Three values: k = 2 is the only candidate below n.
    const Sample three = {1, 2, 3};
    EXPECT_EQ(ClassesOptimal(three.data(), 3), 2);  // R, as above: p = 0.500
}

}  // namespace
