// Consensus rankings and the Kemeny search.
//
// KemenyMean, Antilex and KemenyMedian sum their totals from precomputed pair
// weights; the written algorithms (sign matrices, every leaf summing m
// distances, the recursive search) are kept here, and the routines must agree
// with them bit for bit, Per's final state and the working row included, on
// random rankings with ties and NaN.
#include "support/check.hpp"
#include "support/lcg.hpp"
#include "tavrel.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using tvtest::Guarded;
using tvtest::kInf;
using tvtest::kNaN;
using tvtest::ulps;
using tvtest::within;

// The exported state as the library was loaded, read before any test runs.
double* const kPerAtLoad = Per;
const double kSavAtLoad = Sav;

constexpr double kSentinel = -777.25;

using Vec = std::vector<double>;

tv_long len(const Vec& v) { return static_cast<tv_long>(v.size()); }

// Bit-for-bit equality of two arrays (NaN entries included).
bool same_bits(const Vec& x, const Vec& y) {
    return x.size() == y.size() && (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof(double)) == 0);
}

// ---- the Kemeny distance of two vectors ----

struct LikenessCase {
    const char* name;
    Vec a, b;
    double distance;
};

// Each unordered pair in opposite strict orders counts 4, a pair tied on one
// side only 2; a NaN makes every pair it is in a tie.
const std::vector<LikenessCase> kLikenessCases = {
    {"reversed order", {1, 2, 3}, {3, 2, 1}, 12},
    {"one tie against strict", {1, 1, 2}, {1, 2, 3}, 2},
    {"itself", {4, -1, 4, 0.5, -0.0}, {4, -1, 4, 0.5, -0.0}, 0},
    {"scores, not ranks", {10, 20, 30}, {0.1, 0.2, 0.3}, 0},
    {"+0 and -0 tie", {0.0, 1}, {-0.0, 1}, 0},
    {"NaN ties with everything", {kNaN, 1, 2}, {3, 1, 2}, 4},
    {"infinities order", {-kInf, kInf}, {kInf, -kInf}, 4},
    {"all tied against strict", {5, 5, 5, 5}, {1, 2, 3, 4}, 12},
    {"one entry", {7}, {-7}, 0},
};

TEST(Likeness, DistanceTable) {
    for (const auto& c : kLikenessCases) {
        SCOPED_TRACE(c.name);
        Vec a = c.a, b = c.b;
        EXPECT_BITS(Likeness(a.data(), b.data(), len(a)), c.distance);
        EXPECT_BITS(Likeness(b.data(), a.data(), len(a)), c.distance);  // symmetric
        EXPECT_TRUE(same_bits(a, c.a));
        EXPECT_TRUE(same_bits(b, c.b));
    }
}

TEST(Likeness, EmptyOrNegativeCountReadsNothing) {
    for (tv_long n : {0, -1, -2147483647 - 1})
        EXPECT_BITS(Likeness(static_cast<double*>(nullptr), static_cast<double*>(nullptr), n), 0.0);
}


// ---- the written algorithms ----

// The Kemeny distance as written: two n x n sign matrices, then the sum of
// absolute differences row by row.
double literal_likeness(const double* a, const double* b, tv_long n) {
    std::vector<double> sa(static_cast<size_t>(n) * n), sb(sa.size());
    for (tv_long i = 0; i < n; ++i)
        for (tv_long j = 0; j < n; ++j) {
            sa[i * n + j] = a[i] > a[j] ? 1.0 : a[i] < a[j] ? -1.0 : 0.0;
            sb[i * n + j] = b[i] > b[j] ? 1.0 : b[i] < b[j] ? -1.0 : 0.0;
        }
    double t = 0.0;
    for (size_t c = 0; c < sa.size(); ++c) t += std::fabs(sa[c] - sb[c]);
    return t;
}

// The written search over the caller's per and sav.
struct LiteralSearch {
    const double* X;
    tv_long k, m;
    double* per;
    double sav;

