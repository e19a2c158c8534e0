// Agreement of the three builds on the correlation transforms and intervals:
// results over fixed random arguments are folded into FNV-1a digests recorded
// from the native build.  They use + - * / sqrt, the library's own exp and
// log and the bisection inverses of the normal and t distributions, so
// tavrel64, tavrel32 and the Linux library must agree to the last bit.
#include "support/check.hpp"
#include "support/digest.hpp"
#include "support/lcg.hpp"
#include "tavrel.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

using tvtest::expect_digest;

TEST(CorrelationTransformsAcrossBuilds, Digests) {
    tvtest::Lcg g(0xA4093822299F31D0ull);
    tvtest::Digest transforms, kendall, correlation;
    for (int trial = 0; trial < 300; ++trial) {
        const double x = g.in(-30.0, 30.0);
        const double r = g.in(-1.0, 1.0);
        transforms.add(Tanh(x));
        transforms.add(Atanh(r));
        transforms.add(Tanh(Atanh(r)));
    }
    for (int trial = 0; trial < 60; ++trial) {
        const tv_long n = g.count(1, 40);
        // Integer levels so that ties in x and y are common.
        const int levels = 2 + g.below(20);
        std::vector<double> x(n), y(n);
        for (auto& v : x) v = g.below(levels);
        for (auto& v : y) v = g.below(levels);
        const double tau = g.in(-1.0, 1.0);
        const double conf = g.in(0.5, 0.999);
        double lo = 0, hi = 0;
        tv_long method = 0;
        IntervalKendall(x.data(), y.data(), n, tau, conf, &lo, &hi, &method);
        kendall.add(lo);
        kendall.add(hi);
        kendall.add(method);
    }
    for (int trial = 0; trial < 200; ++trial) {
        const double z = g.in(-3.0, 3.0);
        const tv_long n = g.count(4, 500);
        const double conf = g.in(0.5, 0.999);
        double lo = 0, hi = 0;
        IntervalCorrelation(z, n, conf, &lo, &hi);
        correlation.add(lo);
        correlation.add(hi);
    }
    expect_digest("Tanh, Atanh", transforms, 0x8bbe967d72f2416bull);
    expect_digest("IntervalKendall", kendall, 0x1fa88821d96519b8ull);
    expect_digest("IntervalCorrelation", correlation, 0x4be93acff0f8edb1ull);
}

}  // namespace
