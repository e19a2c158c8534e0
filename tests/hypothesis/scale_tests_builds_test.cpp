// Agreement of the three builds on the two-sample scale and distribution
// tests: each routine's statistics and probabilities over a fixed set of
// sample pairs are folded into one digest recorded from the native build.
// The routines use + - * / sqrt, the sorts and rank scores, and distribution
// functions built on the library's own exp, so tavrel64 and tavrel32 pass only
// if all three builds agree to the last bit.
#include "support/check.hpp"
#include "support/digest.hpp"
#include "support/lcg.hpp"
#include "tavrel.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

struct Column {
    const char* name;
    std::uint64_t expected;
    tvtest::Digest digest;
};

TEST(ScaleTestsAcrossBuilds, Digests) {
    std::vector<Column> cols = {
        {"SmirnovExactTest", 0x5220556cb353198full, {}},
        {"KuiperExactTest", 0xea302536fd2e2a48ull, {}},
        {"KuiperExactTestAdd", 0x0d5a90b931dccb02ull, {}},
        {"RosenblattTest", 0x0733c4abbf39caebull, {}},
        {"WaldWolfowitzTest", 0x25912b4ec2ba52acull, {}},
        {"AnsariBradleyTest", 0xf91966843c249153ull, {}},
        {"SiegelTukeyTest", 0x2339924d59678e1aull, {}},
        {"KlotzTest", 0x9f029b9711c25111ull, {}},
        {"ConoverTest", 0x315c911caa5cee15ull, {}},
    };
    tvtest::Lcg g(0x13198A2E03707344ull);
    // 150 pairs of 1 to 40 values, and 6 of 200 to 400; every third pair on a
    // grid of 7 values, so that ties within and between the samples are common.
    for (int t = 0; t < 156; ++t) {
        const bool large = t >= 150;
        const tv_long m = large ? g.count(200, 400) : g.count(1, 40);
        const tv_long n = large ? g.count(200, 400) : g.count(1, 40);
        std::vector<double> x(static_cast<std::size_t>(m)), y(static_cast<std::size_t>(n));
        const double spread = 0.5 + 2 * g.next();
        for (double& v : x) {
            const double u = g.next();
            v = t % 3 == 0 ? static_cast<double>(static_cast<int>(u * 7)) : (u - 0.5) * spread;
        }
        for (double& v : y) {
            const double u = g.next();
            v = t % 3 == 0 ? static_cast<double>(static_cast<int>(u * 7)) : u - 0.4;
        }
        double p = 0;
        auto record = [&](Column& c, double statistic) {
            c.digest.add(statistic);
            c.digest.add(p);
        };
        record(cols[0], SmirnovExactTest(x.data(), m, y.data(), n, &p));
        record(cols[1], KuiperExactTest(x.data(), m, y.data(), n, &p));
        // The gap routine on the sorted samples, both ways.
        std::vector<double> a = x, b = y;
        SortArrayUp0(a.data(), m);
        SortArrayUp0(b.data(), n);
        cols[2].digest.add(KuiperExactTestAdd(a.data(), m, b.data(), n));
        cols[2].digest.add(KuiperExactTestAdd(b.data(), n, a.data(), m));
        record(cols[3], RosenblattTest(x.data(), m, y.data(), n, &p));
        record(cols[4], WaldWolfowitzTest(x.data(), m, y.data(), n, &p, t % 2));
        record(cols[5], AnsariBradleyTest(x.data(), m, y.data(), n, &p, t % 2));
        record(cols[6], SiegelTukeyTest(x.data(), m, y.data(), n, &p));
        record(cols[7], KlotzTest(x.data(), m, y.data(), n, &p));
        record(cols[8], ConoverTest(x.data(), m, y.data(), n, &p));
    }
    for (const Column& c : cols) {
        const std::uint64_t h = c.digest.value();
        std::printf("scale digest %-18s %016llx\n", c.name, static_cast<unsigned long long>(h));
        EXPECT_EQ(h, c.expected) << c.name;
    }
}

}  // namespace
