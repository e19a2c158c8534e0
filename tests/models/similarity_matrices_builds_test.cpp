// Agreement of the three builds on the similarity matrices and canonical
// correlation: every measure of LikenessMatrix, Gower, the mixed-kind matrix
// and the canonical correlations, weights and statistics over fixed random
// tables, folded into FNV-1a digests recorded from the native build.  They
// use + - * / sqrt and the library's own log, so all three builds must agree
// to the last bit.
#include "support/digest.hpp"
#include "support/lcg.hpp"
#include "tavrel.h"

#include <vector>

namespace {

using Vec = std::vector<double>;
using tvtest::expect_digest;

TEST(SimilarityMatricesAcrossBuilds, Digests) {
    tvtest::Lcg r(0x5EED5A0106ull);
    tvtest::Digest likeness, gower, mixed, canonical;
    for (int trial = 0; trial < 30; ++trial) {
        const tv_long m = r.count(2, 9);
        const tv_long p = r.count(1, 5);
        Vec X(static_cast<size_t>(m * p));
        for (auto& x : X) {
            const double u = r.next();
            x = trial % 3 == 0 ? static_cast<double>(static_cast<int>(u * 2)) : 10 * u - 4;
        }
        Vec W(static_cast<size_t>(p * p), 0.0);
        for (tv_long l = 0; l < p; ++l) W[static_cast<size_t>(l + l * p)] = 1.0 + l;
        for (tv_long code = -1; code <= 11; ++code) {
            Vec D(static_cast<size_t>(m * m));
            likeness.add(LikenessMatrix(X.data(), D.data(), W.data(), m, p, code));
            likeness.add(D);
        }

        std::vector<tv_long> type(static_cast<size_t>(p));
        for (auto& t : type) t = r.below(3);
        Vec G(X);  // objects as rows; binary variables rounded to 0/1
        for (tv_long i = 0; i < m; ++i)
            for (tv_long l = 0; l < p; ++l)
                if (type[static_cast<size_t>(l)] != 0) G[static_cast<size_t>(i * p + l)] = G[static_cast<size_t>(i * p + l)] > 1 ? 1.0 : 0.0;
        Vec S(static_cast<size_t>(m * m));
        gower.add(Gower(G.data(), m, p, type.data(), S.data()));
        gower.add(S);

        const tv_long n = m + 4;
        Vec T(static_cast<size_t>(n * p));
        for (auto& x : T) {
            const double u = r.next();
            x = 8 * u - 2;
        }
        Vec R(static_cast<size_t>(p * p));
        for (tv_long l = 0; l < p; ++l)
            if (type[static_cast<size_t>(l)] == 2)
                for (tv_long i = 0; i < n; ++i) T[static_cast<size_t>(i + l * n)] = T[static_cast<size_t>(i + l * n)] > 2 ? 1.0 : 0.0;
        mixed.add(LikenessMatrixMixed(T.data(), p, n, type.data(), R.data()));
        mixed.add(R);

        const tv_long q = r.count(1, 3);
        Vec Y(static_cast<size_t>(n * q));
        for (auto& y : Y) {
            const double u = r.next();
            y = 5 * u;
        }
        Vec rc(q), B(static_cast<size_t>(q * q)), A(static_cast<size_t>(p * q)), chi(q), df(q);
        const tv_long code = r.below(7);
        canonical.add(CanonicalCorrelationAnalysis(T.data(), Y.data(), p, q, n, code, rc.data(), B.data(), A.data(),
                                                   chi.data(), df.data()));
        for (const Vec* v : {&rc, &B, &A, &chi, &df}) canonical.add(*v);
    }
    expect_digest("LikenessMatrix", likeness, 0x9a5327d7de11f9ddull);
    expect_digest("Gower", gower, 0x0b1e055f9f91e2d9ull);
    expect_digest("LikenessMatrixMixed", mixed, 0x0ee22ddb27882efcull);
    expect_digest("CanonicalCorrelationAnalysis", canonical, 0x0bee5dcf16362a52ull);
}

}  // namespace
