// Mid-ranks, tie statistics, Ansari-Bradley, Siegel-Tukey and Savage scores.
#include "support/check.hpp"
#include "tavrel.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using tvtest::kInf;
using tvtest::kNaN;
using tvtest::ulps;
using tvtest::within;

using MidRankRoutine = double(TV_STD*)(const double*, double*, tv_long);

struct MidRankRoutineRow {
    const char* name;
    MidRankRoutine f;
};
const MidRankRoutineRow kMidRankRoutines[] = {
    {"Rank", Rank}, {"RankFriedman", RankFriedman}, {"RankKruskal", RankKruskal}, {"RankKendall", RankKendall}};

std::vector<double> scores_of(void(TV_STD* f)(const double*, double*, tv_long), const std::vector<double>& xs) {
    tvtest::Guarded<double> r(xs.size(), -1.0, -7.0);
    f(xs.data(), r.data(), static_cast<tv_long>(xs.size()));
    EXPECT_TRUE(r.intact());
    return std::vector<double>(r.data(), r.data() + xs.size());
}

std::vector<double> scores_of(double(TV_STD* f)(const double*, double*, tv_long), const std::vector<double>& xs,
                              double* statistic) {
    tvtest::Guarded<double> r(xs.size(), -1.0, -7.0);
    *statistic = f(xs.data(), r.data(), static_cast<tv_long>(xs.size()));
    EXPECT_TRUE(r.intact());
    return std::vector<double>(r.data(), r.data() + xs.size());
}

void expect_scores(const std::vector<double>& got, const std::vector<double>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_BITS(got[i], want[i]) << "position " << i;
}

// ---- mid-ranks and the four tie statistics ----

struct MidRankCase {
    const char* what;
    std::vector<double> xs;
    std::vector<double> ranks;
    double rank, friedman, kruskal, kendall;  // tie statistics, compared bit for bit
};

TEST(Ranks, MidRanksAndTieStatistics) {
    // Ranks from R 4.x: rank(x, ties = "average"), e.g.
    //   Rscript -e 'rank(c(1,1,1,2,3,3,4,5,5,5,5), ties="average")'  -> 2 2 2 4 5.5 5.5 7 9.5 9.5 9.5 9.5
    //   Rscript -e 'rank(-c(9,9,7,4,4,4,2), ties="average")'          -> 1.5 1.5 3 5 5 5 7
    // Tie statistics by hand; the Kruskal value for the 11-value case from
    //   Rscript -e 't<-table(c(1,1,1,2,3,3,4,5,5,5,5)); sprintf("%.17g", 1-(sum(t^3-t)/11)/(11^2-1))'
    const std::vector<MidRankCase> cases = {
        {"runs of 2 and 3", {1, 2, 2, 3, 3, 3}, {1, 2.5, 2.5, 5, 5, 5}, 2.5, 36, 1.0 - (30.0 / 6) / 35, 4},
        {"runs at start, middle and end",
         {1, 1, 1, 2, 3, 3, 4, 5, 5, 5, 5},
         {2, 2, 2, 4, 5.5, 5.5, 7, 9.5, 9.5, 9.5, 9.5},
         7.5, 101, 0.93181818181818188, 10},
        {"descending order: the largest gets rank 1",
         {9, 9, 7, 4, 4, 4, 2},
         {1.5, 1.5, 3, 5, 5, 5, 7},
         (6.0 + 24.0) / 12, 8 + 1 + 27 + 1, 1.0 - (30.0 / 7) / 48, 1 + 3},
        {"no ties", {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, 0, 5, 1, 0},
        {"unsorted input is scored in its own order", {2, 1, 2}, {1, 2, 3}, 0, 3, 1, 0},
        {"all equal", {4, 4, 4, 4}, {2.5, 2.5, 2.5, 2.5}, 5, 64, 1.0 - (60.0 / 4) / 15, 6},
        {"-0.0 and +0.0 are a run", {-0.0, 0.0, 1}, {1.5, 1.5, 3}, 0.5, 9, 1.0 - (6.0 / 3) / 8, 1},
        {"NaN equals nothing, not even NaN", {1, kNaN, kNaN, 2}, {1, 2, 3, 4}, 0, 4, 1, 0},
        {"infinities tie with each other", {-kInf, -kInf, 0, kInf, kInf}, {1.5, 1.5, 3, 4.5, 4.5}, 1, 17,
         1.0 - (12.0 / 5) / 24, 2},
        {"single value", {3}, {1}, 0, 1, kNaN, 0},  // RankKruskal: 0/0 for n = 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const double want[] = {c.rank, c.friedman, c.kruskal, c.kendall};
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(kMidRankRoutines[k].name);
            double statistic = 0;
            expect_scores(scores_of(kMidRankRoutines[k].f, c.xs, &statistic), c.ranks);
            EXPECT_BITS(statistic, want[k]);
        }
    }
}

