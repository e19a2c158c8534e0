// Agreement of the three builds on the grouped-data tests: the chi-square
// statistics, expected frequencies and probabilities of a fixed set of
// frequency tables, and the class counts chosen for a fixed set of samples,
// are folded into FNV-1a digests fixed here.  The routines use + - * / sqrt
// and the library's own exponential, chi-square and Kuiper laws, so
// tavrel64, tavrel32 and the Linux library must agree to the last bit.
#include "support/check.hpp"
#include "support/digest.hpp"
#include "support/lcg.hpp"
#include "tavrel.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

double folded(double x) { return std::isnan(x) ? tvtest::kNaN : x; }

TEST(GroupedGoodnessOfFitAcrossBuilds, Digests) {
    tvtest::Lcg rng(0x452821E638D01377ull);
    tvtest::Digest chi, classes;
    // 300 tables of 4 to 15 classes, midpoints on unequal steps, counts of 0
    // to 30 (every fifth with a single occupied class).
    for (int t = 0; t < 300; ++t) {
        const tv_long k = rng.count(4, 15);
        std::vector<double> f(k), m(k), e(k, -1.0);
        double at = rng.in(-10.0, 10.0);
        for (tv_long i = 0; i < k; ++i) {
            at += rng.in(0.25, 2.0);
            m[i] = at;
            f[i] = static_cast<double>(rng.below(31));
        }
        if (t % 5 == 0)
            for (tv_long i = 0; i < k; ++i) f[i] = i == k / 2 ? 7.0 : 0.0;
        double p = -1;
        chi.add(folded(ChiSquareFisherTest(f.data(), e.data(), m.data(), k, &p)));
        chi.add(folded(p));
        for (double v : e) chi.add(folded(v));
    }
    // 60 samples of 3 to 300 values: uniform, skewed (a cube) and normal-like
    // (a sum of three uniforms).
    for (int t = 0; t < 60; ++t) {
        const tv_long n = rng.count(3, 300);
        std::vector<double> x(n);
        for (double& v : x) {
            const double a = rng.next(), b = rng.next(), c = rng.next();
            if (t % 3 == 0) v = a * 5.0;
            if (t % 3 == 1) v = a * a * a * 10.0;
            if (t % 3 == 2) v = a + b + c;
        }
        classes.add(ClassesOptimal(x.data(), n));
    }
    tvtest::expect_digest("ChiSquareFisherTest", chi, 0x66f720ac10a3dbacull);
    tvtest::expect_digest("ClassesOptimal", classes, 0x63957f4ffba90b29ull);
}

}  // namespace
