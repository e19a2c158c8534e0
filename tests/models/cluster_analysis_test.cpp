// Tests of k-means from the first k objects, the two agglomerative
// clusterings and the member lists of their results, with the literal passes
// (a full LikenessMatrix per pass or merge, a full scan of every pair) kept
// here to prove that the routines' measured pairs give the same results.
#include "support/check.hpp"
#include "support/lcg.hpp"
#include "tavrel.h"

#include <cmath>
#include <vector>

namespace {

using tvtest::Guarded;
using tvtest::kNaN;
using tvtest::rel;
using tvtest::within;
using Vec = std::vector<double>;
using Ints = std::vector<tv_long>;

// Outputs are filled with these two values before a call, so an element the routine never wrote is
// still recognisable. The comparisons below also use this: a failing routine matches the literal
// version only if it left the same elements alone.
constexpr double kSentinel = -777.0;
constexpr tv_long kIntSentinel = -77;
constexpr tv_long kPassLimit = 1000;  // McQueen's documented pass limit

// ---- the literal algorithms ----

// The weight matrix of code 2: the inverse of the covariance matrix of X,
// element by element absolute first when `absolute`.
tv_long literal_weights(const Vec& X, tv_long m, tv_long p, bool absolute, Vec& W) {
    // X is stored by variable, object i of variable j at X[i + j * m], so S and W are p by p
    // whatever the number of objects.
    Vec S(p * p);
    W.assign(p * p, 0.0);
    tv_long status = CovMatrix(X.data(), S.data(), m, p);
    if (status != StatusOk) return status;
    // Only McQueen's reference passes true here. King's inverts the signed covariances, so under
    // code 2 the two can weight the same data differently as soon as a covariance is negative.
    if (absolute)
        for (double& s : S) s = std::fabs(s);
    return InverseMatrix(S.data(), W.data(), p);
}

// cl[i] is the centre number of object i, counted from 0, and centres[c + j * k] is variable j of
// centre c.
struct Partition {
    tv_long status = StatusOk;
    Ints cl;
    Vec centres;
};

// k-means as written: a LikenessMatrix of the m objects and k centres every
// pass, of which the centre-object values d(c, i) = D[(m + c)b + i] are read.
Partition literal_mcqueen(const Vec& X, tv_long m, tv_long p, tv_long k, tv_long code) {
    Partition out{StatusOk, Ints(m, kIntSentinel), Vec(k * p, kSentinel)};
    // W is filled only under code 2. A failure there returns before cl or centres is touched, so
    // both still hold their sentinels.
    Vec W;
    if (code == 2 && (out.status = literal_weights(X, m, p, true, W)) != StatusOk) return out;
    // T stacks the m objects and then the k centres as rows of one table with b = m + k rows. With
    // m = 3 and k = 2, centre 1 is row 4, and its distance to object i is D[4 * 5 + i].
    const tv_long b = m + k;
    Vec T(b * p), D(b * b);
    for (tv_long j = 0; j < p; ++j) {
        for (tv_long i = 0; i < m; ++i) T[i + j * b] = X[i + j * m];
        // The first k objects are the starting centres, so k must not exceed m.
        for (tv_long c = 0; c < k; ++c) T[m + c + j * b] = X[c + j * m];
    }
    // Starting from 0.0 lets a first pass whose total is already 0 end the loop at once, as when
    // each object equals its centre.
    double previous = 0.0;
    for (tv_long pass = 1;; ++pass) {
        if ((out.status = LikenessMatrix(T.data(), D.data(), W.data(), b, p, code)) != StatusOk) return out;
        for (tv_long i = 0; i < m; ++i) {
            // The strict comparison sends a tie to the lowest centre number. It is also false for
            // a NaN: a NaN value at a later centre is never chosen, and a NaN at the current best
            // is never replaced.
            tv_long best = 0;
            for (tv_long c = 1; c < k; ++c)
                if (D[(m + c) * b + i] < D[(m + best) * b + i]) best = c;
            out.cl[i] = best;
        }
        for (tv_long c = 0; c < k; ++c)
            for (tv_long j = 0; j < p; ++j) {
                // Summing in object order fixes the rounding of the mean, which matters because
                // the centres are later compared bit by bit. A centre left without objects moves
                // to 0.0 in each variable and takes part in the next pass from there.
                double s = 0.0;
                tv_long n = 0;
                for (tv_long i = 0; i < m; ++i)
                    if (out.cl[i] == c) {
                        s += X[i + j * m];
                        ++n;
                    }
                T[m + c + j * b] = n > 0 ? s / n : 0.0;
            }
        // The total adds the absolute differences between the objects and their new centres,
        // whatever measure the code selects. The loop order is part of the result: the stop test
        // is an exact comparison, so a different rounding could end the run on another pass.
        double total = 0.0;
        for (tv_long j = 0; j < p; ++j)
            for (tv_long c = 0; c < k; ++c)
                for (tv_long i = 0; i < m; ++i)
                    if (out.cl[i] == c) total += std::fabs(T[m + c + j * b] - X[i + j * m]);
        // Two successive equal totals end the run. A NaN total equals nothing, itself included, so
        // such a run goes on to the pass limit.
        if (total == previous || pass == kPassLimit) {
            for (tv_long c = 0; c < k; ++c)
                for (tv_long j = 0; j < p; ++j) out.centres[c + j * k] = T[m + c + j * b];
            // The limit alone does not mean failure: if the total repeats on the very last pass,
            // the status is still StatusOk.
            out.status = total == previous ? StatusOk : StatusNotConverged;
            return out;
        }
        previous = total;
    }
}

// L[s] and R[s] are the lower and upper positions merged at step s, counted in the list of points
// that exist at that step and not in the original objects. lev[s] is the value at which they
// merged.
struct Merges {
    tv_long status = StatusOk;
    Ints L, R;
    Vec lev;
};

// The merge loop as written: the value of every pair of the e current points
// (a full LikenessMatrix for King, Ward's criterion for every pair), the first
// smallest pair in scan order, the midpoint in the lower position.
Merges literal_merges(const Vec& X, tv_long m, tv_long p, tv_long code, bool ward) {
    // Without this guard m = 0 would ask for vectors of -1 elements. One object or none simply
    // gives empty lists.
    const tv_long steps = m > 1 ? m - 1 : 0;
    Merges out{StatusOk, Ints(steps, kIntSentinel), Ints(steps, kIntSentinel), Vec(steps, kSentinel)};
    Vec W;
    if (!ward && code == 2 && (out.status = literal_weights(X, m, p, false, W)) != StatusOk) return out;
    std::vector<Vec> pts(m, Vec(p));
    for (tv_long i = 0; i < m; ++i)
        for (tv_long j = 0; j < p; ++j) pts[i][j] = X[i + j * m];
    Ints n(m, 1);
    for (tv_long s = 0; s < steps; ++s) {
        const tv_long e = m - s;
        Vec D(e * e);
        if (!ward) {
            // The points are repacked at every step because the table is stored by variable with e
            // rows, and e shrinks by one with each merge.
            Vec P(e * p);
            for (tv_long i = 0; i < e; ++i)
                for (tv_long j = 0; j < p; ++j) P[i + j * e] = pts[i][j];
            if ((out.status = LikenessMatrix(P.data(), D.data(), W.data(), e, p, code)) != StatusOk) return out;
        } else {
            for (tv_long j = 0; j < e; ++j)
                for (tv_long l = 0; l < e; ++l) {
                    const double d = Euclid(pts[j].data(), pts[l].data(), p);
                    // The distance enters unsquared: two single points at distance 1 give 1 * (1 *
                    // 1) / 2 = 0.5. The grouping of the product fixes the rounding that the bit
                    // comparison relies on.
                    D[j * e + l] = n[l] * (n[j] * d) / (n[j] + n[l]);
                }
        }
        // The scan starts from pair (0, 1) and replaces it only by a strictly smaller value, so
        // the first of several equal pairs wins. If the value of (0, 1) is NaN, no comparison
        // succeeds and that pair is merged.
        tv_long bj = 0, bl = 1;
        for (tv_long j = 0; j + 1 < e; ++j)
            for (tv_long l = j + 1; l < e; ++l)
                if (D[j * e + l] < D[bj * e + bl]) {
                    bj = j;
                    bl = l;
                }
        out.L[s] = bj;
        out.R[s] = bl;
        out.lev[s] = D[bj * e + bl];
        // The midpoint must be taken before the erase, while pts[bl] still exists. Since bj < bl,
        // the erase leaves position bj where it is and moves the points above bl down by one,
        // which is the numbering the next step's L and R use.
        for (tv_long j = 0; j < p; ++j) pts[bj][j] = (pts[bl][j] + pts[bj][j]) / 2;
        n[bj] += 1;
        pts.erase(pts.begin() + bl);
        n.erase(n.begin() + bl);
    }
    return out;
}

// Sets up the outputs exactly as literal_mcqueen does, so that expect_same can also compare runs
// that end in an error.
Partition mcqueen(const Vec& X, tv_long m, tv_long p, tv_long k, tv_long code) {
    Partition out{StatusOk, Ints(m, kIntSentinel), Vec(k * p, kSentinel)};
    out.status = McQueen(X.data(), m, p, k, code, out.cl.data(), out.centres.data());
    return out;
}

// Ward takes no measure code, so code has no effect when ward is true. The list lengths follow the
// same rule as in literal_merges.
Merges merges(const Vec& X, tv_long m, tv_long p, tv_long code, bool ward) {
    const tv_long steps = m > 1 ? m - 1 : 0;
    Merges out{StatusOk, Ints(steps, kIntSentinel), Ints(steps, kIntSentinel), Vec(steps, kSentinel)};
    out.status = ward ? Ward(X.data(), m, p, out.L.data(), out.R.data(), out.lev.data())
                      : King(X.data(), m, p, code, out.L.data(), out.R.data(), out.lev.data());
    return out;
}

// ASSERT_EQ leaves only this helper, so the calling test carries on with its next trial. The
// centres are compared by bits because == would reject two NaNs and accept 0.0 against -0.0.
void expect_same(const Partition& a, const Partition& b, const char* what) {
    ASSERT_EQ(a.status, b.status) << what;
    EXPECT_EQ(a.cl, b.cl) << what;
    for (size_t q = 0; q < a.centres.size(); ++q) EXPECT_BITS(a.centres[q], b.centres[q]) << what << " " << q;
}

// A differing status ends the comparison here, since the lists of a failed and a finished run have
// nothing to agree on.
void expect_same(const Merges& a, const Merges& b, const char* what) {
    ASSERT_EQ(a.status, b.status) << what;
    EXPECT_EQ(a.L, b.L) << what;
    EXPECT_EQ(a.R, b.R) << what;
    for (size_t q = 0; q < a.lev.size(); ++q) EXPECT_BITS(a.lev[q], b.lev[q]) << what << " " << q;
}

// Objects on a small integer grid, so that distances tie often; a NaN now and then.
Vec grid_objects(tvtest::Lcg& r, tv_long m, tv_long p, bool with_nan) {
    Vec X(m * p);
    for (auto& x : X) x = static_cast<double>(r.below(5));
    if (with_nan) X[r.below(m * p)] = kNaN;
    return X;
}

// Code -1 is drawn along with 0 to 11, so the routines must also agree with the literal passes on
// the status and results of a negative code.
const Ints kAllCodes = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, -1};

