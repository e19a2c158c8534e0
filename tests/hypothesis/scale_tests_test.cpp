// Two-sample tests of distribution and of spread: Smirnov, Kuiper, Rosenblatt,
// the runs test and the rank tests of dispersion.
#include "support/check.hpp"
#include "support/lcg.hpp"
#include "tavrel.h"

#include "foundations/elementary.hpp"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using tvtest::abs_tol;
using tvtest::kInf;
using tvtest::kNaN;
using tvtest::rel;
using tvtest::Tolerance;
using tvtest::ulps;
using tvtest::within;

using Sample = std::vector<double>;

// Two samples without ties, x spread wider than y (m = 10, n = 12), and two
// with ties inside and between the samples (0.8 three times, 3.4 and 6.3
// twice), none of the runs of ties crossing the middle of the pooled order.
const Sample kX = {0.62, -1.48, 2.31, 0.07, -0.55, 1.74, -2.06, 0.98, -0.31, 1.25};
const Sample kY = {0.21, -0.34, 0.45, 0.12, -0.08, 0.57, 0.33, -0.19, 0.04, 0.28, -0.41, 0.66};
const Sample kXt = {1.2, 3.4, 3.4, 5.0, 2.2, 0.8, 4.1, 6.3, 2.9, 0.8};
const Sample kYt = {3.0, 3.1, 2.5, 3.8, 2.7, 3.3, 3.6, 2.6, 0.8, 3.2, 6.3};

Sample head(const Sample& s, std::size_t k) { return Sample(s.begin(), s.begin() + static_cast<long>(k)); }

// One pair of samples and the values R gives for it.
struct Case {
    const char* name;
    Sample x, y;
    double D, lambda;            // Smirnov (no-tie cases only: see SmirnovWithTies)
    double T;                    // Rosenblatt (Cramer-von Mises)
    double runs, runs_p, runs_pc;  // runs; lower tail without and with the continuity correction
    double AB, ab_p, ab_p_tied;  // Ansari-Bradley of y, untied and tie-corrected variance
    double ST, st_p;             // Siegel-Tukey of y
    double klotz, klotz_p;       // Klotz of x
    double conover, conover_p;   // Conover's squared ranks of x
};

