// Agreement of the three builds on the two-way, repeated-measures and
// covariance analyses: each routine's statuses and statistics over a fixed set
// of tables and grouped pairs are folded into an FNV-1a digest fixed here.
// The statistics use only + - * / and sqrt, so tavrel64, tavrel32 and the
// Linux library must agree to the last bit.
#include "support/check.hpp"
#include "support/digest.hpp"
#include "support/lcg.hpp"
#include "tavrel.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

struct Column {
    const char* name;
    std::uint64_t expected;
    tvtest::Digest digest;
};

// Folds doubles with every NaN as one pattern: the sign and payload of a NaN
// from 0/0 are the processor's, not the library's.
void fold(tvtest::Digest& d, const double* x, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) d.add(std::isnan(x[i]) ? tvtest::kNaN : x[i]);
}
void fold(tvtest::Digest& d, const std::vector<double>& x) { fold(d, x.data(), x.size()); }

TEST(TwoWayAnovaAcrossBuilds, Digests) {
    std::vector<Column> cols = {
        {"ScheirerRayHare", 0xd3ce87447f6f7fa9ull, {}},
        {"RepeatedANOVA", 0x5506d6d374738655ull, {}},
        {"ANCOVA", 0x96d96d0de61839f9ull, {}},
        {"MANOVA", 0xde72ebb801b00eacull, {}},
    };
    tvtest::Lcg rng(0x2545F4914F6CDD1Dull);
    // 300 layouts of 2 to 6 rows by 2 to 6 columns; every third on a coarse
    // grid, so that ranks tie and sums cancel exactly.
    for (int t = 0; t < 300; ++t) {
        const tv_long r = rng.count(2, 6);
        const tv_long c = rng.count(2, 6);
        const std::size_t cells = static_cast<std::size_t>(r) * c;
        std::vector<double> x(2 * cells);
        for (double& v : x) {
            const double grid = static_cast<double>(rng.below(5));
            const double wide = rng.in(-5.0, 5.0);
            v = t % 3 == 0 ? grid : wide;
        }

        double H[3];
        tv_long df[3];
        ScheirerRayHare(x.data(), x.data() + cells, r, c, H, df);
        fold(cols[0].digest, H, 3);
        cols[0].digest.add(df, sizeof df);

        const double F = RepeatedANOVA(x.data(), r, c);
        fold(cols[1].digest, &F, 1);

        double m[5] = {0, 0, 0, 0, 0};
        cols[3].digest.add(MANOVA(x.data(), r, c, &m[0], &m[1], &m[2], &m[3], &m[4]));
        fold(cols[3].digest, m, 5);

        // The 2rc values as c groups of r pairs (covariate then response),
        // the response tied to the covariate so that the slopes are sizeable.
        std::vector<double> d(x);
        for (tv_long j = 0; j < c; ++j)
            for (tv_long i = 0; i < r; ++i) {
                const std::size_t at = static_cast<std::size_t>(2 * j * r + i);
                d[at + r] += 1.5 * d[at];
            }
        std::vector<tv_long> n(static_cast<std::size_t>(c), r);
        const std::size_t k = static_cast<std::size_t>(c);
        std::vector<double> mX(k), mY(k), b(k), adj(k), se(k);
        double s[8];
        cols[2].digest.add(ANCOVA(d.data(), n.data(), c, mX.data(), mY.data(), b.data(), adj.data(), se.data(), &s[0],
                                  &s[1], &s[2], &s[3], &s[4], &s[5], &s[6], &s[7]));
        fold(cols[2].digest, mX);
        fold(cols[2].digest, mY);
        fold(cols[2].digest, b);
        fold(cols[2].digest, adj);
        fold(cols[2].digest, se);
        fold(cols[2].digest, s, 8);
    }
    for (const Column& c : cols) {
        const std::uint64_t h = c.digest.value();
        std::printf("two-way analysis digest %-16s %016llx\n", c.name, static_cast<unsigned long long>(h));
        EXPECT_EQ(h, c.expected) << c.name;
    }
}

}  // namespace
