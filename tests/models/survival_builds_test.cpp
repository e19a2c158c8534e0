// Agreement of the three builds on the survival routines: each routine's
// results over fixed random censored samples are folded into an FNV-1a digest
// recorded from the native build.  They use + - * / sqrt, the library's own
// exp (the Cox weights) and the normal distribution and its bisection inverse,
// which are built on the library's own functions, so tavrel64, tavrel32 and
// the Linux library must agree to the last bit.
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

// n times on a grid of `grid` steps of 0.5 (ties common) and indicators with
// about one censored in three.
void sample(Draws& r, int n, int grid, Vec& t, Vec& d) {
    t.assign(n, 0.0);
    d.assign(n, 0.0);
    for (int i = 0; i < n; ++i) {
        const int step = r.below(grid);
        t[i] = 0.5 * step + 0.25;
        const int kind = r.below(3);
        d[i] = kind == 0 ? 0.0 : 1.0;
    }
}

using tvtest::expect_digest;

TEST(SurvivalAcrossBuilds, Digests) {
    Draws r(0x9E3779B97F4A7C15ull);
    tvtest::Digest cox, tests, curves;
    for (int trial = 0; trial < 40; ++trial) {
        const int n = 5 + r.below(40);
        const int p = 1 + r.below(3);
        Vec t, d;
        sample(r, n, 4 + r.below(30), t, d);
        Vec X(static_cast<size_t>(n) * p);
        for (auto& x : X) {
            const double v = r.next();
            x = 4 * v - 2;
        }
        Vec beta(p), info(p);
        tv_long iter = 0;
        cox.add(CoxHazard(t.data(), d.data(), X.data(), beta.data(), info.data(), n, p, &iter));
        cox.add(iter);
        cox.add(beta);
        cox.add(info);

        const int n1 = 1 + r.below(30);
        const int n2 = 1 + r.below(30);
        Vec t1, d1, t2, d2;
        sample(r, n1, 20, t1, d1);
        sample(r, n2, 20, t2, d2);
        double pc = 0, pg = 0;
        tests.add(CoxTest(t1.data(), d1.data(), n1, t2.data(), d2.data(), n2, &pc));
        tests.add(pc);
        tests.add(GehanTest(t1.data(), d1.data(), n1, t2.data(), d2.data(), n2, &pg));
        tests.add(pg);

        // The curves on the sorted first sample of the pair and on the
        // unsorted Cox sample.
        for (const Vec* tt : {&t, &t1}) {
            Vec ts(*tt), ds(tt == &t ? d : d1);
            if (tt == &t1) {
                for (size_t i = 1; i < ts.size(); ++i)
                    for (size_t k = i; k > 0 && ts[k] < ts[k - 1]; --k) {
                        std::swap(ts[k], ts[k - 1]);
                        std::swap(ds[k], ds[k - 1]);
                    }
            }
            const tv_long m = static_cast<tv_long>(ts.size());
            Vec S(m), u(m), se(m), lo(m), hi(m);
            tv_long runs = 0;
            const double level = trial % 2 ? 0.95 : 0.9;
            Survive(ts.data(), ds.data(), m, S.data(), u.data(), &runs, level, se.data(), lo.data(), hi.data());
            curves.add(runs);
            for (const Vec* v : {&S, &u, &se, &lo, &hi}) curves.add(v->data(), runs * sizeof(double));
            Hazard(ts.data(), ds.data(), m, S.data(), u.data(), &runs, level, se.data(), lo.data(), hi.data());
            curves.add(runs);
            for (const Vec* v : {&S, &u, &se, &lo, &hi}) curves.add(v->data(), runs * sizeof(double));
        }
    }
    expect_digest("CoxHazard", cox, 0x3bbe5ed9b2b6a405ull);
    expect_digest("CoxTest, GehanTest", tests, 0x687ac57b682ed021ull);
    expect_digest("Survive, Hazard", curves, 0x30199c004dd1398eull);
}

}  // namespace