// Reference values from R 4.2.2 (options(digits = 17)), script with m, n, N = m + n, z <- c(x, y):
//   D <- ks.test(x, y)$statistic; K <- function(t) 1 - 2*sum((-1)^(0:99)*exp(-2*(1:100)^2*t^2))
//     lambda <- K(sqrt(m*n/(m+n))*D)   (1 - ks.test(x, y, exact = FALSE)$p.value is 2e-5 off
//     in the first case, equal in the second)
//   no ties: Fx <- ecdf(x)(z); Fy <- ecdf(y)(z); T <- m*n/N^2*sum((Fx - Fy)^2)
//   ties: r <- rank(c(sort(x), sort(y))); Sx <- sum((r[1:m] - 1:m)^2); Sy <- sum((r[m + 1:n] - 1:n)^2)
//     T <- (Sy/m + Sx/n - (4*m*n - 1)/6)/N   (the ecdf form gives 0.10082457225314369 and
//     0.14: with ties the mid-rank statistic is not the Cramer-von Mises sum)
//   lab <- c(rep(1, m), rep(2, n))[order(z)]; R <- length(rle(lab)$lengths)
//     mu <- 2*m*n/N + 1; v <- 2*m*n*(2*m*n - N)/(N^2*(N - 1))
//     pnorm((R - mu)/sqrt(v)), pnorm((R - mu - 0.5)/sqrt(v))
//   zy <- c(y, x); r <- rank(zy); a <- pmin(r, N - r + 1); AB <- sum(a[1:n])
//     even N: mu <- n*(N+2)/4; v0 <- m*n*(N+2)*(N-2)/(48*(N-1))
//             v1 <- m*n*sum(a^2)/(N*(N-1)) - m*n*(N+2)^2/(16*(N-1))
//     odd N:  mu <- n*(N+1)^2/(4*N); v0 <- m*n*(N+1)*(N^2+3)/(48*N^2)
//             v1 <- m*n*sum(a^2)/(N*(N-1)) - m*n*(N+1)^4/(16*N^2*(N-1))
//     pnorm((AB - mu)/sqrt(v0)), pnorm((AB - mu)/sqrt(v1)); both agree with
//     ansari.test(y, x, exact = FALSE), whose two-sided p is 2*(1 - these)
//   Siegel-Tukey: st_ranks(N) gives rank 1 to position 1, then the next two to the two
//     highest free positions (highest first), the next two to the two lowest, and so on;
//     st <- ave(st_ranks(N)[rank(zy, ties.method = "first")], zy); S <- sum(st[1:n])
//     pnorm((S - n*(N+1)/2)/sqrt(m*n*(N+1)/12))
//   Klotz: r <- rank(z); S <- sum(qnorm(r[1:m]/(N+1))^2); q <- qnorm((1:N)/(N+1))
//     E <- m*sum(q^2)/N; v <- n*(m*sum(q^4)/N)/(N-1) - n*(E*E/m)/(N-1); pnorm((S - E)/sqrt(v))
//   Conover: r <- rank(c(abs(x - mean(x)), abs(y - mean(y)))); S <- sum(r[1:m]^2)
//     rr <- sum(r^2)/N; v <- n*(m*sum(r^4)/N)/(N-1) - n*(m*rr^2)/(N-1); pnorm((S - m*rr)/sqrt(v))
const std::vector<Case>& r_cases() {
    static const std::vector<Case> cases = {
        {"untied, N = 22", kX, kY, 0.41666666666666657, 0.70006968824572036, 0.26666666666666666, 9,
         0.099886257874600731, 0.066473942322508459, 94, 0.99819474284383525, 0.99819474284383525, 182,
         0.99814175672395211, 13.814954762883822, 0.9982025635433085, 2905, 0.99949010572892161},
        {"untied, N = 21", kX, head(kY, 11), 0.5, 0.85431193594730126, 0.28903318903318903, 7,
         0.022262426280009556, 0.012756732824284817, 84, 0.99809859586734462, 0.99809859586734462, 161,
         0.99757412334011686, 13.450908169949283, 0.99792740633611265, 2617, 0.99938965788851541},
        {"tied, N = 21", kXt, kYt, kNaN, kNaN, 0.10342712842712842, 10, 0.25379955168536322,
         0.18753857270761701, 75.5, 0.95553031700871338, 0.95676678151440886, 145.83333333333334,
         0.95982947698122223, 9.5858014669038241, 0.83279688569067223, 1993, 0.90266760874303342},
        {"tied, m = n = 10", kXt, head(kYt, 10), kNaN, kNaN, 0.14750000000000013, 9, 0.17906437169675948,
         0.12534588993447951, 69, 0.98319013793819532, 0.98385830609203639, 133.33333333333334,
         0.9838951571631448, 10.86705038652628, 0.95507701681666468, 2051, 0.98457231987691851},
    };
    return cases;
}

// Tolerances: the normal distribution is good to about 1e-11; Siegel-Tukey's
// 0.083333333333 moves its p by about 1e-12; R's ks.test sums the Kolmogorov
// the normal scores are bisections to 1e-6.
TEST(ScaleTests, AgreeWithR) {
    for (const Case& c : r_cases()) {
        SCOPED_TRACE(c.name);
        const tv_long m = static_cast<tv_long>(c.x.size()), n = static_cast<tv_long>(c.y.size());
        const double* x = c.x.data();
        const double* y = c.y.data();
        double p = -1;
        if (!std::isnan(c.D)) {
            EXPECT_TRUE(within(SmirnovExactTest(x, m, y, n, &p), c.D, ulps(2)));
            EXPECT_TRUE(within(p, c.lambda, abs_tol(1e-13)));
        }
        EXPECT_TRUE(within(RosenblattTest(x, m, y, n, &p), c.T, rel(1e-14)));
        EXPECT_TRUE(within(WaldWolfowitzTest(x, m, y, n, &p, 0), c.runs, tvtest::exact()));
        EXPECT_TRUE(within(p, c.runs_p, abs_tol(1e-10)));
        EXPECT_TRUE(within(WaldWolfowitzTest(x, m, y, n, &p, 1), c.runs, tvtest::exact()));
        EXPECT_TRUE(within(p, c.runs_pc, abs_tol(1e-10)));
        EXPECT_TRUE(within(AnsariBradleyTest(x, m, y, n, &p, 0), c.AB, tvtest::exact()));
        EXPECT_TRUE(within(p, c.ab_p, abs_tol(1e-10)));
        EXPECT_TRUE(within(AnsariBradleyTest(x, m, y, n, &p, 1), c.AB, tvtest::exact()));
        EXPECT_TRUE(within(p, c.ab_p_tied, abs_tol(1e-10)));
        EXPECT_TRUE(within(SiegelTukeyTest(x, m, y, n, &p), c.ST, ulps(1)));
        EXPECT_TRUE(within(p, c.st_p, abs_tol(1e-10)));
        EXPECT_TRUE(within(KlotzTest(x, m, y, n, &p), c.klotz, abs_tol(2e-5)));
        EXPECT_TRUE(within(p, c.klotz_p, abs_tol(2e-5)));
        EXPECT_TRUE(within(ConoverTest(x, m, y, n, &p), c.conover, tvtest::exact()));
        EXPECT_TRUE(within(p, c.conover_p, abs_tol(1e-10)));
    }
}

