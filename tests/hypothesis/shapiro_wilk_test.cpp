// Shapiro-Wilk, Shapiro-Francia, Vasicek and Epps-Pulley normality tests.
#include "support/check.hpp"
#include "tavrel.h"

#include <cmath>
#include <vector>

namespace {

using tvtest::abs_tol;
using tvtest::kInf;
using tvtest::kNaN;
using tvtest::rel;
using tvtest::ulps;
using tvtest::within;

// Fixtures, the same in the R commands below:
//   x11 <- c(236, 148, 170, 154, 195, 158, 160, 182, 161, 166, 162)   (Shapiro and Wilk's weights)
//   fx <- function(n) { i <- 1:n; (i*i) %% 17 + i/8 }                 (distinct, far from normal)
//   gx <- function(n) { p <- (1:n - 0.3)/(n + 0.4); exp(0.15*log(p/(1-p))) }   (smooth, mildly skew)
const std::vector<double> kX11 = {236, 148, 170, 154, 195, 158, 160, 182, 161, 166, 162};

std::vector<double> fx(int n) {
    std::vector<double> x(n);
    for (int i = 1; i <= n; ++i) x[i - 1] = (i * i) % 17 + i / 8.0;
    return x;
}

std::vector<double> gx(int n) {
    std::vector<double> x(n);
    for (int i = 1; i <= n; ++i) {
        const double p = (i - 0.3) / (n + 0.4);
        x[i - 1] = std::exp(0.15 * std::log(p / (1 - p)));
    }
    return x;
}

// Guard cells around the caller's array, and a check that the array itself
// is not reordered.
constexpr double kGuardCell = -999.25;

bool unchanged(tvtest::Guarded<double>& g, const std::vector<double>& v) {
    for (std::size_t i = 0; i < v.size(); ++i)
        if (!(g[i] == v[i])) return false;
    return true;
}

// One row of edge cases for a routine (x, n, p): the statistic and the
// probability expected, bit for bit; kUntouched where p must stay unwritten.
using OneSample = double(TV_STD*)(const double*, tv_long, double*);
constexpr double kUntouched = -7.0;
struct EdgeCase {
    const char* name;
    std::vector<double> x;
    long n;
    double statistic, p;
};

void expect_edge_cases(OneSample test, const std::vector<EdgeCase>& cases) {
    for (const EdgeCase& c : cases) {
        double p = kUntouched;
        tvtest::Guarded<double> x(c.x, kGuardCell);
        EXPECT_BITS(test(x.data(), static_cast<tv_long>(c.n), &p), c.statistic) << c.name;
        EXPECT_BITS(p, c.p) << c.name;
        EXPECT_TRUE(x.intact()) << c.name;
    }
}

// The probabilities carry the accuracy of NormalDistribution (an incomplete
// gamma series stopped at 1e-12).
const tvtest::Tolerance kNormalTail = rel(1e-9);

// W from its definition with the published coefficients, in R, every sum a
// left-to-right double loop as the library adds them:
//   tab <- readLines('shapiro_wilk_coefficients.txt'); tab <- tab[!grepl('^#', tab)]
//   A <- lapply(strsplit(tab, ' +'), as.numeric); names(A) <- sapply(A, `[`, 1); A <- lapply(A, `[`, -1)
//   dsum <- function(v) Reduce(`+`, v, 0)
//   sw <- function(x) { n <- length(x); s <- sort(x); S1 <- dsum(s); S2 <- dsum(s*s); SS <- S2 - S1*S1/n
//     a <- A[[as.character(n)]]; b <- dsum((s[n:(n-length(a)+1)] - s[1:length(a)]) * a); b*b/SS }
//   options(digits = 17); sapply(3:50, function(n) sw(fx(n)))
// Every coefficient multiplies a non-zero spacing here, so a wrong digit
// anywhere in the table shows in its row's W.
TEST(ShapiroWilk, EveryTableRowAgreesWithTheDefinition) {
    const double expected[48] = {
        0.98076773909936932, 0.96457656641149958, 0.96583298624580205, 0.92759947465988002, 0.90807036285488507,
        0.91525340850315695, 0.90382050054565066, 0.87705250184904715, 0.87445217619132753, 0.8952074039223441,
        0.89879069338176565, 0.91499136944641046, 0.92680483778351985, 0.91660790510615542, 0.90702596463586838,
        0.89671673643249006, 0.90485184792602746, 0.91727172268420387, 0.92288416228325953, 0.93078000902212155,
        0.92887163193172917, 0.92168219080591296, 0.91637309505101716, 0.90999603187287925, 0.90451590092298206,
        0.90526509086931606, 0.9124847658003401,  0.91771163528892619, 0.92285852245919864, 0.92855670993482542,
        0.92685489995173564, 0.92257436948457838, 0.92037684194204106, 0.92478016730221924, 0.92864189349241022,
        0.93283777884535768, 0.93676897061413655, 0.93830212518088207, 0.93500891245929285, 0.93096262798114671,
        0.92663884403297736, 0.92373133401172636, 0.92567488751970617, 0.92872972946928334, 0.93360310324331441,
        0.93500853734571643, 0.93882945359974279, 0.93944847133162246,
    };
    for (int n = 3; n <= 50; ++n) {
        const std::vector<double> x = fx(n);
        double p = kNaN;
        EXPECT_TRUE(within(ShapiroWilkTest(x.data(), n, &p), expected[n - 3], ulps(2))) << "n = " << n;
        EXPECT_TRUE(p > 0 && p < 1) << "n = " << n;
    }
}

// The probability from the Johnson SB constants, in R with sw() above:
//   sb <- c(eps, eta, g) of the row of n; pnorm(log((W - eps)/(1 - W))*eta - g)
// x11 also against Shapiro and Wilk's own example (W = 0.79, below the 1%
// point 0.792 of their Table 6).
TEST(ShapiroWilk, ProbabilityFromJohnsonSBConstants) {
    const struct {
        int n;
        std::vector<double> x;
        double p;
    } cases[] = {
        {3, fx(3), 0.63086361936715241},   {4, fx(4), 0.69037774069394253},  {5, fx(5), 0.78868092308383086},
        {11, kX11, 0.0091393029489158471}, {20, fx(20), 0.087964075543745038}, {50, fx(50), 0.023903610526734499},
    };
    for (const auto& c : cases) {
        double p = kNaN;
        ShapiroWilkTest(c.x.data(), c.n, &p);
        EXPECT_TRUE(within(p, c.p, kNormalTail)) << "n = " << c.n;
    }
    double p = kNaN;
    tvtest::Guarded<double> x(kX11, kGuardCell);
    EXPECT_TRUE(within(ShapiroWilkTest(x.data(), 11, &p), 0.78884011060713155, ulps(2)));
    EXPECT_TRUE(x.intact());
    EXPECT_TRUE(unchanged(x, kX11)) << "the caller's array is sorted only in a copy";
}

// The published coefficients against R's shapiro.test, which approximates
// them (Royston): on smooth data W agrees to the table's four decimals.
//   sapply(c(10, 20, 30, 40, 50), function(n) shapiro.test(gx(n))$statistic); shapiro.test(x11)$statistic
TEST(ShapiroWilk, AgreesWithRoystonsApproximationOnSmoothData) {
    const struct {
        int n;
        double w;
    } cases[] = {
        {10, 0.98357240741031537}, {20, 0.97637487930097888}, {30, 0.9716306393760723},
        {40, 0.96807017658695116}, {50, 0.96524581781524055},
    };
    for (const auto& c : cases) {
        const std::vector<double> x = gx(c.n);
        double p = 0;
        EXPECT_TRUE(within(ShapiroWilkTest(x.data(), c.n, &p), c.w, abs_tol(5e-4))) << "n = " << c.n;
    }
    double p = 0;
    EXPECT_TRUE(within(ShapiroWilkTest(kX11.data(), 11, &p), 0.78881469483538735, abs_tol(5e-4)));
}

// Sizes outside the table and degenerate data.  n = 2 uses the first
// coefficient, so W = 2 (0.7071)^2 for any two distinct values; there are
// no coefficients beyond n = 50, so W is NaN there (p = 0.5 as for every n
// outside 3 .. 50).  No spread returns 0 and leaves p alone.
TEST(ShapiroWilk, SizesOutsideTheTableAndDegenerateData) {
    expect_edge_cases(ShapiroWilkTest, {
        {"n = 2", {3.0, 1.0}, 2, (2 * 0.7071) * (2 * 0.7071) / 2, 0.5},
        {"n = 51", fx(51), 51, kNaN, 0.5},
        {"n = 1000", fx(1000), 1000, kNaN, 0.5},
        {"n = 1", {4.5}, 1, 0.0, kUntouched},
        {"constant", std::vector<double>(12, 2.25), 12, 0.0, kUntouched},
        {"constant, n = 60", std::vector<double>(60, -1.0), 60, 0.0, kUntouched},
        {"n = 0", {}, 0, kNaN, 0.5},
        {"n < 0", {1.0}, -5, kNaN, kNaN},
        {"n = -2^31", {1.0}, -2147483647L - 1, kNaN, kNaN},
    });
    // A NaN or an infinity among the data spoils W but is read safely.
    for (double bad : {kNaN, kInf}) {
        std::vector<double> x = fx(10);
        x[4] = bad;
        double p = 0;
        EXPECT_TRUE(std::isnan(ShapiroWilkTest(x.data(), 10, &p)));
    }
}

// W' and its probability from the definition in R, with exact normal
// quantiles where the library's are bisected to 1e-6:
//   sf <- function(x) { n <- length(x); c <- qnorm((0.625 + 0:(n-1))/(0.25+n)); c <- c/sqrt(dsum(c*c))
//     s <- sort(x); m <- dsum(x)/n; SS <- dsum((s-m)^2); S <- dsum(c*s); W <- S/SS*S
//     u <- log(n)-5; la <- 0.0197196*u - 0.048157 - 0.0119065*u^3
//     mu <- -exp(1.693067 + 0.144167*u - 0.0184928*u^2 + 0.031074485*u^3 + 0.0055717663*u^4)
//     sg <- exp(-0.510725 - 0.1160364*u - 0.0067021*u^2 + 0.054465944*u^3 + 0.0087397329*u^4)
//     y <- (exp(la*log(1-W))-1)/la; c(W, pnorm((y-mu)/sg)) }
//   sf(x11); sf(fx(20)); sf(gx(5)); sf(gx(200)); sf(fx(3))
// The bisected scores move W' and p by at most 4.3e-8 on these samples.
const tvtest::Tolerance kBisectedScores = abs_tol(2e-7);
TEST(ShapiroFrancia, AgreesWithTheDefinition) {
    const struct {
        const char* name;
        std::vector<double> x;
        double w, p;
    } cases[] = {
        {"x11", kX11, 0.77138193964638624, 0.99341249703786472},
        {"fx(20)", fx(20), 0.93715967463082905, 0.81193678895026777},
        {"gx(5)", gx(5), 0.99147390105892008, 0.019573257396243687},
        {"gx(200)", gx(200), 0.94580950756371407, 0.99999515371055758},
        {"fx(3)", fx(3), 0.98078655058540987, 0.21186215019495308},
    };
    for (const auto& c : cases) {
        double p = kNaN;
        tvtest::Guarded<double> x(c.x, kGuardCell);
        const tv_long n = static_cast<tv_long>(c.x.size());
        EXPECT_TRUE(within(ShapiroFranciaTest(x.data(), n, &p), c.w, kBisectedScores)) << c.name;
        EXPECT_TRUE(within(p, c.p, kBisectedScores)) << c.name;
        EXPECT_TRUE(x.intact()) << c.name;
        EXPECT_TRUE(unchanged(x, c.x)) << c.name;
    }
}

// The mean comes from the unsorted sum, so only data whose mean is exact
// (here 0.25) give SS exactly 0.
TEST(ShapiroFrancia, DegenerateData) {
    expect_edge_cases(ShapiroFranciaTest, {
        {"n = 1", {4.5}, 1, 0.0, kUntouched},
        {"constant", std::vector<double>(9, 0.25), 9, 0.0, kUntouched},
        {"n = 0", {}, 0, 0.0, kUntouched},
        {"n < 0", {1.0}, -1, kNaN, kNaN},
    });
}

// K from its definition in R:
//   vas <- function(x, m) { n <- length(x); s <- sort(x); mean <- dsum(s)/n
//     sd <- sqrt((dsum(s*s) - n*mean*mean)/n); H <- 0
//     for (i in 0:(n-1)) { hi <- min(i+m, n-1); lo <- max(i-m, 0); d <- s[hi+1]-s[lo+1]; if (d != 0) H <- H + log(d) }
//     exp(H/n)*n/2/m/sd }
//   vas(x11, 1); vas(x11, 2); vas(x11, 3); vas(fx(25), 3); vas(fx(25), 12); vas(c(1,1,1,2,3,3,5,8), 1)
// The tied sample has zero spacings, which add nothing to H.
TEST(Vasicek, StatisticAgreesWithTheDefinition) {
    const struct {
        const char* name;
        std::vector<double> x;
        long m;
        double k;
    } cases[] = {
        {"x11, m = 1", kX11, 1, 2.2562458209333749},
        {"x11, m = 2", kX11, 2, 2.2761657869537641},
        {"x11, m = 3", kX11, 3, 2.2561391869452856},
        {"fx(25), m = 3", fx(25), 3, 2.7528302105522227},
        {"fx(25), m = 12", fx(25), 12, 2.3977928436731202},
        {"ties", {3, 1, 8, 1, 2, 5, 3, 1}, 1, 2.9123880870195347},
    };
    for (const auto& c : cases) {
        double crit = kNaN;
        tvtest::Guarded<double> x(c.x, kGuardCell);
        const tv_long n = static_cast<tv_long>(c.x.size());
        EXPECT_TRUE(within(VasicekTest(x.data(), n, static_cast<tv_long>(c.m), &crit), c.k, ulps(4))) << c.name;
        EXPECT_TRUE(x.intact()) << c.name;
        EXPECT_TRUE(unchanged(x, c.x)) << c.name;
    }
}

// The critical value: table entries (0 where the window is too wide), the
// quadratic in n beyond 18 (in R: (25*q2)*25 + q1*25 + q0 for each row), and
// 0 where the table has no entry at all.
TEST(Vasicek, CriticalValue) {
    const struct {
        long n, m;
        double crit;
    } cases[] = {
        {3, 1, 0.99},  {18, 8, 2.42}, {10, 4, 2.2},   {10, 5, 0.0},  {13, 6, 2.27}, {17, 8, 2.37},
        {2, 1, 0.0},   {1, 1, 0.0},   {0, 1, 0.0},    {-4, 1, 0.0},  {10, 0, 0.0},  {10, 9, 0.0},  {18, -2, 0.0},
        {25, 1, 2.3564189999999998}, {25, 2, 2.8146560000000003}, {25, 3, 2.918323},
        {25, 4, 2.9259360000000001}, {25, 5, 2.8954849999999999}, {25, 6, 2.8488740000000004},
        {25, 7, 2.7903760000000002}, {25, 8, 2.7282869999999999}, {25, 9, 2.6671480000000001},
        {25, 0, 2.6671480000000001}, {25, -3, 2.6671480000000001},
    };
    const std::vector<double> data = fx(25);
    for (const auto& c : cases) {
        double crit = kNaN;
        const tv_long n = static_cast<tv_long>(c.n < 0 ? 0 : c.n);
        VasicekTest(data.data(), n, static_cast<tv_long>(c.m), &crit);
        EXPECT_TRUE(within(crit, c.crit, ulps(1))) << "n = " << c.n << ", m = " << c.m;
    }
    // A negative n writes crit and reads nothing.
    double crit = kNaN;
    EXPECT_TRUE(std::isnan(VasicekTest(data.data(), -4, 1, &crit)));
    EXPECT_BITS(crit, 0.0);
}

// Degenerate data and windows: no spread returns 0 with crit written; a zero
// window gives no finite K; a negative window is held inside the sample and
// gives negative spacings (NaN); a window wider than the sample uses the
// range for every i.
TEST(Vasicek, DegenerateDataAndWindows) {
    double crit = kNaN;
    const std::vector<double> flat(12, 3.5);
    EXPECT_BITS(VasicekTest(flat.data(), 12, 2, &crit), 0.0);
    EXPECT_BITS(crit, 2.28);
    crit = kNaN;
    EXPECT_BITS(VasicekTest(kX11.data(), 1, 1, &crit), 0.0);
    EXPECT_BITS(crit, 0.0);

    tvtest::Guarded<double> x(kX11, kGuardCell);
    EXPECT_BITS(VasicekTest(x.data(), 11, 0, &crit), kInf);
    EXPECT_TRUE(std::isnan(VasicekTest(x.data(), 11, -3, &crit)));
    EXPECT_TRUE(std::isnan(VasicekTest(x.data(), 11, -2147483647 - 1, &crit)));
    // m >= n: every spacing is the range, 236 - 148 = 88; K = 88 n/2/m/s, in R
    //   88*11/2/2147483647/sqrt((dsum(s*s) - 11*mean*mean)/11) with s <- sort(x11), mean <- dsum(s)/11
    const double k = VasicekTest(x.data(), 11, 2147483647, &crit);
    EXPECT_TRUE(within(k, 9.4734306597144544e-09, rel(1e-14)));
    EXPECT_TRUE(x.intact());
}

// T and its probability from the definition in R:
//   ep <- function(x) { n <- length(x); mean <- dsum(x)/n; v <- (dsum(x*x) - n*mean*mean)/(n-1); P <- 0
//     for (i in 2:n) for (j in 1:(i-1)) P <- P + exp(-(x[j]-x[i])^2/2/v)
//     Q <- dsum(exp(-(x-mean)^2/4/v)); T <- 1 + n/sqrt(3) + P/n*2 - sqrt(2)*Q
//     if (4 <= n && n <= 9) p <- min(max(c[n]/T^e[n], 0.0001), 0.9999)
//     else { Ts <- (1+1.3/n)*(T - 0.365/n + 1.34/n/n)
//       z <- if (Ts < 2.245958) 3.55295 + 1.23062*log((0.020682+Ts)/(2.245958-Ts)) else Ts; p <- pnorm(z) }
//     c(T, p) }
//   ep(x11); ep(rev(x11)); ep(c(0,0,0,10)); ep(fx(5)); ep(fx(7)); ep(fx(9)); ep(fx(3)); ep(fx(30))
// T depends on the order of the data (pairs summed in index order): x11 and
// its reverse differ in the last bits.  Small T clamps the tail at 0.9999.
TEST(EppsPulley, AgreesWithTheDefinition) {
    const std::vector<double> r11(kX11.rbegin(), kX11.rend());
    const struct {
        const char* name;
        std::vector<double> x;
        double t, p;
        tvtest::Tolerance ptol;
    } cases[] = {
        {"x11", kX11, 0.5747074930569589, 0.99183021291814255, kNormalTail},
        {"x11 reversed", r11, 0.57470749305696067, 0.99183021291814266, kNormalTail},
        {"outlier, n = 4", {0, 0, 0, 10}, 0.22101732096790094, 0.28615159446636157, ulps(64)},
        {"fx(5)", fx(5), 0.021050544887343037, 0.9999, ulps(0)},
        {"fx(7)", fx(7), 0.060278714340190831, 0.9999, ulps(0)},
        {"fx(9)", fx(9), 0.098405369127343434, 0.9999, ulps(0)},
        {"fx(3)", fx(3), 0.024889776364533489, 0.38474886389318769, kNormalTail},
        {"fx(30)", fx(30), 0.31207021816779701, 0.91886714427236171, kNormalTail},
    };
    for (const auto& c : cases) {
        double p = kNaN;
        tvtest::Guarded<double> x(c.x, kGuardCell);
        const tv_long n = static_cast<tv_long>(c.x.size());
        EXPECT_TRUE(within(EppsPulleyTest(x.data(), n, &p), c.t, ulps(2))) << c.name;
        EXPECT_TRUE(within(p, c.p, c.ptol)) << c.name;
        EXPECT_TRUE(x.intact()) << c.name;
    }
}

TEST(EppsPulley, DegenerateData) {
    expect_edge_cases(EppsPulleyTest, {
        {"constant", std::vector<double>(6, 1.25), 6, 0.0, kUntouched},
        {"n < 0", {1.0}, -3, kNaN, kNaN},
        {"n = -2^31", {1.0}, -2147483647L - 1, kNaN, kNaN},
    });
    // n = 1 divides by n - 1 = 0: a NaN variance, read safely.
    double p = 0;
    tvtest::Guarded<double> x(std::vector<double>{2.5}, kGuardCell);
    EXPECT_TRUE(std::isnan(EppsPulleyTest(x.data(), 1, &p)));
    EXPECT_TRUE(x.intact());
}

}  // namespace