TEST(ClusterLiteralPasses, McQueenMeasuresOnlyTheCentreObjectPairs) {
    tvtest::Lcg r(0xC1A55E5ull);
    for (int trial = 0; trial < 400; ++trial) {
        // k is capped at m because the literal version reads objects 0 to k - 1 as its starting
        // centres. The initialisers run from left to right, so the sequence of draws, and with it
        // each trial, is reproducible.
        const tv_long m = r.count(1, 14), p = r.count(1, 4), k = r.count(1, m < 4 ? m : 4);
        const tv_long code = kAllCodes[r.below(static_cast<int>(kAllCodes.size()))];
        const Vec X = grid_objects(r, m, p, trial % 7 == 3);
        expect_same(mcqueen(X, m, p, k, code), literal_mcqueen(X, m, p, k, code), "McQueen");
    }
}

TEST(ClusterLiteralPasses, KingAndWardMeasureOnlyTheMergedPointsPairs) {
    tvtest::Lcg r(0x4B1A6ull);
    for (int trial = 0; trial < 400; ++trial) {
        // m can be 1, which gives no merge at all and compares two empty results.
        const tv_long m = r.count(1, 16), p = r.count(1, 3);
        const tv_long code = kAllCodes[r.below(static_cast<int>(kAllCodes.size()))];
        const Vec X = grid_objects(r, m, p, trial % 5 == 2);
        expect_same(merges(X, m, p, code, false), literal_merges(X, m, p, code, false), "King");
        expect_same(merges(X, m, p, 0, true), literal_merges(X, m, p, 0, true), "Ward");
    }
    // Longer runs on continuous data, where the row minima are kept up over
    // many merges.
    for (int trial = 0; trial < 12; ++trial) {
        const tv_long m = r.count(20, 48), p = r.count(1, 4);
        // Codes 0, 1 and 4 take turns over the twelve trials, so each gets four long King runs.
        // Ward runs on the same objects every time.
        const tv_long code = trial % 3 == 0 ? 0 : trial % 3 == 1 ? 1 : 4;
        Vec X(m * p);
        for (auto& x : X) x = r.in(-5, 5);
        expect_same(merges(X, m, p, code, false), literal_merges(X, m, p, code, false), "King, continuous");
        expect_same(merges(X, m, p, 0, true), literal_merges(X, m, p, 0, true), "Ward, continuous");
    }
}