// The probabilities are the stated laws at the statistic, bit for bit:
// Kolmogorov's and Kuiper's at sqrt(n·(m/(m + n)))·statistic, a1 at T.
TEST(ScaleTests, ProbabilitiesAreTheLimitingLawsAtTheStatistic) {
    for (const Case& c : r_cases()) {
        SCOPED_TRACE(c.name);
        const tv_long m = static_cast<tv_long>(c.x.size()), n = static_cast<tv_long>(c.y.size());
        const double ne = n * (static_cast<double>(m) / (m + n));
        double p = -1;
        const double D = SmirnovExactTest(c.x.data(), m, c.y.data(), n, &p);
        EXPECT_BITS(p, LambdaDistribution(std::sqrt(ne) * D));
        const double V = KuiperExactTest(c.x.data(), m, c.y.data(), n, &p);
        EXPECT_BITS(p, KuiperDistribution(std::sqrt(ne) * V));
        const double T = RosenblattTest(c.x.data(), m, c.y.data(), n, &p);
        EXPECT_BITS(p, A1(T));
    }
    // Equal sizes k, odd k included: the scale is sqrt(k/2).
    for (tv_long k : {5, 6}) {
        const Sample x = head(kX, static_cast<std::size_t>(k)), y = head(kY, static_cast<std::size_t>(k));
        double p = -1;
        const double V = KuiperExactTest(x.data(), k, y.data(), k, &p);
        EXPECT_BITS(p, KuiperDistribution(std::sqrt(k / 2.0) * V));
    }
}

// Small samples whose passes can be followed by hand.
TEST(ScaleTests, DistributionFunctionPassesByHand) {
    const Sample low = {1, 2, 3}, high = {4, 5, 6}, odd = {1, 3, 5}, even = {2, 4, 6};
    double p = -1;
    // Separated samples: D = 1; the pass over x gives 2/3 and the pass over y
    // stops at its first value with 1 - 0.
    EXPECT_BITS(SmirnovExactTest(low.data(), 3, high.data(), 3, &p), 1.0);
    EXPECT_BITS(KuiperExactTestAdd(high.data(), 3, low.data(), 3), 2.0 / 3);
    EXPECT_BITS(KuiperExactTestAdd(low.data(), 3, high.data(), 3), 1.0);
    EXPECT_BITS(KuiperExactTest(low.data(), 3, high.data(), 3, &p), 2.0 / 3 + 1.0);
    EXPECT_TRUE(within(KuiperExactTest(low.data(), 3, high.data(), 3, &p), 5.0 / 3, ulps(1)));
    // Equal samples: a shared value meets one function just below it and the
    // other at it, so D = 1/3, not 0.  The largest candidate is the top one,
    // 1 - 2/3, which rounds one ulp above 1/3.
    EXPECT_BITS(SmirnovExactTest(low.data(), 3, low.data(), 3, &p), 1.0 - 2.0 / 3);
    // Interleaved samples: the same top candidate, over y's last value.
    EXPECT_BITS(SmirnovExactTest(odd.data(), 3, even.data(), 3, &p), 1.0 - 2.0 / 3);
    EXPECT_BITS(KuiperExactTestAdd(even.data(), 3, odd.data(), 3), 0.0);
    EXPECT_BITS(KuiperExactTest(odd.data(), 3, even.data(), 3, &p), 1.0 - 2.0 / 3);

    // The gap routine alone: every b above the largest a gives 1 at the first
    // b; every b below the smallest a gives (nb - 1)/nb; the middle candidate
    // is signed, b's function just below v minus a's at v.
    const Sample a = {10, 20, 30, 40}, above = {50, 60, 70}, below = {1, 2, 3, 4, 5};
    EXPECT_BITS(KuiperExactTestAdd(a.data(), 4, above.data(), 3), 1.0);
    EXPECT_BITS(KuiperExactTestAdd(a.data(), 4, below.data(), 5), 4.0 / 5);
    const Sample inside = {21, 22, 23};  // f - 2/4 = -0.5, -1/6, 1/6
    EXPECT_BITS(KuiperExactTestAdd(a.data(), 4, inside.data(), 3), 2.0 / 3 - 2.0 / 4);
    // One value in a: b equal to it is at the bottom, b above it at the top.
    const Sample one = {10}, at_and_above = {10, 11};
    EXPECT_BITS(KuiperExactTestAdd(one.data(), 1, at_and_above.data(), 2), 0.5);
}