    double total(double* row) const {
        double t = 0.0;
        for (tv_long r = 0; r < m; ++r) {
            for (tv_long j = 0; j < k; ++j) row[j] = X[r * k + j];
            t += literal_likeness(row, per, k);
        }
        return t;
    }
    void reverse(tv_long last) {
        for (tv_long i = 0; i < last; ++i, --last) std::swap(per[i], per[last]);
    }
    void antilex(tv_long level, double* row, double* best) {
        if (level <= 1) {
            const double t = total(row);
            if (t < sav) {
                sav = t;
                for (tv_long j = 0; j < k; ++j) best[j] = per[j];
            }
            return;
        }
        for (tv_long i = 0; i < level; ++i) {
            antilex(level - 1, row, best);
            if (i < level - 1) {
                std::swap(per[i], per[level - 1]);
                reverse(level - 2);
            }
        }
    }
};

// KemenyMean as written; returns Sav.
double literal_kemeny_mean(const Vec& X, tv_long k, tv_long m, Vec& out) {
    Vec per(k), row(k);
    for (tv_long j = 0; j < k; ++j) per[j] = static_cast<double>(j + 1);
    LiteralSearch s{X.data(), k, m, per.data(), 0.0};
    s.sav = s.total(row.data());
    out = per;
    s.antilex(k, row.data(), out.data());
    return s.sav;
}

// KemenyMedian as written.
tv_long literal_kemeny_median(const Vec& X, tv_long k, tv_long m, Vec& out) {
    double best = 0.0;
    tv_long number = 1;
    for (tv_long c = 0; c < m; ++c) {
        double t = 0.0;
        for (tv_long r = 0; r < m; ++r) t += literal_likeness(&X[c * k], &X[r * k], k);
        if (c == 0 || best > t) {
            best = t;
            number = c + 1;
            out.assign(X.begin() + c * k, X.begin() + (c + 1) * k);
        }
    }
    return number;
}

// m rankings of k objects: permutations, integer scores with many ties, or
// scores with an occasional NaN.
Vec random_rankings(tvtest::Lcg& g, tv_long k, tv_long m, int kind) {
    Vec X(static_cast<size_t>(k) * m);
    for (tv_long r = 0; r < m; ++r) {
        double* x = &X[r * k];
        for (tv_long j = 0; j < k; ++j) x[j] = static_cast<double>(j + 1);
        for (tv_long j = k - 1; j > 0; --j) std::swap(x[j], x[g.below(static_cast<int>(j) + 1)]);
        if (kind == 0) continue;
        for (tv_long j = 0; j < k; ++j) {
            const double u = g.next();
            x[j] = kind == 1 ? static_cast<double>(g.below(3)) : u < 0.1 ? kNaN : u < 0.2 ? -0.0 : x[j] / 2;
        }
    }
    return X;
}

// ---- MeanRank and Concord ----

struct ConsensusCase {
    const char* name;
    Vec X;
    tv_long k, m;
    Vec mean_rank;
    double w;
    double w_ulps;
};

// Reference values from R 4.x (W from its definition, with the tie term):
//   X <- rbind(c(1,2,2,4,5), c(2,1,3,3,5), c(1,3,2,5,4), c(5,4,3,2,1)); m <- nrow(X); k <- ncol(X)
//   R <- colSums(t(apply(X, 1, rank))); S <- sum((R - m*(k+1)/2)^2)
//   T <- sum(apply(X, 1, function(x) { t <- table(x); sum((t^3 - t)/12) }))
//   print(S/((k^2-1)*(m/12*m*k) - m*T), digits=17); print(rank(R))
// gives 0.17628205128205129 and ranks 1 2 3 4 5 (sums 9 10.5 11 14.5 15);
// the same commands on rbind(c(0.3,1.7,-2,8), c(10,20,30,40), c(4,4,1,2))
// give 0.33333333333333331 and ranks 2 3 1 4.
const std::vector<ConsensusCase> kConsensusCases = {
    {"two rankings, tied sums", {1, 2, 3, 1, 3, 2}, 3, 2, {1, 2.5, 2.5}, 0.75, 0},
    {"identical rankings", {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}, 4, 3, {1, 2, 3, 4}, 1, 0},
    {"opposite rankings", {1, 2, 3, 3, 2, 1}, 3, 2, {2, 2, 2}, 0, 0},
    {"R: tied rankings", {1, 2, 2, 4, 5, 2, 1, 3, 3, 5, 1, 3, 2, 5, 4, 5, 4, 3, 2, 1}, 5, 4,
     {1, 2, 3, 4, 5}, 0.17628205128205129, 4},
    {"R: scores, not ranks", {0.3, 1.7, -2, 8, 10, 20, 30, 40, 4, 4, 1, 2}, 4, 3, {2, 3, 1, 4},
     0.33333333333333331, 4},
    {"one ranking", {9, -1, 4}, 3, 1, {3, 1, 2}, 1, 0},
    // k = 1: every ranking is tied with itself, W = 0/0.
    {"one object", {5, 6}, 1, 2, {1}, kNaN, 0},
};

