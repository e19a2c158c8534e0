// Agreement of the three builds on the multivariate two-sample statistics:
// each routine's value over a fixed set of sample pairs is folded into an
// FNV-1a digest fixed here.  Kullback takes the library's own logarithm; the
// others use only + - * / and sqrt, so tavrel64, tavrel32 and the Linux
// library must agree to the last bit.
#include "support/check.hpp"
#include "support/digest.hpp"
#include "support/lcg.hpp"
#include "tavrel.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using TwoSample = double(TV_STD*)(const double*, const double*, tv_long, tv_long, tv_long);

struct Routine {
    const char* name;
    TwoSample f;
    std::uint64_t expected;
    tvtest::Digest d;
};

TEST(MultivariateTwoSampleAcrossBuilds, Digests) {
    std::vector<Routine> routines = {
        {"Kullback", Kullback, 0x1b951fa7e609a407ull, {}},
        {"Hotelling", Hotelling, 0xb4841a7048e34c3full, {}},
        {"JamesSue", JamesSue, 0x2c3a806d90b6a025ull, {}},
        {"PuriSenTamura", PuriSenTamura, 0x41ab5a219bc84daeull, {}},
        {"PuriSen", PuriSen, 0x7a986c21e11b9e3cull, {}},
    };
    tvtest::Lcg rng(0xA4093822299F31D0ull);
    // 300 pairs of samples of 2 to 25 observations on 1 to 5 variables; every
    // third on a coarse grid, so that ranks tie and matrices turn singular.
    for (int t = 0; t < 300; ++t) {
        const tv_long p = rng.count(1, 5);
        const tv_long n1 = rng.count(2, 25);
        const tv_long n2 = rng.count(2, 25);
        std::vector<double> x1(static_cast<std::size_t>(n1) * p), x2(static_cast<std::size_t>(n2) * p);
        for (std::vector<double>* x : {&x1, &x2})
            for (double& v : *x) {
                const double grid = static_cast<double>(rng.below(3));
                const double wide = rng.in(-4.0, 4.0);
                v = t % 3 == 0 ? grid : wide;
            }
        for (Routine& r : routines) {
            const double s = r.f(x1.data(), x2.data(), n1, n2, p);
            r.d.add(std::isnan(s) ? tvtest::kNaN : s);
        }
    }
    for (const Routine& r : routines) tvtest::expect_digest(r.name, r.d, r.expected);
}

}  // namespace
