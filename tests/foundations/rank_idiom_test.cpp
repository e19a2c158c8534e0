// The pooled rank-scoring sequence shared by the rank tests.
#include "foundations/rank_idiom.hpp"

#include "support/check.hpp"
#include "tavrel.h"

#include <random>
#include <vector>

namespace {

using tv::internal::pooled_ranks;
using tv::internal::rank_order;
using tv::internal::rank_scores;

TEST(RankIdiom, PooledMidRanksLandAtInputPositions) {
    // Rscript -e 'rank(c(1.5,3,3,7,2,3,8), ties="average")'  -> 1 4 4 6 2 4 7
    const double x[] = {1.5, 3, 3, 7};
    const double y[] = {2, 3, 8};
    pooled_ranks pool(7);
    ASSERT_TRUE(pool.ok());
    ASSERT_TRUE(pool.add(x, 4));
    ASSERT_TRUE(pool.add(y, 3));
    EXPECT_BITS(pool.score(rank_scores::mid_ranks), 2.0);  // one run of three: (27 - 3)/12
    const double want[] = {1, 4, 4, 6, 2, 4, 7};
    for (int k = 0; k < 7; ++k) EXPECT_BITS(pool[k], want[k]) << "observation " << k;
    EXPECT_BITS(pool.sum(4, 3), 13.0);
    EXPECT_BITS(pool.sum(0, 4), 15.0);
    // The permutation is SortArrayUp's: the 3s at pooled 1, 2, 5 come out as 2, 1, 5.
    const tv_long want_perm[] = {0, 4, 2, 1, 5, 3, 6};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(pool.permutation()[i], want_perm[i]) << "sorted position " << i;
}

TEST(RankIdiom, MidRanksAgreeWithCountingOnRandomTiedPools) {
    // Mid-rank of a value = (number smaller) + (number equal + 1)/2, counted
    // directly; the pool must give it to the bit for every observation.
    std::mt19937_64 rng(5);
    for (int trial = 0; trial < 200; ++trial) {
        const int m = static_cast<int>(rng() % 60);
        const int n = static_cast<int>(rng() % 60);
        const int distinct = 1 + static_cast<int>(rng() % 12);
        std::vector<double> a(m), b(n);
        for (auto& v : a) v = static_cast<double>(rng() % distinct) - 3.0;
        for (auto& v : b) v = static_cast<double>(rng() % distinct) - 3.0;
        pooled_ranks pool(m + n);
        ASSERT_TRUE(pool.add(a.data(), m));
        ASSERT_TRUE(pool.add(b.data(), n));
        pool.score(rank_scores::mid_ranks);
        std::vector<double> all = a;
        all.insert(all.end(), b.begin(), b.end());
        for (int k = 0; k < m + n; ++k) {
            int below = 0, equal = 0;
            for (double v : all) {
                below += v < all[k];
                equal += v == all[k];
            }
            ASSERT_EQ(pool[k], below + (equal + 1) / 2.0) << "trial " << trial << ", observation " << k;
        }
    }
}

TEST(RankIdiom, DescendingSortAndDataFreeScores) {
    // Descending: the largest value takes the first Savage score 1/3.
    // Rscript -e 'sprintf("%.17g", cumsum(1/(3:1)))'
    const double x[] = {1, 5, 3};
    pooled_ranks pool(3);
    ASSERT_TRUE(pool.add(x, 3));
    EXPECT_BITS(pool.score(rank_scores::savage, rank_order::descending), 0.0);
    EXPECT_BITS(pool[0], 1.8333333333333333);
    EXPECT_BITS(pool[1], 0.33333333333333331);
    EXPECT_BITS(pool[2], 0.83333333333333326);

    // Ansari-Bradley on the pooled (1, 2, 2, 3, 3, 3) given out of order.
    const double s1[] = {3, 2, 1};
    const double s2[] = {3, 2, 3};
    pooled_ranks ab(6);
    ASSERT_TRUE(ab.add(s1, 3));
    ASSERT_TRUE(ab.add(s2, 3));
    EXPECT_BITS(ab.score(rank_scores::ansari_bradley), 25.5);
    EXPECT_BITS(ab.sum(0, 3), 2 + 2.5 + 1);
    EXPECT_BITS(ab.sum(3, 3), 2 + 2.5 + 2);

    // A cleared pool scores its next filling afresh.
    ab.clear();
    const double block[] = {4, 4};
    ASSERT_TRUE(ab.add(block, 2));
    EXPECT_BITS(ab.score(rank_scores::friedman), 8.0);
    EXPECT_BITS(ab[0], 1.5);
    EXPECT_BITS(ab[1], 1.5);
    EXPECT_EQ(ab.size(), 2);
}

TEST(RankIdiom, BadSizesPoolNothing) {
    pooled_ranks bad(-1);
    EXPECT_FALSE(bad.ok());
    const double x[] = {1, 2, 3};
    EXPECT_FALSE(bad.add(x, 3));
    EXPECT_BITS(bad.score(rank_scores::mid_ranks), 0.0);

    pooled_ranks small(2);
    ASSERT_TRUE(small.ok());
    EXPECT_FALSE(small.add(x, 3));  // more than the pool holds
    EXPECT_FALSE(small.add(x, -1));
    EXPECT_TRUE(small.add(x, 2));
    EXPECT_FALSE(small.add(x, 1));
    EXPECT_EQ(small.size(), 2);
    EXPECT_BITS(small.sum(1, 5), 0.0);  // a range past the pool sums nothing

    pooled_ranks empty(0);
    EXPECT_TRUE(empty.ok());
    EXPECT_BITS(empty.score(rank_scores::kruskal), 0.0);
}

}  // namespace
