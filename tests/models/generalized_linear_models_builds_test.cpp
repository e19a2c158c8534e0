// Agreement of the three builds on the generalized linear models: status,
// pass count, coefficients and variances of many fits on generated designs,
// and Logit and Probit on a grid, folded into FNV-1a digests recorded from the
// native build.  The fits use only + - * / sqrt, the library's own exp and the
// normal distribution built on it, so tavrel64 and tavrel32 pass only if all
// three builds agree to the last bit.
#include "support/check.hpp"
#include "support/digest.hpp"
#include "support/lcg.hpp"
#include "tavrel.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

using Routine = tv_long(TV_STD*)(const double*, const double*, double*, tv_long, tv_long, tv_long*, double*);

// 60 fits: a column of ones and up to five regressors on [-1, 1), responses
// drawn from the regressors with + - * / and comparisons only; the limits
// include some too small to converge.
std::uint64_t fits_digest(Routine routine, bool counts) {
    tvtest::Lcg rng(0x9E3779B97F4A7C15ull);
    tvtest::Digest d;
    for (int t = 0; t < 60; ++t) {
        const tv_long p = 1 + rng.below(6);
        const tv_long n = 5 + rng.below(150);
        std::vector<double> X(static_cast<std::size_t>(n) * p), y(n);
        for (tv_long j = 0; j < n; ++j) X[j] = 1.0;
        for (std::size_t k = n; k < X.size(); ++k) {
            const double u = rng.next();
            X[k] = 2 * u - 1;
        }
        for (tv_long j = 0; j < n; ++j) {
            const double lean = p > 1 ? 0.35 * X[j + static_cast<std::size_t>(n)] : 0.0;
            const double u = rng.next();
            y[j] = counts ? std::floor(6 * u * (1 + lean)) : (u < 0.5 + lean ? 1.0 : 0.0);
        }
        tv_long iter = t % 5 == 0 ? 3 : 60;
        std::vector<double> beta(p), var(p, 0.0);
        const tv_long status = routine(y.data(), X.data(), beta.data(), p, n, &iter, var.data());
        d.add(status);
        d.add(iter);
        d.add(beta);
        d.add(var);
    }
    return d.value();
}

std::uint64_t link_digest(double (TV_STD* link)(double)) {
    tvtest::Digest d;
    for (int i = 0; i <= 4000; ++i) d.add(link(-40.0 + 0.02 * i));
    return d.value();
}

TEST(GeneralizedLinearModelsAcrossBuilds, Digests) {
    struct Row {
        const char* name;
        std::uint64_t actual, expected;
    };
    const Row rows[] = {
        {"PoissonRegression", fits_digest(PoissonRegression, true), 0x6c7c9f687e72829full},
        {"LogisticRegression", fits_digest(LogisticRegression, false), 0x1b0ed55b3b8b0906ull},
        {"ProbitRegression", fits_digest(ProbitRegression, false), 0x7a1fc3aee52c7229ull},
        {"Logit", link_digest(Logit), 0xb303f99c27472013ull},
        {"Probit", link_digest(Probit), 0x4afc092a8dfb79dbull},
    };
    for (const Row& r : rows) {
        std::printf("glm digest %-18s %016llx\n", r.name, static_cast<unsigned long long>(r.actual));
        EXPECT_EQ(r.actual, r.expected) << r.name;
    }
}

}  // namespace