// ---- King and Ward ----

TEST(KingTest, MergeListsAndTheirMembers) {
    // Points (0, 0), (10, 0), (1, 0), (11, 0), (5, 0).
    const Vec X = {0, 10, 1, 11, 5, 0, 0, 0, 0, 0};
    // Traced on the first coordinate: 0 and 1 merge to 0.5, leaving 0.5, 10, 11, 5. Then 10 and 11
    // merge to 10.5, then 0.5 and 5 to 2.75 at 4.5, and last 2.75 and 10.5 at 7.75. The second R
    // is 2 because object 3 had already been removed from the list.
    const Merges k = merges(X, 5, 2, 0, false);
    ASSERT_EQ(k.status, StatusOk);
    EXPECT_EQ(k.L, (Ints{0, 1, 0, 0}));
    EXPECT_EQ(k.R, (Ints{2, 2, 2, 1}));
    const Vec lev = {1, 1, 4.5, 7.75};
    for (int s = 0; s < 4; ++s) EXPECT_EQ(k.lev[s], lev[s]);

    // blocks lists the expected members of each of the g clusters, with objects numbered from 1.
    // For g = 2 the first three of the four merges apply.
    struct Case {
        tv_long g;
        std::vector<Ints> blocks;
    };
    const std::vector<Case> cases = {
        {1, {{1, 3, 5, 2, 4}}},
        {2, {{1, 3, 5}, {2, 4}}},
        {3, {{1, 3}, {2, 4}, {5}}},
        {5, {{1}, {2}, {3}, {4}, {5}}},
    };
    for (const Case& c : cases) {
        // Each cluster has a row of m = 5 places, so cluster b starts at members[b * 5] and the
        // whole table needs 25.
        Guarded<tv_long> members(25, 0, kIntSentinel), size(5, 0, kIntSentinel);
        ClusterPresentKW(k.L.data(), k.R.data(), members.data(), size.data(), 5, c.g);
        for (tv_long b = 0; b < c.g; ++b) {
            ASSERT_EQ(size[b], static_cast<tv_long>(c.blocks[b].size())) << c.g << " " << b;
            for (size_t t = 0; t < c.blocks[b].size(); ++t) EXPECT_EQ(members[b * 5 + t], c.blocks[b][t]) << c.g;
        }
        EXPECT_TRUE(members.intact() && size.intact());
    }
}