TEST(Ranks, TieTermsBeyondThirtyTwoBitsAreExact) {
    // A run of 3000: t^3 - t = 26999997000 overflows 32 bits; 64-bit terms are exact.
    std::vector<double> xs(3000, 1.0);
    std::vector<double> r(xs.size());
    EXPECT_BITS(Rank(xs.data(), r.data(), 3000), 2249999750.0);
    EXPECT_BITS(RankFriedman(xs.data(), r.data(), 3000), 27000000000.0);
    EXPECT_BITS(r[0], 1500.5);
    EXPECT_BITS(r[2999], 1500.5);

    // A run of 50000: t(t-1) = 2499950000 overflows 32 bits, and so does
    // n^2 for RankKruskal's divisor.
    std::vector<double> big(50000, 2.0);
    std::vector<double> rb(big.size());
    EXPECT_BITS(RankKendall(big.data(), rb.data(), 50000), 1249975000.0);
    big[0] = 1.0;
    big[1] = 1.0;
    for (std::size_t i = 2; i < big.size(); ++i) big[i] = static_cast<double>(i);
    EXPECT_BITS(RankKruskal(big.data(), rb.data(), 50000), 1.0 - (6.0 / 50000.0) / 2499999999.0);

    // A run of 2^21 values: t^3 no longer fits 64 bits and is formed in doubles.
    std::vector<double> huge(2097152, 0.5);
    std::vector<double> rh(huge.size());
    EXPECT_BITS(Rank(huge.data(), rh.data(), 2097152), (9223372036854775808.0 - 2097152.0) / 12.0);
    EXPECT_BITS(rh[0], 1048576.5);
}

TEST(Ranks, RunMeansAreSummedInPositionOrder) {
    // A run of t gets (i + ... + i+t-1)/t, which is i + (t-1)/2 exactly here.
    std::vector<double> xs(1001);
    for (std::size_t i = 0; i < xs.size(); ++i) xs[i] = i < 10 ? 0.0 : (i < 500 ? 1.0 : static_cast<double>(i));
    std::vector<double> r(xs.size());
    Rank(xs.data(), r.data(), 1001);
    EXPECT_BITS(r[0], 5.5);
    EXPECT_BITS(r[9], 5.5);
    EXPECT_BITS(r[10], 255.5);
    EXPECT_BITS(r[499], 255.5);
    EXPECT_BITS(r[500], 501.0);
    EXPECT_BITS(r[1000], 1001.0);
}

// ---- Ansari-Bradley and Siegel-Tukey scores ----

struct ScoreCase {
    const char* what;
    std::vector<double> xs;
    std::vector<double> ab;
    double ab_squares;
    std::vector<double> st;
};