// With ties the passes are as written, not the supremum of |Fx - Fy| that
// ks.test reports: a y equal to x's smallest value counts x's function as 0.
TEST(ScaleTests, SmirnovWithTies) {
    // x = (1, 2), y = (1, 1, 3).  Over y: 1 <= a[0] gives 0 and 1/3; 3 >= a[1]
    // gives 1 - 2/3.  Over x: 1 <= b[0] gives 0; 2 in the middle of y, with
    // b[1] = 1 <= 2 < 3 = b[2], gives |1/2 - 2/3|.  D = 1 - 2/3, one ulp above
    // 1/3, which is also ks.test's supremum (at 2).
    const Sample x = {1, 2}, y = {1, 1, 3};
    double p = -1;
    EXPECT_BITS(SmirnovExactTest(x.data(), 2, y.data(), 3, &p), 1.0 - 2.0 / 3);
    // y = (2, 2) against x = (1, 2, 3): over y, 2 is in the middle with
    // a[1] = 2 <= 2 < a[2], giving |0 - 2/3| and |1/2 - 2/3|; over x, 1 and 2
    // are <= b[0] and give 0 and 1/3, and 3 >= b[1] ends the pass with 1 - 2/3.
    // D = 2/3, where ks.test's supremum of |Fx - Fy| is 1/3 (at 1 and at 2).
    const Sample x3 = {1, 2, 3}, y2 = {2, 2};
    EXPECT_BITS(SmirnovExactTest(x3.data(), 3, y2.data(), 2, &p), 2.0 / 3);
}

// The runs count and its normal approximation.
TEST(ScaleTests, RunsTest) {
    const Sample low = {1, 2, 3}, high = {4, 5, 6}, odd = {1, 3, 5}, even = {2, 4, 6};
    double p = -1;
    EXPECT_BITS(WaldWolfowitzTest(low.data(), 3, high.data(), 3, &p, 0), 2.0);
    EXPECT_BITS(WaldWolfowitzTest(odd.data(), 3, even.data(), 3, &p, 0), 6.0);  // the most for 3 + 3
    // m = n = 3: mean 4, variance (18 - 6)·(3/6)/5 = 1.2.
    EXPECT_BITS(p, NormalDistribution((6.0 - 4.0) / std::sqrt(1.2)));
    // Only the flag value 1 applies the correction: the numerator drops by 0.5.
    double p1 = -1, p2 = -1, pm = -1;
    WaldWolfowitzTest(odd.data(), 3, even.data(), 3, &p1, 1);
    WaldWolfowitzTest(odd.data(), 3, even.data(), 3, &p2, 2);
    WaldWolfowitzTest(odd.data(), 3, even.data(), 3, &pm, -1);
    EXPECT_BITS(p1, NormalDistribution((6.0 - 4.0 - 0.5) / std::sqrt(1.2)));
    EXPECT_BITS(p2, p);
    EXPECT_BITS(pm, p);
    // Tied values of both samples count in the order the ascending sort leaves
    // them: first the earlier pooled position, so x's 2 before y's 2.
    const Sample x = {2, 5}, y = {2, 3};
    EXPECT_BITS(WaldWolfowitzTest(x.data(), 2, y.data(), 2, &p, 0), 3.0);  // x y y x
    EXPECT_BITS(WaldWolfowitzTest(y.data(), 2, x.data(), 2, &p, 0), 4.0);  // the same values, y's 2 first: y x y x
}

