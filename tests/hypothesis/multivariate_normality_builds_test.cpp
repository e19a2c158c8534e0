// Agreement of the three builds on the multivariate normality tests: each
// routine's statistic and probability over a fixed set of data tables are
// folded into an FNV-1a digest fixed here.  The routines use + - * / sqrt,
// the library's own exp and powers and the distribution functions built on
// them, so tavrel64, tavrel32 and the Linux library must agree to the last bit.
#include "support/check.hpp"
#include "support/digest.hpp"
#include "support/lcg.hpp"
#include "tavrel.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using NormalityTest = double(TV_STD*)(const double*, tv_long, tv_long, double*);

struct Routine {
    const char* name;
    NormalityTest f;
    std::uint64_t expected;
    tvtest::Digest d;
};

TEST(MultivariateNormalityAcrossBuilds, Digests) {
    std::vector<Routine> routines = {
        {"MardiaKurtosisTest", MardiaKurtosisTest, 0xe3e916984e4880ffull, {}},
        {"MardiaSkewnessTest", MardiaSkewnessTest, 0x88dd091b05940391ull, {}},
        {"HenzeZirklerTest", HenzeZirklerTest, 0xd2c7bcceffd1b432ull, {}},
    };
    tvtest::Lcg rng(0x082EFA98EC4E6C89ull);
    // 200 tables of 2 to 60 observations on 1 to 6 variables: uniform, skewed
    // (a cube) and on a coarse grid, so that covariance matrices turn singular.
    for (int t = 0; t < 200; ++t) {
        const tv_long p = rng.count(1, 6);
        const tv_long n = rng.count(2, 60);
        std::vector<double> X(static_cast<std::size_t>(n) * p);
        for (double& v : X) {
            const double u = rng.next();
            if (t % 3 == 0) v = u * 6.0 - 2.0;
            if (t % 3 == 1) v = u * u * u * 10.0;
            if (t % 3 == 2) v = std::floor(u * 4.0);
        }
        for (Routine& r : routines) {
            double prob = -1;
            const double s = r.f(X.data(), n, p, &prob);
            r.d.add(std::isnan(s) ? tvtest::kNaN : s);
            r.d.add(std::isnan(prob) ? tvtest::kNaN : prob);
        }
    }
    for (const Routine& r : routines) tvtest::expect_digest(r.name, r.d, r.expected);
}

}  // namespace