TEST(MeanRankAndConcord, CaseTable) {
    for (const auto& c : kConsensusCases) {
        SCOPED_TRACE(c.name);
        Vec X = c.X;
        Guarded<double> out(static_cast<size_t>(c.k), kSentinel, kSentinel);
        EXPECT_EQ(MeanRank(X.data(), c.k, c.m, out.data()), StatusOk);
        for (tv_long j = 0; j < c.k; ++j) EXPECT_BITS(out[j], c.mean_rank[j]);
        EXPECT_TRUE(out.intact());
        EXPECT_TRUE(within(Concord(X.data(), c.k, c.m), c.w, c.w_ulps == 0 ? tvtest::exact() : ulps(c.w_ulps)));
        EXPECT_TRUE(same_bits(X, c.X));
    }
}

// Counts that leave nothing to rank, and m * k beyond 32 bits (refused
// before X is read: a one-value X stands in for it).
TEST(MeanRankAndConcord, BadSizes) {
    struct Case {
        const char* name;
        tv_long k, m;
        tv_long status;
        Vec out;  // what MeanRank leaves in a 3-value out
    };
    const std::vector<Case> cases = {
        {"no rankings", 3, 0, StatusOk, {2, 2, 2}},
        {"negative m", 3, -4, StatusOk, {2, 2, 2}},
        {"no objects", 0, 2, StatusOk, {kSentinel, kSentinel, kSentinel}},
        {"negative k", -1, 2, StatusOk, {kSentinel, kSentinel, kSentinel}},
        {"m k beyond 32 bits", 3, 1 << 30, StatusNoMemory, {kSentinel, kSentinel, kSentinel}},
        {"k m beyond 32 bits", INT_MAX, 2, StatusNoMemory, {kSentinel, kSentinel, kSentinel}},
    };
    Vec X = {1.0};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Guarded<double> out(3, kSentinel, kSentinel);
        EXPECT_EQ(MeanRank(X.data(), c.k, c.m, out.data()), c.status);
        for (int j = 0; j < 3; ++j) EXPECT_BITS(out[j], c.out[j]);
        EXPECT_TRUE(out.intact());
        EXPECT_TRUE(std::isnan(Concord(X.data(), c.k, c.m)));
    }
}

// A NaN never moves in the sort, so it takes the rank of its position and
// never joins a tie: (1, NaN, 3) ranks (1, 2, 3), (2, 2, NaN) ranks
// (1.5, 1.5, 3) with tie term 0.5, (3, 1, 2) ranks (3, 1, 2).  Sums
// (5.5, 4.5, 8), S = 6.5, W = 6.5/(8 * 2.25 - 3 * 0.5).
TEST(MeanRankAndConcord, NaNEntriesRankByPosition) {
    Vec X = {1, kNaN, 3, 2, 2, kNaN, 3, 1, 2};
    Guarded<double> out(3, kSentinel, kSentinel);
    EXPECT_EQ(MeanRank(X.data(), 3, 3, out.data()), StatusOk);
    EXPECT_TRUE(out.intact());
    EXPECT_TRUE(same_bits({out[0], out[1], out[2]}, {2, 1, 3}));
    EXPECT_TRUE(within(Concord(X.data(), 3, 3), 6.5 / 16.5, ulps(4)));
}

