// Agreement of the three builds on the exact and 2x2 routines: each routine's
// results over a fixed set of tables and samples are folded into an FNV-1a
// digest fixed here.  The values use only + - * / and sqrt, the library's own
// exp and log (and LogFactorial, built on them), so tavrel64, tavrel32 and
// the Linux library must agree to the last bit.  Probabilities from the
// chi-square and normal distributions and McNemar's exact sums (which take
// the C runtime's exp through McNemarDistribution) are left out.
#include "support/check.hpp"
#include "support/digest.hpp"
#include "tavrel.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::uint64_t fnv1a(const std::vector<double>& v) {
    tvtest::Digest d;
    d.add(v);
    return d.value();
}

struct Column {
    const char* name;
    std::uint64_t digest;
    std::vector<double> values;
};

TEST(ExactTestsAcrossBuilds, Digests) {
    std::vector<Column> cols = {
        {"FisherTest", 0, {}},   {"BarnardTest", 0, {}}, {"WilcoxonExact", 0, {}}, {"RandomITest", 0, {}},
        {"RandomTest", 0, {}},   {"ROC", 0, {}},         {"TwoByTwo", 0, {}},
    };
    tvtest::Lcg rng(0x2545F4914F6CDD1Dull);
    // 400 tables of up to 80 counts per cell: statistic and both sums.
    for (int t = 0; t < 400; ++t) {
        const double a = rng.below(80), b = rng.below(80), c = rng.below(80), d = rng.below(80);
        double neg = 0, pos = 0;
        cols[0].values.push_back(FisherTest(a, b, c, d, &neg, &pos));
        cols[0].values.push_back(neg);
        cols[0].values.push_back(pos);
        // The statistics of the other 2x2 routines, and the odds ratio and
        // relative risk, which need no quantile.
        double p = 0, lo = 0, hi = 0;
        cols[6].values.push_back(ChiSquareTest(a, b, c, d, &p, t % 2));
        cols[6].values.push_back(ZTest(a, b, c, d, &p, t % 2));
        cols[6].values.push_back(ZTestPair(a, b, c, d, &p, t % 2));
        cols[6].values.push_back(McNemarTest(b, c, t % 3, &p));
        cols[6].values.push_back(OddsRatio(a, b, c, d, &lo, &hi, 0.95));
        cols[6].values.push_back(RelativeRisk(a, b, c, d, &lo, &hi, 0.95));
        cols[6].values.push_back(Kappa(a, b, c, d, &lo, &hi, 0.95));
    }
    // 12 small tables for Barnard's search (60 tails each).
    for (int t = 0; t < 12; ++t) {
        double p = 0, pi = 0;
        const double a = rng.below(12), b = rng.below(12), c = rng.below(12), d = rng.below(12);
        cols[1].values.push_back(BarnardTest(a, b, c, d, &p, &pi));
        cols[1].values.push_back(p);
        cols[1].values.push_back(pi);
    }
    // 60 pairs of samples of 2 to 9 values, with ties in every other pair.
    for (int t = 0; t < 60; ++t) {
        const int m = 2 + rng.below(8), n = 2 + rng.below(8);
        std::vector<double> x(m), y(n);
        for (double& v : x) v = t % 2 == 0 ? rng.below(6) : rng.next() * 10.0 - 3.0;
        for (double& v : y) v = t % 2 == 0 ? rng.below(6) : rng.next() * 10.0 - 2.0;
        double p = 0;
        cols[2].values.push_back(WilcoxonExact(x.data(), m, y.data(), n, &p));
        cols[2].values.push_back(p);
        cols[3].values.push_back(RandomITest(x.data(), m, y.data(), n, &p));
        cols[3].values.push_back(p);
        const int k = m < n ? m : n;
        cols[4].values.push_back(RandomTest(x.data(), k, y.data(), &p));
        cols[4].values.push_back(p);
        cols[4].values.push_back(WilcoxonSignedExact(x.data(), k, y.data(), &p));
        cols[4].values.push_back(p);
        std::vector<double> tpr(m + n), fpr(m + n), thr(m + n);
        double auc = 0, se = 0;
        cols[5].values.push_back(ROC(x.data(), m, y.data(), n, tpr.data(), fpr.data(), thr.data(), &auc, &se));
        cols[5].values.push_back(auc);
        cols[5].values.push_back(se);
        for (int j = 0; j < m + n; ++j) {
            cols[5].values.push_back(tpr[j]);
            cols[5].values.push_back(fpr[j]);
        }
    }
    const std::vector<std::pair<std::string, std::uint64_t>> fixed = {
        {"FisherTest", 0x46a0e5ea13d74499ull},
        {"BarnardTest", 0x3234169fcef1072cull},
        {"WilcoxonExact", 0x7732b3a7f35ebbc2ull},
        {"RandomITest", 0x6382c139430b4433ull},
        {"RandomTest", 0x004c3f62e4024825ull},
        {"ROC", 0xb908403392ced922ull},
        {"TwoByTwo", 0xe59b4ae5f3a311dbull},
    };
    for (const Column& c : cols) {
        const std::uint64_t h = fnv1a(c.values);
        std::printf("exact digest %-14s %016llx\n", c.name, static_cast<unsigned long long>(h));
        for (const auto& f : fixed) {
            if (f.first == c.name) {
                EXPECT_EQ(h, f.second) << c.name;
            }
        }
    }
}

}  // namespace
