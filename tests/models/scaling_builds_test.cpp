// Agreement of the three builds on the scaling routines: power iterates,
// leading singular vectors, double-centred matrices, classical scalings and
// Kruskal's iterations over fixed random inputs, folded into FNV-1a digests
// recorded from the native build.  They use + - * / sqrt and Jacobi (the
// library's own atan, sin and cos), so all three builds must agree to the
// last bit.
#include "support/check.hpp"
#include "support/digest.hpp"
#include "support/lcg.hpp"
#include "tavrel.h"

#include <vector>

namespace {

using Vec = std::vector<double>;

using tvtest::expect_digest;

Vec draw(tvtest::Lcg& r, size_t n, double lo, double hi) {
    Vec x(n);
    for (auto& v : x) v = r.in(lo, hi);
    return x;
}

// A random symmetric n x n matrix.
Vec symmetric(tvtest::Lcg& r, tv_long n) {
    Vec A(static_cast<size_t>(n * n));
    for (tv_long j = 0; j < n; ++j)
        for (tv_long i = j; i < n; ++i) A[i + j * n] = A[j + i * n] = r.in(-2, 5);
    return A;
}

TEST(ScalingAcrossBuilds, Digests) {
    tvtest::Lcg r(0x5CA11E0001ull);
    tvtest::Digest power, singular, centring, classical, kruskal;
    for (int trial = 0; trial < 30; ++trial) {
        const tv_long n = r.count(1, 9);
        const Vec A = symmetric(r, n);
        Vec v(static_cast<size_t>(n));
        power.add(Thurstone27(A.data(), n, v.data()));
        power.add(v);

        const tv_long k = r.count(1, 7);
        const tv_long m = r.count(1, 7);
        const Vec X = draw(r, static_cast<size_t>(k * m), -3, 3);
        Vec u(static_cast<size_t>(k)), w(static_cast<size_t>(m));
        singular.add(Thurstone(X.data(), k, m, u.data(), w.data()));
        singular.add(u);
        singular.add(w);

        const tv_long pts = r.count(2, 10);
        const tv_long a = r.count(1, 4);
        Vec P = draw(r, static_cast<size_t>(pts * a), -4, 4);
        const tv_long metric = r.count(1, 2);
        Vec D(static_cast<size_t>(pts * pts)), B(D.size());
        DifferenceMatrix(P.data(), D.data(), a, pts, metric);
        ScalarMatrix(D.data(), B.data(), pts);
        centring.add(B);

        Vec coords(D.size()), ev(static_cast<size_t>(pts));
        tv_long dim = -1;
        classical.add(Torgerson(B.data(), pts, coords.data(), ev.data(), &dim));
        classical.add(dim);
        classical.add(coords);
        classical.add(ev);

        const tv_long q = r.count(1, a);
        const tv_long maxit = r.count(1, 15);
        const double step = r.in(0.1, 20.0);
        Vec stress(static_cast<size_t>(maxit), 0.0);
        tv_long iter = -1;
        kruskal.add(Kruskal(P.data(), a, pts, q, coords.data(), ev.data(), metric, maxit, &iter, stress.data(), step,
                            1e-4));
        kruskal.add(iter);
        kruskal.add(P);
        kruskal.add(stress);
        kruskal.add(ev);
    }
    expect_digest("Thurstone27", power, 0xf7ecfb551b67b347ull);
    expect_digest("Thurstone", singular, 0x9296057f4bed0bb8ull);
    expect_digest("ScalarMatrix", centring, 0x5e0967df228f13c6ull);
    expect_digest("Torgerson", classical, 0x29f3c7a29ea6055bull);
    expect_digest("Kruskal", kruskal, 0x320cc03d49be43ebull);
}

}  // namespace
