// Agreement of the three builds on the smoothing routines: the weights, the
// smoothed series with its band and the Fourier coefficients over fixed
// random series are folded into FNV-1a digests recorded from the native
// build.  They use + - * / sqrt, the integer power, the t quantile and the
// library's own sin and cos, so all three builds must agree to the last bit.
#include "support/check.hpp"
#include "support/digest.hpp"
#include "support/lcg.hpp"
#include "tavrel.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

using Vec = std::vector<double>;

using tvtest::expect_digest;

TEST(SmoothingAcrossBuilds, Digests) {
    tvtest::Lcg r(0x5EED5A0001ull);
    tvtest::Digest weights, smooth, fourier;
    for (int trial = 0; trial < 40; ++trial) {
        const tv_long m = r.count(0, 6);
        const tv_long deg = r.count(0, 2 * m);
        const tv_long q = deg + 1, points = 2 * m + 1;
        Vec inv(static_cast<size_t>(q * q)), W(static_cast<size_t>(q * points));
        weights.add(Weights(m, deg, inv.data(), W.data()));
        weights.add(inv);
        weights.add(W);

        const tv_long N = points + r.count(0, 30);
        Vec y(static_cast<size_t>(N));
        for (auto& v : y) {
            const double u = r.next();
            v = 10 * u - 3;
        }
        const double level = r.in(0.5, 0.99);
        Vec s(y.size()), hi(y.size()), lo(y.size());
        MovingAverage(y.data(), s.data(), hi.data(), lo.data(), N, m, deg > 0 ? deg - 1 : 0, level);
        smooth.add(s);
        smooth.add(hi);
        smooth.add(lo);

        const tv_long K = r.count(0, N);
        Vec a(static_cast<size_t>(K + 1)), b(static_cast<size_t>(K + 1));
        Fourier(y.data(), N, K, a.data(), b.data());
        fourier.add(a);
        fourier.add(b);
    }
    expect_digest("Weights", weights, 0x254f47730e68b03full);
    expect_digest("MovingAverage", smooth, 0x74d858c888015ccdull);
    expect_digest("Fourier", fourier, 0x96a8c15d12324f94ull);
}

}  // namespace