TEST(Ranks, AnsariBradleyAndSiegelTukeyScores) {
    const std::vector<ScoreCase> cases = {
        // Ansari-Bradley scores 1 2 3 3 2 1; squares 1 + 2*2.5^2 + 3*2^2.
        // Siegel-Tukey ranks by position 1 4 5 6 3 2.
        {"runs of 2 and 3", {1, 2, 2, 3, 3, 3}, {1, 2.5, 2.5, 2, 2, 2}, 25.5, {1, 4.5, 4.5, 11.0 / 3, 11.0 / 3, 11.0 / 3}},
        {"five distinct", {1, 2, 3, 4, 5}, {1, 2, 3, 2, 1}, 0, {1, 4, 5, 3, 2}},
        // n = 7: scores 1 2 3 4 3 2 1, ranks 1 4 5 7 6 3 2.
        {"runs at both ends, odd n", {0, 0, 1, 2, 3, 4, 4}, {1.5, 1.5, 3, 4, 3, 1.5, 1.5}, 2 * 2.25 + 9 + 16 + 9 + 2 * 2.25,
         {2.5, 2.5, 5, 7, 6, 2.5, 2.5}},
        {"single value", {7}, {1}, 0, {1}},
        {"NaN stands alone", {kNaN, kNaN}, {1, 1}, 0, {1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        double squares = -1;
        expect_scores(scores_of(RankAB, c.xs, &squares), c.ab);
        EXPECT_BITS(squares, c.ab_squares);
        expect_scores(scores_of(RankST, c.xs), c.st);
    }
}

// The Siegel-Tukey ranks by position, assigned as described: 1 to the lowest
// position, then alternately two to the highest unranked positions (highest
// first) and two to the lowest (lowest first), stopping at rank n.
std::vector<int> siegel_tukey_by_assignment(int n) {
    std::vector<int> rank(n, 0);
    int lo = 0, hi = n - 1, next = 1;
    rank[lo++] = next++;
    while (next <= n) {
        for (int k = 0; k < 2 && next <= n; ++k) rank[hi--] = next++;
        for (int k = 0; k < 2 && next <= n; ++k) rank[lo++] = next++;
    }
    return rank;
}

TEST(Ranks, SiegelTukeyRanksAreAPermutationAssignedFromBothEnds) {
    for (int n = 1; n <= 400; ++n) {
        SCOPED_TRACE(n);
        const std::vector<int> want = siegel_tukey_by_assignment(n);
        std::vector<double> xs(n), r(n);
        for (int i = 0; i < n; ++i) xs[i] = i;
        RankST(xs.data(), r.data(), n);
        std::vector<int> seen(n + 1, 0);
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(r[i], want[i]) << "position " << i + 1;
            ++seen[want[i]];
        }
        for (int k = 1; k <= n; ++k) ASSERT_EQ(seen[k], 1) << "rank " << k;
    }
}

// ---- Savage scores ----

TEST(Ranks, SavageScores) {
    // Rscript -e 'sprintf("%.17g", cumsum(1/(3:1)))'
    tvtest::Guarded<double> s(3, 0.0, -7.0);
    RankSavage(s.data(), 3);
    EXPECT_BITS(s[0], 0.33333333333333331);
    EXPECT_BITS(s[1], 0.83333333333333326);
    EXPECT_BITS(s[2], 1.8333333333333333);
    EXPECT_TRUE(s.intact());

    // The scores average to 1, and the last is the harmonic number H_n.
    // Rscript -e 'sprintf("%.17g", sum(1/(1:1000)))'  -> 7.4854708605503451
    std::vector<double> big(1000);
    RankSavage(big.data(), 1000);
    double total = 0;
    for (double v : big) total += v;
    EXPECT_TRUE(within(total / 1000, 1.0, ulps(64)));
    EXPECT_TRUE(within(big[999], 7.4854708605503451, ulps(16)));
    EXPECT_TRUE(std::is_sorted(big.begin(), big.end()));
}

// ---- bad counts ----

TEST(Ranks, NonPositiveCountsReadAndWriteNothing) {
    for (tv_long n : {0, -1, -2147483647 - 1}) {
        SCOPED_TRACE(n);
        EXPECT_BITS(Rank(nullptr, nullptr, n), 0.0);
        EXPECT_BITS(RankFriedman(nullptr, nullptr, n), 0.0);
        EXPECT_BITS(RankKruskal(nullptr, nullptr, n), kNaN);
        EXPECT_BITS(RankKendall(nullptr, nullptr, n), 0.0);
        EXPECT_BITS(RankAB(nullptr, nullptr, n), 0.0);
        RankST(nullptr, nullptr, n);
        RankSavage(nullptr, n);
        tvtest::Guarded<double> r(2, 5.0, -7.0);
        RankSavage(r.data(), n);
        EXPECT_TRUE(r.intact());
        EXPECT_BITS(r[0], 5.0);
    }
}

}  // namespace