// ---- KemenyMedian ----

TEST(KemenyMedian, CaseTable) {
    struct Case {
        const char* name;
        Vec X;
        tv_long k, m;
        tv_long number;
    };
    const std::vector<Case> cases = {
        // Rankings 1 and 3 order alike and both have total 4; the earlier wins.
        {"first of equal totals", {1, 2, 3, 2, 1, 3, 10, 20, 30}, 3, 3, 1},
        // Ranking 2 alone has the smallest total, 8 against 12 and 12.
        {"strictly smallest", {1, 2, 3, 2, 1, 3, 3, 1, 2}, 3, 3, 2},
        {"middle ranking", {3, 2, 1, 1, 2, 3, 1, 3, 2, 1, 2, 3}, 3, 4, 2},
        {"one ranking", {4, 4, 1}, 3, 1, 1},
        {"no objects", {}, 0, 3, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Guarded<double> out(static_cast<size_t>(c.k), kSentinel, kSentinel);
        EXPECT_EQ(KemenyMedian(c.X.data(), c.k, c.m, out.data()), c.number);
        for (tv_long j = 0; j < c.k; ++j) EXPECT_BITS(out[j], c.X[(c.number - 1) * c.k + j]);
        EXPECT_TRUE(out.intact());
    }
    // m <= 0 returns 1 and writes nothing; m * k beyond 32 bits returns -1.
    const double one[] = {1.0};
    for (const tv_long m : {0, -3}) {
        Guarded<double> out(3, kSentinel, kSentinel);
        EXPECT_EQ(KemenyMedian(one, 3, m, out.data()), 1);
        for (int j = 0; j < 3; ++j) EXPECT_BITS(out[j], kSentinel);
        EXPECT_TRUE(out.intact());
    }
    Guarded<double> out(3, kSentinel, kSentinel);
    EXPECT_EQ(KemenyMedian(one, 1 << 20, 1 << 12, out.data()), StatusNoMemory);
    EXPECT_BITS(out[0], kSentinel);
}

TEST(KemenyMedian, AgreesWithTheWrittenAlgorithm) {
    tvtest::Lcg g(0xC0A5E45A01ull);
    for (int trial = 0; trial < 60; ++trial) {
        const tv_long k = g.count(1, 9), m = g.count(1, 12);
        const Vec X = random_rankings(g, k, m, trial % 3);
        Vec expected;
        const tv_long number = literal_kemeny_median(X, k, m, expected);
        Vec out(k, kSentinel);
        ASSERT_EQ(KemenyMedian(X.data(), k, m, out.data()), number) << "trial " << trial;
        EXPECT_TRUE(same_bits(out, expected)) << "trial " << trial;
    }
}

// ---- KemenyMean, Antilex and Reverse ----

TEST(KemenyState, NullAndZeroAtLoad) {
    EXPECT_EQ(kPerAtLoad, nullptr);
    EXPECT_BITS(kSavAtLoad, 0.0);
}

struct KemenyCase {
    const char* name;
    Vec X;
    tv_long k, m;
    Vec out;
    double sav;
};

const std::vector<KemenyCase> kKemenyCases = {
    // (3,1,2), (2,3,1) and (3,2,1) all reach 8; (3,1,2) comes first.
    {"three-way tie", {3, 1, 2, 2, 3, 1}, 3, 2, {3, 1, 2}, 8},
    // The identity, (2,1,3) and (1,3,2) tie at 8; the identity is first.
    {"tie with the identity", {2, 1, 3, 1, 3, 2}, 3, 2, {1, 2, 3}, 8},
    {"one ranking", {3, 2, 1}, 3, 1, {3, 2, 1}, 0},
    // Every permutation reaches 24.
    {"opposite rankings", {1, 2, 3, 4, 4, 3, 2, 1}, 4, 2, {1, 2, 3, 4}, 24},
    {"one object", {7, 8, 9}, 1, 3, {1}, 0},
    // Scores, ties and a NaN enter through their signs only: ranking 1 ties
    // objects 0 and 1, ranking 2 has a NaN that ties object 2 with all.
    {"ties and NaN", {5, 5, 1, 0.5, 0.25, kNaN}, 3, 2, {3, 2, 1}, 6},
    {"no rankings", {}, 3, 0, {1, 2, 3}, 0},
    {"negative m", {}, 2, -1, {1, 2}, 0},
};

TEST(KemenyMean, CaseTable) {
    for (const auto& c : kKemenyCases) {
        SCOPED_TRACE(c.name);
        Guarded<double> out(static_cast<size_t>(c.k), kSentinel, kSentinel);
        Sav = -1.0;
        EXPECT_EQ(KemenyMean(c.X.data(), c.k, c.m, out.data()), StatusOk);
        for (tv_long j = 0; j < c.k; ++j) EXPECT_BITS(out[j], c.out[j]);
        EXPECT_TRUE(out.intact());
        EXPECT_BITS(Sav, c.sav);
        EXPECT_EQ(Per, nullptr);
    }
}

// Sizes with nothing to search, m * k beyond 32 bits, and a k whose working
// storage cannot be obtained (the pair weights alone exceed any address
// space): the failures leave Sav and out as they were, and Per is null on
// every path.
TEST(KemenyMean, BadSizesAndStorageFailure) {
    struct Case {
        const char* name;
        tv_long k, m;
        tv_long status;
        double sav;  // after the call, with Sav set to 5.5 before it
    };
    const std::vector<Case> cases = {
        {"no objects", 0, 2, StatusOk, 0},
        {"negative k", -3, 2, StatusOk, 0},
        {"m k beyond 32 bits", 1 << 16, 1 << 16, StatusNoMemory, 5.5},
        {"storage beyond reach", INT_MAX, 1, StatusNoMemory, 5.5},
    };
    const double one[] = {1.0};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Guarded<double> out(1, kSentinel, kSentinel);
        Sav = 5.5;
        EXPECT_EQ(KemenyMean(one, c.k, c.m, out.data()), c.status);
        EXPECT_BITS(Sav, c.sav);
        EXPECT_BITS(out[0], kSentinel);
        EXPECT_TRUE(out.intact());
        EXPECT_EQ(Per, nullptr);
    }
}

