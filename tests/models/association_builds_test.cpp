// Agreement of the three builds on the association coefficients: each
// routine's results (and the arrays it writes) over a fixed set of random
// samples are folded into one digest recorded from the native build.  The
// routines use only + - * / sqrt and the library's own exp and log, so
// tavrel64 and tavrel32 pass only if all three builds agree to the last bit.
#include "support/check.hpp"
#include "support/digest.hpp"
#include "tavrel.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace {

using Vec = std::vector<double>;

// Uniform on [0, 1) from a 64-bit LCG: the same samples in every build (each
// draw in its own statement).
struct Grid {
    std::uint64_t s = 0x13198A2E03707344ull;
    double next() {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(s >> 11) * 0x1p-53;
    }
    int below(int n) { return static_cast<int>(n * next()); }
    // n values: continuous, a few integer levels, or binary with an
    // occasional 2.0, NaN or -0.0.
    Vec sample(int n, int kind) {
        Vec v(n);
        for (double& e : v) {
            const double u = next();
            if (kind == 0) e = u * 20.0 - 7.0;
            else if (kind == 1) e = static_cast<double>(below(5));
            else e = u < 0.45 ? 0.0 : u < 0.9 ? 1.0 : u < 0.94 ? 2.0 : u < 0.97 ? tvtest::kNaN : -0.0;
        }
        return v;
    }
};

struct Routine {
    const char* name;
    std::function<void(Grid&, Vec&, Vec&, int, tvtest::Digest&)> run;
    std::uint64_t expected;
};

TEST(AssociationAcrossBuilds, Digests) {
    using tvtest::Digest;
    const std::vector<Routine> routines = {
        {"Sup", [](Grid&, Vec& x, Vec& y, int n, Digest& d) { d.add(Sup(x.data(), y.data(), n)); }, 0xaba255301e91a534ull},
        {"Mahalanobis", [](Grid& g, Vec& x, Vec& y, int n, Digest& d) {
             const int p = n % 9;
             Vec W(static_cast<std::size_t>(p) * p);
             for (double& w : W) w = g.next() - 0.3;
             d.add(Mahalanobis(x.data(), y.data(), W.data(), p));
             d.add(x);
             d.add(y);
         }, 0x1811b64e5a58104dull},
        {"binary", [](Grid&, Vec& x, Vec& y, int n, Digest& d) {
             d.add(Jaccard(x.data(), y.data(), n));
             d.add(Rao(x.data(), y.data(), static_cast<tv_long>(n)));
             d.add(Yule(x.data(), y.data(), n));
             d.add(Bravais(x.data(), y.data(), n));
             d.add(Tetra(x.data(), y.data(), n));
             d.add(TetraVariance(x.data(), y.data(), n));
         }, 0x2898e55284d09e2eull},
        {"two-group", [](Grid& g, Vec& x, Vec& y, int n, Digest& d) {
             const tv_long n1 = g.below(n + 1);
             d.add(Rao(x.data(), n1, y.data(), static_cast<tv_long>(n)));
             d.add(Bravais(x.data(), n1, y.data(), static_cast<tv_long>(n)));
         }, 0x2c3046ba4b9a3b91ull},
        {"Spearman", [](Grid&, Vec& x, Vec& y, int n, Digest& d) {
             double rho = 0;
             d.add(Spearman(x.data(), y.data(), n, &rho));
             d.add(rho);
         }, 0x88e89dcd09bb50c1ull},
        {"Kendall", [](Grid&, Vec& x, Vec& y, int n, Digest& d) {
             double tau = 0;
             d.add(Kendall(x.data(), y.data(), n, &tau));
             d.add(tau);
             Vec rx(n), ry(n);
             d.add(KendallCoeff(x.data(), y.data(), rx.data(), ry.data(), n, &tau));
             d.add(tau);
             d.add(rx);
             d.add(ry);
         }, 0xd8f7893364825e11ull},
        {"Fechner", [](Grid&, Vec& x, Vec& y, int n, Digest& d) { d.add(Fechner(x.data(), y.data(), n)); }, 0xf2b4fafef7905078ull},
        {"Point", [](Grid&, Vec& x, Vec& y, int n, Digest& d) {
             double r = 0;
             d.add(Point(x.data(), y.data(), n, &r));
             d.add(r);
         }, 0x3142cb96d114cac0ull},
    };
    for (const Routine& r : routines) {
        Grid g;
        Digest digest;
        for (int t = 0; t < 300; ++t) {
            const int n = g.below(61);
            Vec x = g.sample(n, t % 3);
            Vec y = g.sample(n, (t / 3) % 3);
            r.run(g, x, y, n, digest);
        }
        EXPECT_EQ(digest.value(), r.expected) << r.name << ": digest 0x" << std::hex << digest.value();
    }
}

}  // namespace
