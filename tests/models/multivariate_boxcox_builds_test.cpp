// Agreement of the three builds on the multivariate Box-Cox routines and the
// optimiser: results over fixed random tables, lambdas and starting points
// folded into FNV-1a digests recorded from the native build.  Everything is
// + - * / sqrt and the library's own log and pow, and the callbacks compiled
// into this program are plain arithmetic, so tavrel64, tavrel32 and the Linux
// library must agree to the last bit, pass counts and statuses included.
#include "support/check.hpp"
#include "support/digest.hpp"
#include "support/lcg.hpp"
#include "tavrel.h"

#include <cstdio>
#include <vector>

namespace {

using Vec = std::vector<double>;

double rosenbrock(double*, tv_long, double* x, tv_long) {
    const double a = x[1] - x[0] * x[0], b = 1 - x[0];
    return 100 * (a * a) + b * b;
}

// sum_k data[k] (x_k - k)^2 + x_0 x_1: a quadratic with weights from data.
double weighted_quadratic(double* data, tv_long, double* x, tv_long m) {
    double s = x[0] * x[1];
    for (tv_long k = 0; k < m; ++k) s = s + data[k] * ((x[k] - k) * (x[k] - k));
    return s;
}

TEST(MultivariateBoxCoxAcrossBuilds, Digests) {
    tvtest::Lcg g(0x13198A2E03707344ull);
    tvtest::Digest search, likelihood, transform;
    int converged = 0;  // the digests should not be of NaN alone
    for (int trial = 0; trial < 10; ++trial) {
        const tv_long n = g.count(5, 40);
        const tv_long p = g.count(1, 4);
        Vec X(static_cast<std::size_t>(n * p));
        // Power-normal columns: (1 + l y)^(1/l) with y about 3 +- 0.6 (sums of uniforms).
        for (tv_long j = 0; j < p; ++j) {
            const double l = g.in(0.1, 0.9);
            for (tv_long i = 0; i < n; ++i) {
                const double u1 = g.next();
                const double u2 = g.next();
                const double u3 = g.next();
                const double y = 3 + 0.6 * 2 * (u1 + u2 + u3 - 1.5);
                X[static_cast<std::size_t>(i + j * n)] = PowerOf(1 + l * y, 1 / l);
            }
        }
        Vec lambda(static_cast<std::size_t>(p));
        const tv_long status = BoxCoxMulti(X.data(), n, lambda.data(), p);
        converged += status == StatusOk;
        search.add(status);
        search.add(lambda);
        for (int k = 0; k < 3; ++k) {
            for (auto& v : lambda) v = g.in(-1.5, 1.5);
            if (k == 2) lambda[0] = g.in(-1e-7, 1e-7);  // near zero, where the quotient is rewritten
            likelihood.add(BoxCoxMLMulti(X.data(), n, lambda.data(), p));
            Vec y(static_cast<std::size_t>(p));
            BoxCoxTransformMulti(X.data() + g.below(static_cast<int>(n)), p, lambda.data(), y.data());
            transform.add(y);
        }
    }
    tvtest::Digest optimiser;
    for (int trial = 0; trial < 8; ++trial) {
        Vec x = {g.in(-0.5, 1.5), g.in(-0.5, 1.5)};
        tv_long iter = 200;
        const tv_long status = BFGS(nullptr, 0, x.data(), 2, 1e-10, &iter, 1e-7, Gradient, rosenbrock);
        converged += status == StatusOk;
        optimiser.add(status);
        optimiser.add(iter);
        optimiser.add(x);
        Vec w = {g.in(1, 5), g.in(1, 5), g.in(1, 5)};
        Vec z = {g.in(-3, 3), g.in(-3, 3), g.in(-3, 3)};
        iter = 50;
        optimiser.add(BFGS(w.data(), 3, z.data(), 3, 1e-12, &iter, 1e-6, Gradient, weighted_quadratic));
        optimiser.add(iter);
        optimiser.add(z);
    }
    std::printf("%d of 18 searches converged\n", converged);
    EXPECT_GT(converged, 9);
    tvtest::expect_digest("BoxCoxMulti", search, 0xef4b556eb9b9cc27ull);
    tvtest::expect_digest("BoxCoxMLMulti", likelihood, 0x3438277764d646b5ull);
    tvtest::expect_digest("BoxCoxTransformMulti", transform, 0xb688b9b007826b87ull);
    tvtest::expect_digest("BFGS", optimiser, 0x0832035b5f62ec15ull);
}

}  // namespace