TEST(KingTest, EuclideanMidpointsAgainstHclustMedian) {
    // Rscript: pts <- matrix(c(0,1.2,5.1,5.9,0.4,9.8,10.3,6.6, 0,0.3,4.8,5.5,2,0.2,1.1,5), 8, 2)
    //   sqrt(hclust(dist(pts)^2, "median")$height)
    // (Gower's median method on squared distances is the squared distance of the
    // unweighted midpoints, the merge rule here)
    const Vec X = {0.0, 1.2, 5.1, 5.9, 0.4, 9.8, 10.3, 6.6, 0.0, 0.3, 4.8, 5.5, 2.0, 0.2, 1.1, 5.0};
    const Vec height = {0.86023252670426209, 1.0295630140987002, 1.2349089035228473, 1.2369316876852983,
                        1.8607794065928394,  6.1871843353822911, 7.5705226041535605};
    const Merges k = merges(X, 8, 2, 0, false);
    ASSERT_EQ(k.status, StatusOk);
    // The reference comes from squared distances and a square root, while King measures the
    // distances directly. The last digits may therefore differ, and the check is relative.
    for (int s = 0; s < 7; ++s) EXPECT_TRUE(within(k.lev[s], height[s], rel(1e-14))) << s;
}

TEST(WardTest, SizeWeightedCriterion) {
    struct Case {
        Vec X;
        Ints L, R;
        Vec lev;
    };
    // First case traced: 0 and 1 merge at 1 / 2 = 0.5 into the point 0.5. Its distance 2.5 to the
    // point 3 gives 2 * 2.5 / 3 = 5 / 3. The new midpoint 1.75 lies 5.25 from 7, which gives 3 *
    // 5.25 / 4 = 63 / 16.
    const std::vector<Case> cases = {
        {{0, 1, 3, 7}, {0, 0, 0}, {1, 1, 1}, {0.5, 5.0 / 3, 63.0 / 16}},
        {{0, 1, 10, 11, 100}, {0, 1, 0, 0}, {1, 2, 1, 1}, {0.5, 0.5, 10, 567.0 / 8}},
    };
    for (const Case& c : cases) {
        const tv_long m = static_cast<tv_long>(c.X.size());
        const Merges w = merges(c.X, m, 1, 0, true);
        ASSERT_EQ(w.status, StatusOk);
        EXPECT_EQ(w.L, c.L);
        EXPECT_EQ(w.R, c.R);
        for (tv_long s = 0; s + 1 < m; ++s) EXPECT_TRUE(within(w.lev[s], c.lev[s], tvtest::ulps(1))) << s;
    }
}