TEST(KemenyMean, AgreesWithTheWrittenSearch) {
    tvtest::Lcg g(0xC0A5E45A02ull);
    for (int trial = 0; trial < 90; ++trial) {
        const tv_long k = g.count(1, 7), m = g.count(1, 6);
        const Vec X = random_rankings(g, k, m, trial % 3);
        Vec expected;
        const double sav = literal_kemeny_mean(X, k, m, expected);
        Guarded<double> out(static_cast<size_t>(k), kSentinel, kSentinel);
        ASSERT_EQ(KemenyMean(X.data(), k, m, out.data()), StatusOk);
        for (tv_long j = 0; j < k; ++j) EXPECT_BITS(out[j], expected[j]) << "trial " << trial;
        EXPECT_TRUE(out.intact());
        EXPECT_BITS(Sav, sav) << "trial " << trial;
        EXPECT_EQ(Per, nullptr);
    }
}

// A host points Per at k values of its own (ties and NaN allowed), sets the
// total to beat and calls Antilex at any level: Sav, best, the working row
// and the final Per agree with the written search, and nothing outside the
// host's arrays is touched.  A level above k is taken as k.
TEST(Antilex, HostDrivenSearchAgreesWithTheWrittenOne) {
    tvtest::Lcg g(0xC0A5E45A03ull);
    for (int trial = 0; trial < 90; ++trial) {
        const tv_long k = g.count(1, 7), m = g.count(0, 5);
        const tv_long level = g.count(0, static_cast<int>(k) + 1);
        const Vec X = random_rankings(g, k, m, trial % 3);
        Vec start = random_rankings(g, k, 1, 1 + trial % 2);
        const double u = g.next();
        const double beat = u < 0.3 ? kInf : u < 0.4 ? kNaN : std::floor(u * 4.0 * m * k);

        Vec per = start, row(k, kSentinel), best(k, kSentinel);
        LiteralSearch s{X.data(), k, m, per.data(), beat};
        s.antilex(level > k ? k : level, row.data(), best.data());

        Guarded<double> hper(start, kSentinel), hrow(static_cast<size_t>(k), kSentinel, kSentinel),
            hbest(static_cast<size_t>(k), kSentinel, kSentinel);
        Per = hper.data();
        Sav = beat;
        Antilex(k, level, X.data(), m, hrow.data(), hbest.data());
        EXPECT_EQ(Per, hper.data());
        Per = nullptr;
        SCOPED_TRACE(trial);
        EXPECT_BITS(Sav, s.sav);
        for (tv_long j = 0; j < k; ++j) {
            EXPECT_BITS(hper[j], per[j]);
            EXPECT_BITS(hrow[j], row[j]);
            EXPECT_BITS(hbest[j], best[j]);
        }
        EXPECT_TRUE(hper.intact() && hrow.intact() && hbest.intact());
    }
}