// The runs count is the one WaldWolfowitzExact uses.
TEST(ScaleTests, RunsCountSharedWithTheExactTest) {
    for (const Case& c : r_cases()) {
        const tv_long m = static_cast<tv_long>(c.x.size()), n = static_cast<tv_long>(c.y.size());
        double p = -1, q = -1;
        EXPECT_BITS(WaldWolfowitzTest(c.x.data(), m, c.y.data(), n, &p, 0),
                    WaldWolfowitzExact(c.x.data(), m, c.y.data(), n, &q));
    }
}

// The dispersion tests return 0 and write 0.5 when both variances are below
// 1e-6; one sample with spread, or a single value (variance 0/0), is enough to
// go on.
TEST(ScaleTests, NoSpreadRule) {
    using Fn = double (*)(const Sample&, const Sample&, double*);
    const std::vector<std::pair<const char*, Fn>> tests = {
        {"AnsariBradley", [](const Sample& x, const Sample& y, double* p) {
             return AnsariBradleyTest(x.data(), static_cast<tv_long>(x.size()), y.data(), static_cast<tv_long>(y.size()), p, 1);
         }},
        {"SiegelTukey", [](const Sample& x, const Sample& y, double* p) {
             return SiegelTukeyTest(x.data(), static_cast<tv_long>(x.size()), y.data(), static_cast<tv_long>(y.size()), p);
         }},
        {"Klotz", [](const Sample& x, const Sample& y, double* p) {
             return KlotzTest(x.data(), static_cast<tv_long>(x.size()), y.data(), static_cast<tv_long>(y.size()), p);
         }},
        {"Conover", [](const Sample& x, const Sample& y, double* p) {
             return ConoverTest(x.data(), static_cast<tv_long>(x.size()), y.data(), static_cast<tv_long>(y.size()), p);
         }},
    };
    const Sample c1(4, 2.5), c2(3, 7.0);
    const Sample tiny = {1.0, 1.0004, 1.0008};  // variance 1.6e-7
    const Sample small = {1.0, 1.002, 1.004};   // variance 4e-6
    const Sample single = {3.0};
    for (const auto& [name, fn] : tests) {
        SCOPED_TRACE(name);
        double p = -1;
        EXPECT_BITS(fn(c1, c2, &p), 0.0);
        EXPECT_BITS(p, 0.5);
        p = -1;
        EXPECT_BITS(fn(tiny, c2, &p), 0.0);
        EXPECT_BITS(p, 0.5);
        // Below the threshold in one sample only, or a single value: the test
        // runs, and its sum of positive scores is no longer 0.
        p = -1;
        EXPECT_GT(fn(small, c2, &p), 0.0);
        EXPECT_GE(p, 0.0);
        EXPECT_GT(fn(single, c2, &p), 0.0);
    }
}

// A literal Klotz test: every score a fresh quantile.  The routine takes the
// untied ranks' scores from the table of q_i, which must give the same bits.
double klotz_literal(const Sample& x, const Sample& y, double* p) {
    const tv_long m = static_cast<tv_long>(x.size()), n = static_cast<tv_long>(y.size()), N = m + n;
    Sample w(x);
    w.insert(w.end(), y.begin(), y.end());
    std::vector<tv_long> perm(static_cast<std::size_t>(N));
    Sample s(static_cast<std::size_t>(N));
    SortArrayUp(w.data(), N, perm.data());
    Rank(w.data(), s.data(), N);
    UnSortArray(s.data(), w.data(), N, perm.data());
    double S = 0.0;
    for (tv_long i = 0; i < m; ++i) {
        const double q = InverseNormalDistribution(w[static_cast<std::size_t>(i)] / (N + 1));
        S += q * q;
    }
    double A2 = 0.0, A4 = 0.0;
    for (tv_long i = 1; i <= N; ++i) {
        const double q = InverseNormalDistribution(static_cast<double>(i) / (N + 1));
        A2 += q * q;
        A4 += ((q * q) * q) * q;
    }
    const double E = m * A2 / N;
    const double var = n * (m * A4 / N) / (N - 1) - n * (E * E / m) / (N - 1);
    *p = NormalDistribution((S - E) / std::sqrt(var));
    return S;
}