TEST(AgglomerationTest, TiesAndBadInput) {
    // Pairs (0, 1) and (2, 3) are equally close under both criteria: the first
    // in scan order, (0, 1), is merged first, then (1, 2), the former (2, 3).
    const Vec X = {0, 1, 5, 6};
    for (bool ward : {false, true}) {
        const Merges t = merges(X, 4, 1, 0, ward);
        ASSERT_EQ(t.status, StatusOk);
        EXPECT_EQ(t.L[0], 0);
        EXPECT_EQ(t.R[0], 1);
        EXPECT_EQ(t.L[1], 1);
        EXPECT_EQ(t.R[1], 2);
    }
    // Several cases claim far more objects or variables than Y holds, so the routine has to return
    // before it reads the data. 46341 is the smallest m whose square passes the signed 32-bit
    // limit: 46340 squared is 2147395600, 46341 squared is 2147488281.
    struct Case {
        const char* what;
        tv_long m, p, code, status;
    };
    const std::vector<Case> cases = {
        {"m = 1", 1, 2, 0, StatusOk},
        {"m = 0", 0, 2, 0, StatusOk},
        {"negative m", -3, 2, 0, StatusOk},
        {"negative p", 3, -1, 0, StatusDegenerate},
        {"m*m beyond 32 bits", 46341, 1, 0, StatusNoMemory},
        {"m*p beyond 32 bits", 3, 1 << 30, 0, StatusNoMemory},
        {"singular covariance (code 2)", 3, 2, 2, StatusDegenerate},
    };
    // The variances and the covariance stand in the ratio 1 : 4 : 2, so the determinant is 1 * 4 -
    // 2 * 2 = 0 and the matrix has no inverse.
    const Vec Y = {1, 2, 3, 2, 4, 6};  // the second variable is twice the first
    for (const Case& c : cases)
        for (bool ward : {false, true}) {
            // Ward uses no covariance, so these objects are valid input for it and would not give
            // the expected status.
            if (ward && c.code == 2) continue;
            // Two elements are the m - 1 merges of the cases with m = 3. Even the cases that
            // return StatusOk have no merge to record, so the sentinels must survive in all of
            // them.
            Guarded<tv_long> L(2, kIntSentinel, kIntSentinel), R(2, kIntSentinel, kIntSentinel);
            Guarded<double> lev(2, kSentinel, kSentinel);
            const tv_long status = ward ? Ward(Y.data(), c.m, c.p, L.data(), R.data(), lev.data())
                                        : King(Y.data(), c.m, c.p, c.code, L.data(), R.data(), lev.data());
            EXPECT_EQ(status, c.status) << c.what << " " << ward;
            for (int s = 0; s < 2; ++s) EXPECT_TRUE(L[s] == kIntSentinel && R[s] == kIntSentinel && lev[s] == kSentinel);
            EXPECT_TRUE(L.intact() && R.intact() && lev.intact());
        }
}

