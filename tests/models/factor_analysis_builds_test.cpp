// Agreement of the three builds on factor analysis: principal factors,
// percentages of variance, the five reductions, the maximum-likelihood passes,
// Wilks' probability and varimax over correlation matrices of fixed random
// data are folded into FNV-1a digests recorded from the native build.  They use
// + - * / sqrt, Jacobi, the library's own atan, sin, cos and log and its
// chi-square distribution, so all three builds must agree to the last bit.
#include "support/check.hpp"
#include "support/digest.hpp"
#include "support/lcg.hpp"
#include "tavrel.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using Vec = std::vector<double>;

using tvtest::expect_digest;

TEST(FactorAnalysisAcrossBuilds, Digests) {
    tvtest::Lcg r(0xFAC7B11Dull);
    tvtest::Digest principal, reduction, ml, wilks, varimax;
    for (int trial = 0; trial < 40; ++trial) {
        const tv_long p = r.count(1, 10);
        const tv_long n = p + r.count(1, 25);
        const std::size_t pp = static_cast<std::size_t>(p) * p;
        // Data with one common factor in the first half of the variables.
        Vec X(static_cast<std::size_t>(n) * p);
        for (auto& x : X) x = r.in(-1, 1);
        for (tv_long i = 0; i < n; ++i) {
            const double f = r.in(-2, 2);
            for (tv_long j = 0; j <= p / 2; ++j) X[i + static_cast<std::size_t>(j) * n] += f;
        }
        Vec R(pp);
        CorrelationMatrix(X.data(), R.data(), n, p);

        const tv_long method = r.count(0, 5);
        Vec Rh(pp);
        reduction.add(Reduction(R.data(), Rh.data(), p, method));
        reduction.add(Rh);

        Vec V(pp), lambda(p), pct(p);
        tv_long m = 0;
        principal.add(PrincipalFactor(Rh.data(), p, V.data(), lambda.data(), &m));
        principal.add(m);
        principal.add(V);
        principal.add(lambda);
        PercentOfVariance(Rh.data(), p, V.data(), pct.data(), m);
        principal.add(pct);

        const tv_long mreq = r.count(0, p);
        Vec L(pp), h(p);
        tv_long used = -1;
        ml.add(MaximumLikelihood(R.data(), p, L.data(), h.data(), mreq, &used));
        ml.add(used);
        ml.add(L);
        ml.add(h);

        Vec S = R;
        for (tv_long i = 0; i < p; ++i) S[static_cast<std::size_t>(i) * (p + 1)] = r.in(0.9, 1.1);
        wilks.add(Wilks(S.data(), p, r.count(0, p), n));
        wilks.add(S);

        const tv_long k = m < 1 ? 1 : m;
        Vec F(V.begin(), V.begin() + static_cast<std::ptrdiff_t>(p) * k);
        varimax.add(Varimax(F.data(), p, k));
        varimax.add(F);
    }
    expect_digest("PrincipalFactor", principal, 0x2238ad2dfddf3f48ull);
    expect_digest("Reduction", reduction, 0xc60389d9ce51db21ull);
    expect_digest("MaximumLikelihood", ml, 0x78682d567109a32aull);
    expect_digest("Wilks", wilks, 0xbcc17bc0ae78dbf9ull);
    expect_digest("Varimax", varimax, 0x1305ac3dd25ea272ull);
}

}  // namespace
