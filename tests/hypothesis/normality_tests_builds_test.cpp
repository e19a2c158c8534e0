// Agreement of the three builds on the normality tests: each routine's
// statistic and probability over a fixed set of samples are folded into an
// FNV-1a digest fixed here.  The routines use only + - * / sqrt, the
// library's own exp and log and the distribution functions built on them, so
// tavrel64, tavrel32 and the Linux library must agree to the last bit.
#include "support/check.hpp"
#include "support/digest.hpp"
#include "support/lcg.hpp"
#include "tavrel.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

using Rng = tvtest::Lcg;  // the shared test LCG, seeded at the use

using OneSample = double(TV_STD*)(const double*, tv_long, double*);

struct Routine {
    const char* name;
    OneSample test;
    std::uint64_t digest;
    tvtest::Digest d;
};

double TV_STD SimpleAtHalf(const double* x, tv_long n, double* p) { return KolmogorovSimpleTest(x, 0.5, 1.25, n, p); }

// The values squashed into (0, 1) for the uniform test.
double TV_STD UniformOfSquashed(const double* x, tv_long n, double* p) {
    std::vector<double> u(n);
    for (tv_long i = 0; i < n; ++i) u[i] = NormalDistribution(x[i]);
    return Kolmogorov(u.data(), n, p);
}

TEST(NormalityTestsAcrossBuilds, Digests) {
    std::vector<Routine> routines = {
        {"AndersonDarlingTest", AndersonDarlingTest, 0x226b29ff94d3e65eull, {}},
        {"CramerVonMisesTest", CramerVonMisesTest, 0x86dea128c874996dull, {}},
        {"KolmogorovTest", KolmogorovTest, 0xb52805b7d02cb14cull, {}},
        {"SmirnovTest", SmirnovTest, 0xbe0b143fde6f49eeull, {}},
        {"KolmogorovSimpleTest", SimpleAtHalf, 0x2671909079235225ull, {}},
        {"Kolmogorov", UniformOfSquashed, 0xc681ac07890ff472ull, {}},
        {"DAgostinoTest", DAgostinoTest, 0xd3be489678a1450aull, {}},
        {"KurtosisTest", KurtosisTest, 0x4239d0a82d0decf8ull, {}},
        {"SkewnessTest", SkewnessTest, 0x98f0a44dc18d0e1eull, {}},
        {"GearyTest", GearyTest, 0x30a07407475ff360ull, {}},
        {"JarqueBeraTest", JarqueBeraTest, 0x2f50b323e2079014ull, {}},
    };
    Rng rng(0x13198A2E03707344ull);
    // 200 samples of 4 to 80 values: uniform, skewed (a cube), and rounded to
    // quarters so that ties occur.
    for (int t = 0; t < 200; ++t) {
        const int n = 4 + rng.below(77);
        std::vector<double> x(n);
        for (double& v : x) {
            const double u = rng.next();
            if (t % 3 == 0) v = u * 6.0 - 2.0;
            if (t % 3 == 1) v = u * u * u * 10.0;
            if (t % 3 == 2) v = static_cast<double>(static_cast<int>(u * 24.0)) * 0.25;
        }
        for (Routine& r : routines) {
            double p = -1;
            const double stat = r.test(x.data(), n, &p);
            r.d.add(stat);
            r.d.add(p);
        }
    }
    for (const Routine& r : routines) {
        std::printf("normality digest %-22s %016llx\n", r.name, static_cast<unsigned long long>(r.d.value()));
        EXPECT_EQ(r.d.value(), r.digest) << r.name;
    }
}

}  // namespace