TEST(ScaleTests, KlotzScoresMatchFreshQuantiles) {
    tvtest::Lcg rng(0x9E3779B97F4A7C15ull);
    auto next = [&rng] { return rng.next(); };
    for (int t = 0; t < 40; ++t) {
        const int m = 1 + static_cast<int>(next() * 30);
        const int n = 1 + static_cast<int>(next() * 30);
        Sample x(static_cast<std::size_t>(m)), y(static_cast<std::size_t>(n));
        // Every other pair on a coarse grid, so that ties are common.
        for (double& v : x) v = t % 2 == 0 ? std::floor(next() * 8) : next();
        for (double& v : y) v = t % 2 == 0 ? std::floor(next() * 8) : next() * 2;
        double p = -1, q = -1;
        EXPECT_BITS(KlotzTest(x.data(), m, y.data(), n, &p), klotz_literal(x, y, &q));
        EXPECT_BITS(p, q);
    }
}

// Sizes beyond N = 46340, where the 32-bit forms of N·N + 3 (Ansari-Bradley,
// odd N) and (4m)·n - 1 (Rosenblatt) would wrap: the statistics stay right.
// R: m <- 23171; n <- 23170; N <- m + n; x <- seq(1, by = 2, length.out = m);
//    y <- seq(2, by = 2, length.out = n); zy <- c(y, x); r <- rank(zy); a <- pmin(r, N - r + 1)
//    AB <- sum(a[1:n]); mu <- n*(N+1)^2/(4*N); v0 <- m*n*(N+1)*(N^2+3)/(48*N^2)
//    pnorm((AB - mu)/sqrt(v0))                                   268447620, 0.50320966626460439
//    n <- m; y <- seq(2, by = 2, length.out = n); N <- m + n; z <- c(x, y)
//    m*n/N^2*sum((ecdf(x)(z) - ecdf(y)(z))^2)                   1.0789348754909152e-05
TEST(ScaleTests, SizesBeyondThirtyTwoBitProducts) {
    const tv_long m = 23171;
    Sample x(static_cast<std::size_t>(m)), y(static_cast<std::size_t>(m));
    for (tv_long i = 0; i < m; ++i) {
        x[static_cast<std::size_t>(i)] = 2.0 * i + 1;
        y[static_cast<std::size_t>(i)] = 2.0 * i + 2;
    }
    double p = -1;
    EXPECT_BITS(AnsariBradleyTest(x.data(), m, y.data(), m - 1, &p, 1), 268447620.0);
    EXPECT_TRUE(within(p, 0.50320966626460439, abs_tol(1e-10)));
    // The statistic is a difference of terms near 4e8 that cancel to 0.5.
    EXPECT_TRUE(within(RosenblattTest(x.data(), m, y.data(), m, &p), 1.0789348754909152e-05, rel(1e-6)));
}

// Outside the domain the tests return NaN and write NaN without reading the
// samples (null pointers stand for the empty ones).
TEST(ScaleTests, EmptyAndNegativeSizes) {
    const Sample x = {1, 2, 3};
    struct Sizes { tv_long m, n; };
    for (const Sizes s : {Sizes{0, 3}, Sizes{3, 0}, Sizes{-1, 3}, Sizes{3, -5}, Sizes{0, 0}}) {
        SCOPED_TRACE(std::to_string(s.m) + ", " + std::to_string(s.n));
        const double* a = s.m > 0 ? x.data() : nullptr;
        const double* b = s.n > 0 ? x.data() : nullptr;
        double p = 0;
        auto expect_nan = [&](double statistic) {
            EXPECT_TRUE(std::isnan(statistic));
            EXPECT_TRUE(std::isnan(p));
            p = 0;
        };
        expect_nan(SmirnovExactTest(a, s.m, b, s.n, &p));
        expect_nan(KuiperExactTest(a, s.m, b, s.n, &p));
        expect_nan(RosenblattTest(a, s.m, b, s.n, &p));
        expect_nan(WaldWolfowitzTest(a, s.m, b, s.n, &p, 1));
        expect_nan(AnsariBradleyTest(a, s.m, b, s.n, &p, 1));
        expect_nan(SiegelTukeyTest(a, s.m, b, s.n, &p));
        expect_nan(KlotzTest(a, s.m, b, s.n, &p));
        expect_nan(ConoverTest(a, s.m, b, s.n, &p));
        EXPECT_TRUE(std::isnan(KuiperExactTestAdd(a, s.m, b, s.n)));
    }
    // Sizes whose sum leaves the 32-bit range are refused before any read.
    double p = 0;
    EXPECT_TRUE(std::isnan(AnsariBradleyTest(nullptr, 0x7fffffff, nullptr, 2, &p, 1)));
    EXPECT_TRUE(std::isnan(SmirnovExactTest(nullptr, 0x7fffffff, nullptr, 2, &p)));
    EXPECT_TRUE(std::isnan(WaldWolfowitzTest(nullptr, 0x7fffffff, nullptr, 2, &p, 0)));
    EXPECT_TRUE(std::isnan(p));
}