// ---- McQueen ----

TEST(McQueenTest, PartitionsAgainstTheirRule) {
    struct Case {
        const char* what;
        Vec X;
        tv_long p, k;
        Ints cl;
        Vec centres;
    };
    // Second case traced: the centres start at 0 and 10, and 5 is equally far from both and joins
    // 0. The means are 2.5 and 10 with total 5, and the next pass repeats both. In the third, both
    // centres start at 5, so every object ties and goes to centre 0, leaving centre 1 empty.
    const std::vector<Case> cases = {
        {"k = 1: the mean", {1, 2, 6, 3, 5, 7}, 2, 1, {0, 0, 0}, {3, 5}},
        {"an equidistant object goes to centre 0", {0, 10, 5}, 1, 2, {0, 1, 0}, {2.5, 10}},
        {"an emptied cluster's centre is 0.0", {5, 5, 7}, 1, 2, {0, 0, 0}, {17.0 / 3, 0.0}},
        {"a first pass with total 0 is the last", {4, 4, 4}, 1, 1, {0, 0, 0}, {4}},
    };
    for (const Case& c : cases) {
        const tv_long m = static_cast<tv_long>(c.X.size()) / c.p;
        const Partition r = mcqueen(c.X, m, c.p, c.k, 0);
        ASSERT_EQ(r.status, StatusOk) << c.what;
        EXPECT_EQ(r.cl, c.cl) << c.what;
        for (size_t q = 0; q < c.centres.size(); ++q) EXPECT_EQ(r.centres[q], c.centres[q]) << c.what;
    }
}

