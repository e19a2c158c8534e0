// Agreement of the three builds on the curve fits: each routine's status and
// parameters over a fixed set of random data sets are folded into one digest
// recorded from the native build.  The fits use + - * / in double, the
// library's own exp and log, and (for the polynomial) x87 extended sums, so
// tavrel64 and tavrel32 pass only if all three builds agree to the last bit.
#include "support/check.hpp"
#include "support/digest.hpp"
#include "support/lcg.hpp"
#include "tavrel.h"

#include <cstdint>
#include <vector>

namespace {

using Vec = std::vector<double>;

TEST(CurveFittingAcrossBuilds, Digest) {
    tvtest::Lcg g(0x2545F4914F6CDD1Dull);
    tvtest::Digest d;
    for (int trial = 0; trial < 60; ++trial) {
        const tv_long n = g.count(2, 40);
        Vec x(n), y(n);
        for (tv_long i = 0; i < n; ++i) {
            x[i] = g.in(0.05, 8.0);
            // A few repeated points and a few reaching the largest y.
            if (i > 0 && g.below(10) == 0) x[i] = x[i - 1];
            y[i] = g.in(0.1, 5.0);
            if (g.below(12) == 0) y[i] = 5.0;
        }
        Vec a(n), b(n), p(3), c(6);
        d.add(PieceLinearFunction(y.data(), x.data(), n, a.data(), b.data()));
        d.add(a);
        d.add(b);
        const tv_long lo = g.count(0, 2);
        const tv_long hi = lo + g.count(0, 3);
        d.add(PolynomialFunction(y.data(), x.data(), lo, hi, n, c.data()));
        d.add(c);
        d.add(ExponentFunction(y.data(), x.data(), n, p.data()));
        d.add(p);
        d.add(PowerFunction(y.data(), x.data(), n, p.data()));
        d.add(p);
        d.add(HyperFunction(y.data(), x.data(), n, p.data()));
        d.add(p);
        d.add(ExpPowerFunction(y.data(), x.data(), n, p.data()));
        d.add(p);
        d.add(LogarithmFunction(y.data(), x.data(), n, p.data()));
        d.add(p);
        d.add(LogisticFunction(y.data(), x.data(), n, p.data()));
        d.add(p);
        const double base = g.in(-2.0, 2.0);
        d.add(Pow(base, static_cast<tv_long>(trial - 5)));
    }
    EXPECT_EQ(d.value(), 0x65d015c0c177186eull);
}

}  // namespace
