// Agreement of the three builds on the normalising transformations: each
// routine's results over fixed random samples and lambdas are folded into an
// FNV-1a digest recorded from the native build.  The routines use + - * /
// sqrt and the library's own log, exp and pow, so tavrel64, tavrel32 and the
// Linux library must agree to the last bit.
#include "support/check.hpp"
#include "support/digest.hpp"
#include "support/lcg.hpp"
#include "tavrel.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

using Search = double TV_STD(const double*, tv_long);
using LogLik = double TV_STD(const double*, tv_long, double);
using Transform = double TV_STD(double, double);

struct Triple {
    const char* name;
    Search* search;
    LogLik* ml;
    Transform* transform;
    bool positive;  // the data must be positive
    double lo, hi;  // lambdas to evaluate at
    std::uint64_t expected;
    tvtest::Digest digest;
};

TEST(NormalisingTransformationsAcrossBuilds, Digests) {
    std::vector<Triple> triples = {
        {"BoxCox", BoxCox, BoxCoxML, BoxCoxTransform, true, -10, 10, 0xcde1d736f62af6e2ull, {}},
        {"Asinh", Asinh, AsinhML, AsinhTransform, false, 1e-7, 2, 0x16596435776344a7ull, {}},
        {"ZellnerRevankar", ZellnerRevankar, ZellnerRevankarML, ZellnerRevankarTransform, true, 1e-7, 1, 0x0660fb92792f0c63ull, {}},
        {"YeoJohnson", YeoJohnson, YeoJohnsonML, YeoJohnsonTransform, false, -2, 2, 0x1cce173d79ee048bull, {}},
        {"JohnDraper", JohnDraper, JohnDraperML, JohnDraperTransform, false, -2, 2, 0x9dbdb1a282b66a2cull, {}},
        {"Manly", Manly, ManlyML, ManlyTransform, false, -2, 2, 0x1769659d3a27fd76ull, {}},
    };
    tvtest::Lcg g(0x243F6A8885A308D3ull);
    for (auto& t : triples) {
        for (int trial = 0; trial < 12; ++trial) {
            const tv_long n = g.count(2, 40);
            std::vector<double> x(static_cast<std::size_t>(n));
            // Skewed data: squares of uniforms, shifted below zero where allowed.
            for (auto& v : x) {
                const double u = g.in(0.05, 2.0);
                v = t.positive ? u * u * 3 : u * u * 3 - 2.5;
            }
            // Every third sample on a grid of quarters, with ties and zeros.
            if (trial % 3 == 2) {
                for (auto& v : x) v = 0.25 * static_cast<int>(v * 4);
                if (t.positive) for (auto& v : x) v += 0.25;
            }
            t.digest.add(t.search(x.data(), n));
            for (int k = 0; k < 4; ++k) {
                const double lambda = g.in(t.lo, t.hi);
                t.digest.add(t.ml(x.data(), n, lambda));
            }
            t.digest.add(t.ml(x.data(), n, 0.0));
            for (int k = 0; k < 4; ++k) {
                const double v = x[static_cast<std::size_t>(g.below(static_cast<int>(n)))];
                const double lambda = g.in(t.lo, t.hi);
                t.digest.add(t.transform(v, lambda));
            }
        }
    }
    for (const auto& t : triples) {
        std::printf("%s digest 0x%016llxull\n", t.name, static_cast<unsigned long long>(t.digest.value()));
        EXPECT_EQ(t.digest.value(), t.expected) << t.name;
    }
}

}  // namespace
