// Agreement of the three builds on the discriminant routines: the fitted
// models and the classifications of new observations over fixed random
// groupings, folded into FNV-1a digests recorded from the native build.  They
// use + - * / sqrt, the library's inversion, determinant and Eigen (its own
// atan, sin and cos) and its own exp, so all three builds must agree to the
// last bit.
#include "support/check.hpp"
#include "support/digest.hpp"
#include "support/lcg.hpp"
#include "tavrel.h"

#include <vector>

namespace {

using Vec = std::vector<double>;
using Ints = std::vector<tv_long>;

using tvtest::expect_digest;

TEST(DiscriminantAcrossBuilds, Digests) {
    tvtest::Lcg r(0xD15C0001ull);
    tvtest::Digest likeness, fda, cda, lda;
    for (int trial = 0; trial < 40; ++trial) {
        const tv_long p = r.count(1, 5);
        const tv_long k = r.count(1, 4);
        Ints sizes(static_cast<size_t>(k));
        tv_long N = 0;
        for (auto& s : sizes) {
            s = r.count(2, 12);
            N += s;
        }
        const tv_long Nall = N + r.count(0, 5);
        // Class j's rows are shifted by j in every variable, on a scale that
        // keeps most class determinants above 1e-6.
        Vec X(static_cast<size_t>(Nall * p));
        for (auto& x : X) x = r.in(-10, 10);
        Ints idx(static_cast<size_t>(N));
        for (tv_long i = 0; i < N; ++i) idx[i] = r.count(1, Nall);
        for (tv_long i = 0, j = 0, left = sizes[0]; i < N; ++i, --left) {
            while (left == 0) left = sizes[++j];
            for (tv_long l = 0; l < p; ++l) X[(idx[i] - 1) + l * Nall] += 4.0 * j;
        }

        Vec cov(static_cast<size_t>(p * p)), cor(cov.size());
        likeness.add(Likeness(X.data(), cov.data(), Nall, p, 1));
        likeness.add(Likeness(X.data(), cor.data(), Nall, p, 0));
        likeness.add(cov);
        likeness.add(cor);

        Vec x(static_cast<size_t>(p));
        for (auto& v : x) v = r.in(-10, 20);

        Vec coef(static_cast<size_t>(k * (p + 1)));
        const tv_long fs = FDA(X.data(), Nall, p, sizes.data(), k, idx.data(), coef.data());
        fda.add(fs);
        if (fs == StatusOk) {
            fda.add(coef);
            tv_long cls = 0;
            double prob = 0;
            fda.add(FDAClass(x.data(), coef.data(), p, k, &cls, &prob));
            fda.add(cls);
            fda.add(prob);
        }

        Vec ccoef(static_cast<size_t>(p * (p + 1))), cent(static_cast<size_t>(k * p));
        const tv_long cs = CDA(X.data(), Nall, p, sizes.data(), k, idx.data(), ccoef.data(), cent.data());
        cda.add(cs);
        if (cs == StatusOk) {
            cda.add(ccoef);
            cda.add(cent);
            tv_long cls = 0;
            cda.add(CDAClass(x.data(), cent.data(), ccoef.data(), p, k, &cls));
            cda.add(cls);
        }

        Vec covs(static_cast<size_t>(k * p * p), 0.0), means(static_cast<size_t>(k * p), 0.0),
            sqrtdet(static_cast<size_t>(k), 0.0);
        const tv_long ls = LDA(X.data(), Nall, p, sizes.data(), k, idx.data(), covs.data(), means.data(),
                               sqrtdet.data());
        lda.add(ls);
        lda.add(covs);
        lda.add(means);
        lda.add(sqrtdet);
        if (ls == StatusOk) {
            tv_long cls = 0;
            double prob = 0;
            lda.add(LDAClass(x.data(), covs.data(), means.data(), sqrtdet.data(), p, k, &cls, &prob));
            lda.add(cls);
            lda.add(prob);
        }
    }
    expect_digest("Likeness", likeness, 0x775a3d94fad7abecull);
    expect_digest("FDA", fda, 0x20af6d4b087ddc7dull);
    expect_digest("CDA", cda, 0xea496d487240897bull);
    expect_digest("LDA", lda, 0xf435935be3368518ull);
}

}  // namespace