TEST(McQueenTest, WellSeparatedDataAgainstR) {
    // Rscript: three groups of five around (0, 1), (10, 0) and (5, 8), reordered
    //   so that the first three objects come from different groups;
    //   kmeans(x, centers = x[1:3, ], algorithm = "Lloyd")  (Lloyd's passes from
    //   the first k objects are the rule here; Euclidean distance)
    const Vec X = {0.1, 10.2, 5.1, 0.3, -0.2, 0.4, 0, 9.7, 10.1, 9.9, 10.4, 4.8, 5.3, 4.9, 5,
                   1, 0.1, 8, 0.8, 1.2, 0.9, 1.1, -0.3, 0.2, 0, 0.4, 8.3, 7.9, 8.1, 7.7};
    // Clusters are numbered by the object that started them, so having one object of each group in
    // front fixes the labels 0, 1 and 2.
    const Ints cl = {0, 1, 2, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2};
    const Vec centres = {0.12, 10.06, 5.02, 1.0, 0.08, 8.0};
    const Partition r = mcqueen(X, 15, 2, 3, 0);
    ASSERT_EQ(r.status, StatusOk);
    EXPECT_EQ(r.cl, cl);
    for (int q = 0; q < 6; ++q) EXPECT_TRUE(within(r.centres[q], centres[q], rel(1e-14))) << q;
}

TEST(McQueenTest, PassLimit) {
    // Under 1 - Pearson these eleven points alternate between two assignments
    // (objects 0 and 2 trade places, totals 64.5 and 70.5) and never settle.
    const Vec X = {4, 0, 14, 14, 19, 10, 2, 3, 11, 19, 4,  6,  3, 18, 7,  5, 11,
                   11, 12, 9, 6, 8, 0, 9, 6, 11, 11, 8, 18, 19, 9, 11, 17};
    // Eleven objects, three variables and four centres under code 4. The comparison with the
    // literal passes also confirms that both stop on the same pass, since the two alternating
    // states differ.
    const Partition alt = mcqueen(X, 11, 3, 4, 4);
    EXPECT_EQ(alt.status, StatusNotConverged);
    expect_same(alt, literal_mcqueen(X, 11, 3, 4, 4), "alternating");
    // The limit is even, so the last pass is the second state: objects 0 and 2 in 0 and 2.
    EXPECT_EQ(alt.cl, (Ints{0, 1, 2, 3, 3, 0, 1, 1, 3, 3, 1}));
    // A NaN total never repeats either.
    const Vec N = {1, kNaN, 3, 4};
    // The second centre starts as NaN, so no object prefers it and all four join centre 0. The
    // mean then includes the NaN object, and the total stays NaN on every pass.
    EXPECT_EQ(mcqueen(N, 4, 1, 2, 0).status, StatusNotConverged);
}

TEST(McQueenTest, BadInput) {
    const Vec X = {1, 2, 3, 2, 4, 6};  // the second variable is twice the first
    struct Case {
        const char* what;
        tv_long m, p, k, code, status;
    };
    // m = 0 is an error here, since no k from 1 up can be at most m, whereas King and Ward accept
    // it with StatusOk.
    const std::vector<Case> cases = {
        {"k = 0", 3, 2, 0, 0, StatusDegenerate},
        {"negative k", 3, 2, -1, 0, StatusDegenerate},
        {"k > m", 3, 2, 4, 0, StatusDegenerate},
        {"m = 0", 0, 2, 1, 0, StatusDegenerate},
        {"negative p", 3, -2, 1, 0, StatusDegenerate},
        {"m*p beyond 32 bits", 3, 1 << 30, 1, 0, StatusNoMemory},
        {"singular absolute covariance (code 2)", 3, 2, 2, 2, StatusDegenerate},
    };
    for (const Case& c : cases) {
        Guarded<tv_long> cl(3, kIntSentinel, kIntSentinel);
        // Four values are room for k = 2 centres of two variables. The case with k = 4 would need
        // eight, so it must be refused before anything is written.
        Guarded<double> centres(4, kSentinel, kSentinel);
        EXPECT_EQ(McQueen(X.data(), c.m, c.p, c.k, c.code, cl.data(), centres.data()), c.status) << c.what;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(cl[i], kIntSentinel) << c.what;
        for (int q = 0; q < 4; ++q) EXPECT_EQ(centres[q], kSentinel) << c.what;
        EXPECT_TRUE(cl.intact() && centres.intact()) << c.what;
    }
}

