// One-way ANOVA, k-sample rank statistics and tests of equal variances.
#include "hypothesis/grouped_fixture.hpp"
#include "support/check.hpp"
#include "tavrel.h"

#include <cmath>
#include <vector>

namespace {

using tvtest::exact;
using tvtest::Grouped;
using tvtest::kNaN;
using tvtest::rel;
using tvtest::ulps;
using tvtest::within;

const Grouped kThreeGroups = {
    {2.1, 3.4, 1.9, 5.6, 4.4, 6.2, 5.1, 7.7, 6.0, 3.3, 2.2, 4.8, 3.9, 5.5, 4.1}, {5, 4, 6}};
const Grouped kTiedGroups = {{1, 2, 2, 3, 2, 3, 3, 4, 4, 4, 5, 5}, {4, 5, 3}};

// Reference values from R 4.2 (Rscript), with
//   g1 <- c(2.1, 3.4, 1.9, 5.6, 4.4); g2 <- c(6.2, 5.1, 7.7, 6.0); g3 <- c(3.3, 2.2, 4.8, 3.9, 5.5, 4.1)
//   x <- c(g1, g2, g3); g <- factor(rep(1:3, c(5, 4, 6))); options(digits = 17)
//   oneway.test(x ~ g, var.equal = TRUE)$statistic                             5.7507967926997017
//   kruskal.test(x ~ g)$statistic                                              6.9733333333333363
//   bartlett.test(x ~ g)$statistic                                             0.55716805429447747
//   oneway.test(abs(x - ave(x, g)) ~ g, var.equal = TRUE)$statistic            0.61178762053959201
//   oneway.test(abs(x - ave(x, g, FUN = median)) ~ g, var.equal = TRUE)$stat.  0.56703296703296668
//   kruskal.test(c(1,2,2,3, 2,3,3,4,4, 4,5,5) ~ factor(rep(1:3, c(4,5,3))))    7.6059829059829056
//   Jonckheere-Terpstra from its definition (sum over i < j of the larger
//   Mann-Whitney count, standardised without tie correction)                  2.4425735226465211
// The library forms its sums of squares in one pass (Q - G*G/N), R in two, so
// the statistics agree to the cancellation of the one-pass form.
const tvtest::Tolerance kOnePassVsR = rel(1e-12);

TEST(OneWayAnova, AgreesWithR) {
    const Grouped& g = kThreeGroups;
    EXPECT_TRUE(within(ANOVA(g.x.data(), g.n.data(), g.k()), 5.7507967926997017, kOnePassVsR));
    EXPECT_TRUE(within(KruskalWallis(g.x.data(), g.n.data(), g.k(), 1), 6.9733333333333363, kOnePassVsR));
    EXPECT_TRUE(within(KruskalWallis(g.x.data(), g.n.data(), g.k(), 0), 6.9733333333333363, kOnePassVsR));
    EXPECT_TRUE(within(Bartlett(g.x.data(), g.n.data(), g.k()), 0.55716805429447747, kOnePassVsR));
    EXPECT_TRUE(within(Levene(g.x.data(), g.n.data(), g.k()), 0.61178762053959201, kOnePassVsR));
    EXPECT_TRUE(within(Brown(g.x.data(), g.n.data(), g.k()), 0.56703296703296668, kOnePassVsR));
    EXPECT_TRUE(within(JonckheereTerpstra(g.x.data(), g.n.data(), g.k()), 2.4425735226465211, kOnePassVsR));
    const Grouped& t = kTiedGroups;
    EXPECT_TRUE(within(KruskalWallis(t.x.data(), t.n.data(), t.k(), 1), 7.6059829059829056, kOnePassVsR));
    EXPECT_TRUE(within(Variance(g.x.data(), 5), 2.4369999999999998, kOnePassVsR));
}

TEST(OneWayAnova, SmallCasesAndDegenerateGroups) {
    std::vector<double> x = {1, 2, 3, 4, 5, 6};
    std::vector<tv_long> n = {3, 3};
    EXPECT_BITS(ANOVA(x.data(), n.data(), 2), 13.5);
    EXPECT_TRUE(within(KruskalWallis(x.data(), n.data(), 2, 1), 27.0 / 7, ulps(2)));
    EXPECT_TRUE(within(KruskalWallis(x.data(), n.data(), 2, 0), 27.0 / 7, ulps(2)));
    EXPECT_BITS(MannWhitneyTest(x.data(), x.data() + 3, 3, 3), 9.0);
    EXPECT_BITS(MannWhitneyTest(x.data() + 3, x.data(), 3, 3), 9.0);
    EXPECT_TRUE(within(JonckheereTerpstra(x.data(), n.data(), 2), 9 / std::sqrt(21.0), ulps(2)));
    std::vector<double> reversed = {4, 5, 6, 1, 2, 3};
    EXPECT_TRUE(within(JonckheereTerpstra(reversed.data(), n.data(), 2), 9 / std::sqrt(21.0), ulps(2)));

    std::vector<double> b = {1, 2, 3, 4, 2, 4, 6, 8};
    std::vector<tv_long> nb = {4, 4};
    const double bartlett = (6 * std::log(25.0 / 6) - 3 * std::log(100.0 / 9)) / (7.0 / 6);
    EXPECT_TRUE(within(Bartlett(b.data(), nb.data(), 2), bartlett, rel(1e-14)));
    EXPECT_TRUE(within(CochraneG(b.data(), 4, 2), 0.8, ulps(2)));
    EXPECT_TRUE(within(Variance(b.data(), 4), 5.0 / 3, ulps(1)));

    std::vector<double> shifted = {1, 2, 3, 11, 12, 13};
    EXPECT_BITS(Levene(shifted.data(), n.data(), 2), 0.0);

    // A constant group stops Bartlett at once; a NaN variance passes on.
    std::vector<double> flat = {5, 5, 5, 1, 2, 9};
    EXPECT_BITS(Bartlett(flat.data(), n.data(), 2), 0.0);
    std::vector<double> with_nan = {1, kNaN, 3, 1, 2, 9};
    EXPECT_TRUE(std::isnan(Bartlett(with_nan.data(), n.data(), 2)));

    // All values equal: the tie factor is 0 and H is NaN with ties, 0 without.
    std::vector<double> same(6, 2.5);
    EXPECT_TRUE(std::isnan(KruskalWallis(same.data(), n.data(), 2, 1)));
    EXPECT_BITS(KruskalWallis(same.data(), n.data(), 2, 0), 0.0);
    // One group: 0 / (k - 1) = 0/0.
    std::vector<tv_long> one = {6};
    EXPECT_TRUE(std::isnan(ANOVA(x.data(), one.data(), 1)));
    EXPECT_TRUE(std::isnan(Variance(x.data(), 1)));
}

// Group sizes that are negative or whose 32-bit total wraps are outside the
// domain: the routines that copy the groups return NaN without touching more
// than the sizes.
TEST(OneWayAnova, GroupSizesOutsideTheDomain) {
    const double x[] = {1, 2, 3, 4};
    const std::vector<std::vector<tv_long>> bad = {
        {5, -3}, {2147483647, 2147483647, 2}, {-2147483647 - 1, 1}, {-1, 4, 3}, {2147483647, 1}};
    for (const auto& n : bad) {
        const tv_long k = static_cast<tv_long>(n.size());
        EXPECT_TRUE(std::isnan(ANOVA(x, n.data(), k)));
        EXPECT_TRUE(std::isnan(Bartlett(x, n.data(), k)));
        EXPECT_TRUE(std::isnan(JonckheereTerpstra(x, n.data(), k)));
        EXPECT_TRUE(std::isnan(KruskalWallis(x, n.data(), k, 1)));
        EXPECT_TRUE(std::isnan(Levene(x, n.data(), k)));
        EXPECT_TRUE(std::isnan(Brown(x, n.data(), k)));
    }
    double p = -1;
    EXPECT_TRUE(std::isnan(MannWhitneyTest(x, 2147483647, x, 2147483647, &p)));
    EXPECT_BITS(p, -1.0);
    EXPECT_TRUE(std::isnan(MannWhitneyTest(const_cast<double*>(x), const_cast<double*>(x), 2147483647, 1)));
    // k groups of n values beyond 32 bits.
    EXPECT_TRUE(std::isnan(CochraneG(x, 65536, 65536)));
    EXPECT_TRUE(std::isnan(CochraneG(x, 46341, 46341)));
}

}  // namespace