// The smallest samples: one value each.  The variances divide by N - 1 = 1
// and the runs and Ansari-Bradley variances vanish, so those probabilities are
// the normal distribution at 0/0.
TEST(ScaleTests, OneValueEach) {
    const Sample a = {1.0}, b = {2.0};
    double p = -1;
    EXPECT_BITS(SmirnovExactTest(a.data(), 1, b.data(), 1, &p), 1.0);
    EXPECT_BITS(p, LambdaDistribution(std::sqrt(0.5)));
    EXPECT_BITS(WaldWolfowitzTest(a.data(), 1, b.data(), 1, &p, 0), 2.0);
    EXPECT_TRUE(std::isnan(p));
    EXPECT_BITS(AnsariBradleyTest(a.data(), 1, b.data(), 1, &p, 1), 1.0);
    EXPECT_TRUE(std::isnan(p));
    // Siegel-Tukey: y = 2 is the larger value, rank 2: (2 - 1.5)/sqrt(0.25·3).
    EXPECT_BITS(SiegelTukeyTest(a.data(), 1, b.data(), 1, &p), 2.0);
    EXPECT_BITS(p, NormalDistribution(0.5 / std::sqrt(((1 * 0.083333333333) * 1) * 3)));
    // Conover: both deviations are 0, a tie: ranks 1.5, 1.5, variance 0.
    EXPECT_BITS(ConoverTest(a.data(), 1, b.data(), 1, &p), 2.25);
    EXPECT_TRUE(std::isnan(p));
}

// A NaN in the data: every routine returns, with a finite statistic from the
// passes and the ranks, and touches nothing but p.
TEST(ScaleTests, NaNInTheData) {
    const Sample x = {1.5, kNaN, -0.5, 2.5}, y = {0.25, 3.0, kNaN, 1.0, -2.0};
    const Sample xc = x, yc = y;
    double p = -1;
    EXPECT_TRUE(std::isfinite(SmirnovExactTest(x.data(), 4, y.data(), 5, &p)));
    EXPECT_TRUE(std::isfinite(KuiperExactTest(x.data(), 4, y.data(), 5, &p)));
    EXPECT_TRUE(std::isfinite(RosenblattTest(x.data(), 4, y.data(), 5, &p)));
    EXPECT_TRUE(std::isfinite(WaldWolfowitzTest(x.data(), 4, y.data(), 5, &p, 1)));
    EXPECT_TRUE(std::isfinite(AnsariBradleyTest(x.data(), 4, y.data(), 5, &p, 1)));  // variances NaN: not degenerate
    EXPECT_TRUE(std::isfinite(SiegelTukeyTest(x.data(), 4, y.data(), 5, &p)));
    EXPECT_TRUE(std::isfinite(KlotzTest(x.data(), 4, y.data(), 5, &p)));
    // Conover's deviations from a NaN mean are all NaN: each its own run.
    EXPECT_TRUE(std::isfinite(ConoverTest(x.data(), 4, y.data(), 5, &p)));
    EXPECT_TRUE(std::isfinite(KuiperExactTestAdd(y.data(), 5, x.data(), 4)));
    // Infinite values sort to the ends like any other.
    const Sample xi = {-kInf, 0.0, kInf}, yi = {1.0, 2.0};
    EXPECT_TRUE(std::isfinite(SmirnovExactTest(xi.data(), 3, yi.data(), 2, &p)));
    EXPECT_BITS(WaldWolfowitzTest(xi.data(), 3, yi.data(), 2, &p, 0), 3.0);
    // The samples are only read.
    for (std::size_t i = 0; i < x.size(); ++i) EXPECT_BITS(x[i], xc[i]);
    for (std::size_t i = 0; i < y.size(); ++i) EXPECT_BITS(y[i], yc[i]);
}

}  // namespace
