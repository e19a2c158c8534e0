// Agreement of the three builds on the Shapiro-Wilk, Shapiro-Francia,
// Vasicek and Epps-Pulley tests: each routine's statistics and
// probabilities (or critical values) over a fixed set of samples are folded
// into an FNV-1a digest fixed here.  Everything they compute uses + - * /,
// sqrt, the library's own exp and log and the normal distribution and its
// bisected inverse built on them, so tavrel64, tavrel32 and the Linux
// library must agree to the last bit.
#include "support/check.hpp"
#include "support/digest.hpp"
#include "support/lcg.hpp"
#include "tavrel.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

TEST(ShapiroWilkAcrossBuilds, Digests) {
    tvtest::Digest sw, sf, vas, ep;
    tvtest::Lcg rng(0x9E3779B97F4A7C15ull);
    // 150 samples of 2 to 61 values (past both ends of the Shapiro-Wilk
    // table and across the Epps-Pulley tail table), every third with ties.
    for (int t = 0; t < 150; ++t) {
        const int n = 2 + rng.below(60);
        std::vector<double> x(n);
        for (double& v : x) {
            if (t % 3 == 0) {
                v = rng.below(7);
            } else {
                const double u = rng.next();
                v = u * u * 20.0 - 4.0;  // skewed
            }
        }
        const tv_long m = 1 + rng.below(10);
        double p = -1;
        sw.add(ShapiroWilkTest(x.data(), n, &p));
        sw.add(p);
        p = -1;
        sf.add(ShapiroFranciaTest(x.data(), n, &p));
        sf.add(p);
        double crit = -1;
        vas.add(VasicekTest(x.data(), n, m, &crit));
        vas.add(crit);
        p = -1;
        ep.add(EppsPulleyTest(x.data(), n, &p));
        ep.add(p);
    }
    const struct {
        const char* name;
        const tvtest::Digest& d;
        std::uint64_t fixed;
    } cols[] = {
        {"ShapiroWilkTest", sw, 0x7793e3ea2ad1ffdeull},
        {"ShapiroFranciaTest", sf, 0x5cc49dab7e492eb4ull},
        {"VasicekTest", vas, 0xf5972bdce0fab1beull},
        {"EppsPulleyTest", ep, 0x13dbac1e750863f0ull},
    };
    for (const auto& c : cols) {
        std::printf("shapiro digest %-18s %016llx\n", c.name, static_cast<unsigned long long>(c.d.value()));
        EXPECT_EQ(c.d.value(), c.fixed) << c.name;
    }
}

}  // namespace
