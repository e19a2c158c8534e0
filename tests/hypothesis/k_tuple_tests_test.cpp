// The k-tuple rank tests against R, against the literal algorithm (all
// tuples stored by Generate, then counted), and at the sizes they refuse.
#include "foundations/elementary.hpp"
#include "support/check.hpp"
#include "support/lcg.hpp"
#include "tavrel.h"

#include <vector>

namespace {

using tvtest::kNaN;
using tvtest::within;
using Vec = std::vector<double>;
using Sizes = std::vector<tv_long>;

TEST(Generate, ListsTuplesWithTheLastGroupFastest) {
    {
        // Groups {a0, a1} and {b0}.
        const Vec x = {10.0, 11.0, 20.0};
        const Sizes n = {2, 1}, start = {0, 2};
        std::vector<tv_long> idx(2, -7);
        Vec cur(2, 0.0);
        tvtest::Guarded<double> out(4, 0.0, -99.0);
        tv_long pos = 0;
        Generate(idx.data(), 2, n.data(), cur.data(), x.data(), start.data(), 0, out.data(), &pos);
        EXPECT_EQ(pos, 4);
        const Vec expected = {10.0, 20.0, 11.0, 20.0};
        for (int i = 0; i < 4; ++i) EXPECT_BITS(out[i], expected[i]) << i;
        EXPECT_TRUE(out.intact());
        EXPECT_EQ(idx[0], 2);
        EXPECT_EQ(idx[1], 1);
    }
    {
        // Three groups of sizes 2, 3, 2: M = 12 tuples in lexicographic order
        // of positions, written from the caller's start index.
        const Vec x = {1, 2, 10, 20, 30, 100, 200};
        const Sizes n = {2, 3, 2}, start = {0, 2, 5};
        std::vector<tv_long> idx(3);
        Vec cur(3);
        tvtest::Guarded<double> out(3 + 36, 0.0, -99.0);
        tv_long pos = 3;
        Generate(idx.data(), 3, n.data(), cur.data(), x.data(), start.data(), 0, out.data(), &pos);
        EXPECT_EQ(pos, 39);
        EXPECT_TRUE(out.intact());
        int t = 0;
        for (int a = 0; a < 2; ++a)
            for (int b = 0; b < 3; ++b)
                for (int c = 0; c < 2; ++c, ++t) {
                    EXPECT_BITS(out[3 + 3 * t], x[a]);
                    EXPECT_BITS(out[3 + 3 * t + 1], x[2 + b]);
                    EXPECT_BITS(out[3 + 3 * t + 2], x[5 + c]);
                }
    }
    {
        // A level outside 0..k-1 writes nothing.
        const Vec x = {1.0, 2.0};
        const Sizes n = {1, 1}, start = {0, 1};
        tvtest::Guarded<tv_long> idx(2, 5, -1);
        Vec cur(2, 0.0), out(2, -99.0);
        tv_long pos = 0;
        for (tv_long level : {2, -1}) {
            Generate(idx.data(), 2, n.data(), cur.data(), x.data(), start.data(), level, out.data(), &pos);
            EXPECT_EQ(pos, 0);
            EXPECT_TRUE(idx.intact());
            EXPECT_BITS(out[0], -99.0);
        }
    }
}

struct StatisticCase {
    const char* name;
    Vec x;
    Sizes n;
    double v, l, bd;
};

// From the definitions in R (tuples by expand.grid, the last group fastest):
// Rscript -e 'options(digits=17); kt<-function(g){k<-length(g);n<-sapply(g,length);
//   tu<-as.matrix(expand.grid(rev(g)))[,k:1,drop=FALSE];M<-nrow(tu);
//   mn<-colSums(t(apply(tu,1,function(r)r<=min(r))));mx<-colSums(t(apply(tu,1,function(r)r>=max(r))));
//   e<-choose(2*k-2,k-1);sp<-function(u){s1<-sum(n*u/M);s2<-sum(n*u^2/M);(s2-s1*s1)*M};
//   V<-(2*k-1)*sp(mn/M-1/k);L<-(k-1)*((2*k-1)*sp((mn+mx)/M)/2*(k-1))/(k*k+(k*k+4*k+2)*e)*e;
//   B<-(k-1)*((2*k-1)*sp((mx-mn)/M)/2*(k-1))/(e-1)*e/k/k;c(V,L,B)};
//   print(kt(list(c(1,4),c(2,5),c(3,6)))); print(kt(list(c(1,2),c(3))));
//   print(kt(list(c(2.5,1,4,4),c(3,1,7),c(4,0.5,2,6,1),c(5,2)))); print(kt(list(c(1,3,3,8,2,9),c(3,5,2.5,7,7))));
//   print(kt(list(1,1))); print(kt(list(c(1,2),c(3,4),c(5,6))))'
// R sums in extended precision and takes the binomial exactly, hence rel(1e-13).
TEST(KTupleTests, AgainstR) {
    const StatisticCase cases[] = {
        {"interleaved", {1, 4, 2, 5, 3, 6}, {2, 2, 2}, 1.35416666666666696, 0.30612244897959184, 1.33333333333333326},
        {"separated", {1, 2, 3, 4, 5, 6}, {2, 2, 2}, 20.0 / 3, 40.0 / 49, 16.0 / 3},
        {"two groups", {1, 2, 3}, {2, 1}, 1.875, -0.140625, 1.875},
        {"four groups with ties", {2.5, 1, 4, 4, 3, 1, 7, 4, 0.5, 2, 6, 1, 5, 2}, {4, 3, 5, 2}, 2.5828541666666678,
         4.1395917893917629, 1.1728441954495614},
        {"two groups with ties", {1, 3, 3, 8, 2, 9, 3, 5, 2.5, 7, 7}, {6, 5}, 0.17788888888888879, 0.74311111111111128,
         0.14622222222222223},
        {"one tied tuple", {1, 1}, {1, 1}, -1.5, -0.75, 0.0},
    };
    for (const auto& c : cases) {
        const tv_long k = static_cast<tv_long>(c.n.size());
        EXPECT_TRUE(within(Bhapkar(c.x.data(), c.n.data(), k), c.v, tvtest::rel(1e-13))) << c.name;
        EXPECT_TRUE(within(Deshpande(c.x.data(), c.n.data(), k), c.l, tvtest::rel(1e-13))) << c.name;
        EXPECT_TRUE(within(BhapkarDeshpande(c.x.data(), c.n.data(), k), c.bd, tvtest::rel(1e-13))) << c.name;
    }
}

// The literal algorithm: every tuple stored by Generate, then each position
// checked against the whole tuple, and the statistics evaluated as written.
struct Literal {
    double v, l, bd;
};

Literal literal(const Vec& x, const Sizes& n) {
    const tv_long k = static_cast<tv_long>(n.size());
    tv_long m = 1;
    for (tv_long s : n) m *= s;
    Sizes start(k, 0);
    for (tv_long j = 1; j < k; ++j) start[j] = start[j - 1] + n[j - 1];
    Vec tuples(static_cast<size_t>(k) * m), cur(k);
    std::vector<tv_long> idx(k);
    tv_long pos = 0;
    Generate(idx.data(), k, n.data(), cur.data(), x.data(), start.data(), 0, tuples.data(), &pos);
    Vec mn(k, 0.0), mx(k, 0.0);
    for (tv_long t = 0; t < m; ++t) {
        const double* tu = &tuples[static_cast<size_t>(t) * k];
        for (tv_long j = 0; j < k; ++j) {
            bool lo = true, hi = true;
            for (tv_long i = 0; i < k; ++i) {
                if (tu[j] > tu[i]) lo = false;
                if (tu[j] < tu[i]) hi = false;
            }
            if (lo) mn[j] += 1.0;
            if (hi) mx[j] += 1.0;
        }
    }
    const double M = m;
    auto spread = [&](const Vec& u) {
        double s1 = 0.0, s2 = 0.0;
        for (tv_long j = 0; j < k; ++j) s1 += n[j] * u[j] / M;
        for (tv_long j = 0; j < k; ++j) s2 += n[j] * (u[j] * u[j]) / M;
        return (s2 - s1 * s1) * M;
    };
    Vec u(k);
    for (tv_long j = 0; j < k; ++j) u[j] = mn[j] / M - 1.0 / k;
    Literal r;
    r.v = (2 * k - 1) * spread(u);
    const double e = tv::internal::exp(LogFactorial(static_cast<tv_long>(2 * k - 2)) -
                                       LogFactorial(static_cast<tv_long>(k - 1)) -
                                       LogFactorial(static_cast<tv_long>(k - 1)));
    for (tv_long j = 0; j < k; ++j) u[j] = (mn[j] + mx[j]) / M;
    r.l = (k - 1) * ((2 * k - 1) * spread(u) / 2 * (k - 1)) / (k * k + (k * k + 4 * k + 2) * e) * e;
    for (tv_long j = 0; j < k; ++j) u[j] = (mx[j] - mn[j]) / M;
    r.bd = (k - 1) * ((2 * k - 1) * spread(u) / 2 * (k - 1)) / (e - 1) * e / k / k;
    return r;
}

// Counting while walking the tuples gives the bits of counting over the
// stored tuple array, ties, NaN and signed zeros included.
TEST(KTupleTests, MatchTheStoredTupleAlgorithm) {
    tvtest::Lcg g(0x452821E638D01377ull);
    for (int trial = 0; trial < 200; ++trial) {
        const tv_long k = g.count(2, 5);
        Sizes n(k);
        for (auto& s : n) s = g.count(1, k > 3 ? 5 : 9);
        Vec x;
        const int levels = 2 + g.below(8);
        for (tv_long j = 0; j < k; ++j)
            for (tv_long i = 0; i < n[j]; ++i) {
                const double u = g.next();
                x.push_back(u < 0.03 ? kNaN : u < 0.06 ? -0.0 : static_cast<double>(g.below(levels)));
            }
        const Literal r = literal(x, n);
        EXPECT_BITS(Bhapkar(x.data(), n.data(), k), r.v) << trial;
        EXPECT_BITS(Deshpande(x.data(), n.data(), k), r.l) << trial;
        EXPECT_BITS(BhapkarDeshpande(x.data(), n.data(), k), r.bd) << trial;
    }
}

// Sizes outside the routines' domain give NaN without reading the data: a
// tuple count M or k*M beyond 32 bits, a negative group size, k < 1.  An
// empty group gives M = 0 and NaN proportions.
TEST(KTupleTests, RefusedAndDegenerateSizes) {
    tvtest::Guarded<double> x(4, 1.0, kNaN);
    const struct {
        const char* name;
        Sizes n;
        tv_long k;
    } cases[] = {
        {"M = 2^32", {65536, 65536}, 2},
        {"k*M = 3.2e9", {40000, 40000}, 2},
        {"negative size", {2, -1}, 2},
        {"k = 0", {2, 2}, 0},
        {"k < 0", {2, 2}, -3},
        {"empty group", {2, 0}, 2},
    };
    for (const auto& c : cases) {
        EXPECT_BITS(Bhapkar(x.data(), c.n.data(), c.k), kNaN) << c.name;
        EXPECT_BITS(Deshpande(x.data(), c.n.data(), c.k), kNaN) << c.name;
        EXPECT_BITS(BhapkarDeshpande(x.data(), c.n.data(), c.k), kNaN) << c.name;
    }
    EXPECT_TRUE(x.intact());
}

}  // namespace