// ---- member lists ----

TEST(ClusterPresentTest, AssignmentsAndBadLists) {
    const Ints cl = {1, 0, 1};
    // size starts at the sentinel, not at 0, so the check on size[2] proves that a count is
    // written for a cluster without members too.
    Guarded<tv_long> members(9, 0, kIntSentinel), size(3, kIntSentinel, kIntSentinel);
    ClusterPresentMQ(cl.data(), members.data(), size.data(), 3);
    EXPECT_EQ(size[0], 1);
    EXPECT_EQ(size[1], 2);
    EXPECT_EQ(size[2], 0);
    // Rows are m = 3 places long: cluster 0 holds object 2, and cluster 1 holds objects 1 and 3
    // from members[3] on.
    EXPECT_EQ(members[0], 2);
    EXPECT_EQ(members[3], 1);
    EXPECT_EQ(members[4], 3);
    EXPECT_TRUE(members.intact() && size.intact());

    // Lists that would reach outside the arrays write nothing.
    struct Case {
        const char* what;
        Ints cl;
        tv_long m;
    };
    // Cluster numbers must lie in 0 to m - 1. In the first two lists the entry before the bad one
    // is valid, and still nothing may be written, so the whole list has to be checked before the
    // first write.
    const std::vector<Case> mq = {{"cl = 3 with m = 3", {0, 3, 1}, 3}, {"negative cl", {0, -1, 1}, 3}, {"m = 0", {0}, 0}};
    for (const Case& c : mq) {
        Guarded<tv_long> mem(9, kIntSentinel, kIntSentinel), sz(3, kIntSentinel, kIntSentinel);
        ClusterPresentMQ(c.cl.data(), mem.data(), sz.data(), c.m);
        for (int q = 0; q < 9; ++q) EXPECT_EQ(mem[q], kIntSentinel) << c.what;
        for (int q = 0; q < 3; ++q) EXPECT_EQ(sz[q], kIntSentinel) << c.what;
    }
    struct KwCase {
        const char* what;
        Ints L, R;
        tv_long m, g;
    };
    // A step needs L below R and both inside the current list. With m = 3 the second step has only
    // positions 0 and 1, so R = 2 is out of range there although the first step is valid. The
    // 46341 case has just two merges in its lists and must be refused before they are followed.
    const std::vector<KwCase> kw = {
        {"g = 0", {0, 0}, {1, 1}, 3, 0},
        {"g > m", {0, 0}, {1, 1}, 3, 4},
        {"L = R", {0, 1}, {0, 1}, 3, 1},
        {"R past the current points", {0, 0}, {1, 2}, 3, 1},
        {"negative L", {-1, 0}, {1, 1}, 3, 1},
        {"m*m beyond 32 bits", {0, 0}, {1, 1}, 46341, 46341},
    };
    for (const KwCase& c : kw) {
        Guarded<tv_long> mem(9, kIntSentinel, kIntSentinel), sz(3, kIntSentinel, kIntSentinel);
        ClusterPresentKW(c.L.data(), c.R.data(), mem.data(), sz.data(), c.m, c.g);
        for (int q = 0; q < 9; ++q) EXPECT_EQ(mem[q], kIntSentinel) << c.what;
        for (int q = 0; q < 3; ++q) EXPECT_EQ(sz[q], kIntSentinel) << c.what;
    }
}

}  // namespace