// Against the one ranking (3, 2, 1), the leaves (1,2,3), (2,1,3), (1,3,2),
// (3,1,2), (2,3,1), (3,2,1) have totals 12, 8, 8, 4, 4, 0: starting from 12,
// best is written at (2,1,3), (3,1,2) and (3,2,1), and Per ends reversed.
TEST(Antilex, VisitsTheAntilexicographicOrder) {
    const Vec X = {3, 2, 1};
    Vec per = {1, 2, 3}, row(3), best(3, kSentinel);
    Per = per.data();
    Sav = 12.0;  // the identity's total: only a strictly smaller one is written
    Antilex(3, 3, X.data(), 1, row.data(), best.data());
    Per = nullptr;
    EXPECT_TRUE(same_bits(best, {3, 2, 1}));
    EXPECT_BITS(Sav, 0.0);
    EXPECT_TRUE(same_bits(per, {3, 2, 1}));
    EXPECT_TRUE(same_bits(row, {3, 2, 1}));

    // Level 2 of 4 moves only the first two entries and leaves them swapped.
    Vec p4 = {1, 2, 3, 4}, row4(4), best4(4, kSentinel);
    const Vec X4 = {2, 1, 3, 4};
    Per = p4.data();
    Sav = kInf;
    Antilex(4, 2, X4.data(), 1, row4.data(), best4.data());
    Per = nullptr;
    EXPECT_TRUE(same_bits(best4, {2, 1, 3, 4}));  // written at (1,2,3,4), then beaten at (2,1,3,4)
    EXPECT_TRUE(same_bits(p4, {2, 1, 3, 4}));

    // Per null: nothing happens.
    Sav = 3.0;
    Antilex(3, 3, X.data(), 1, row.data(), best.data());
    EXPECT_BITS(Sav, 3.0);
}

TEST(Reverse, ReversesThePrefixOfPer) {
    struct Case {
        tv_long last;
        Vec after;
    };
    const std::vector<Case> cases = {
        {0, {1, 2, 3, 4, 5}},  {-1, {1, 2, 3, 4, 5}}, {INT_MIN, {1, 2, 3, 4, 5}},
        {1, {2, 1, 3, 4, 5}},  {3, {4, 3, 2, 1, 5}},   {4, {5, 4, 3, 2, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last);
        Guarded<double> per({1, 2, 3, 4, 5}, kSentinel);
        Per = per.data();
        Reverse(c.last);
        Per = nullptr;
        for (int j = 0; j < 5; ++j) EXPECT_BITS(per[j], c.after[j]);
        EXPECT_TRUE(per.intact());
    }
    Reverse(3);  // Per null: nothing to reverse
    EXPECT_EQ(Per, nullptr);
}

}  // namespace
