// Agreement of the three builds on the lifetime fits: each routine's results
// over fixed random censored samples are folded into an FNV-1a digest
// recorded from the native build.  The fits use + - * / sqrt, the library's
// own exp and log, LogGamma, the coarse incomplete gamma, the normal
// distribution and Gauss, so tavrel64, tavrel32 and the Linux library must
// agree to the last bit.
#include "support/check.hpp"
#include "support/digest.hpp"
#include "support/lcg.hpp"
#include "tavrel.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

using Draws = tvtest::Lcg;  // the shared test LCG, seeded at the use

using Vec = std::vector<double>;

// Positive times spread over (0.05, 12) and about one censored in three.
void sample(Draws& r, int n, Vec& t, Vec& d) {
    t.assign(n, 0.0);
    d.assign(n, 0.0);
    for (int i = 0; i < n; ++i) {
        const double u = r.next();
        t[i] = 0.05 + 12.0 * u * u;
        const int kind = r.below(3);
        d[i] = kind == 0 ? 0.0 : 1.0;
    }
}

using tvtest::expect_digest;

TEST(LifetimeFittingAcrossBuilds, Digests) {
    Draws r(0x2545F4914F6CDD1Dull);
    tvtest::Digest closed, halving, newton, gamma;
    const Vec xs = {0.5, 1.5, 3, 5, 7.5, 10};
    const tv_long m = 6;
    for (int trial = 0; trial < 12; ++trial) {
        const int n = 4 + r.below(20);
        Vec t, d;
        sample(r, n, t, d);
        Vec freq(m), x = xs;
        double a = 0, b = 0, crit = 0;

        ExpFitting(t.data(), d.data(), n, freq.data(), x.data(), m, &a, &crit);
        closed.add(a);
        closed.add(crit);
        closed.add(freq);
        RayleighFitting(t.data(), d.data(), n, freq.data(), x.data(), m, &a, &crit);
        closed.add(a);
        closed.add(crit);
        closed.add(freq);

        WeibullFitting(t.data(), d.data(), n, freq.data(), x.data(), m, &a, &b, &crit);
        for (double v : {a, b, crit}) halving.add(v);
        halving.add(freq);
        GompertzFitting(t.data(), d.data(), n, freq.data(), x.data(), m, &a, &b, &crit);
        for (double v : {a, b, crit}) halving.add(v);
        halving.add(freq);

        if (trial % 3 == 0) {
            LognormalFitting(t.data(), d.data(), n, freq.data(), x.data(), m, &a, &b, &crit);
            for (double v : {a, b, crit}) newton.add(v);
            newton.add(freq);
            LoglogisticFitting(t.data(), d.data(), n, freq.data(), x.data(), m, &a, &b, &crit);
            for (double v : {a, b, crit}) newton.add(v);
            newton.add(freq);
            GammaFitting(t.data(), d.data(), n, freq.data(), x.data(), m, &a, &b, &crit);
            for (double v : {a, b, crit}) gamma.add(v);
            gamma.add(freq);
        }
        Vec e = freq;
        newton.add(ChiSquareTest(t.data(), e.data(), static_cast<tv_long>(m < n ? m : n)));
    }
    expect_digest("ExpFitting, RayleighFitting", closed, 0x18435f602e37a79dull);
    expect_digest("WeibullFitting, GompertzFitting", halving, 0x99aa05eb1f3ef74aull);
    expect_digest("LognormalFitting, LoglogisticFitting, ChiSquareTest", newton, 0x8d12adc5ee606511ull);
    expect_digest("GammaFitting", gamma, 0xd26eb501cc3956a7ull);
}

}  // namespace
