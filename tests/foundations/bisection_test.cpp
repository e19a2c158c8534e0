// The shared bisection search: the written steps, kept here literally, against
// the library's version, which carries F(lo) over between steps and stops on a
// bracket that no longer moves.
#include "foundations/bisection.hpp"
#include "support/check.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace {

using tv::internal::bisection_end;
using tv::internal::bisection_search;
using tvtest::kInf;
using tvtest::kNaN;

struct LiteralOutcome {
    double root;
    int steps;
    bool ended;  // false: the step cap of the literal copy was hit, the state repeating
};

// The steps exactly as written, with F evaluated twice per step.  `cap` only
// keeps this copy from looping where the written steps never end.
LiteralOutcome literal_bisection(const std::function<double(double)>& F, double p, double lo, double hi,
                                 double tol, int cap) {
    double mid = 0;
    for (int step = 1; step <= cap; ++step) {
        const double fl = p - F(lo);
        mid = (lo + hi) / 2;
        const double f = (p - F(mid)) * fl;
        if (f == 0) return {mid, step, true};
        if (f > 0)
            lo = mid;
        else
            hi = mid;
        if (!(std::fabs(lo - hi) > tol)) return {mid, step, true};
    }
    return {mid, cap, false};
}

struct SearchCase {
    const char* what;
    std::function<double(double)> F;
    double p, lo, hi, tol;
    double root;  // expected, compared bit for bit
    int steps;
    bisection_end end;
};

TEST(Bisection, ExactHitsStepCountsAndEnds) {
    const auto rising = [](double x) { return std::tanh(x); };
    const auto falling = [](double x) { return 1.0 / (1.0 + x); };
    const auto step_at_zero = [](double x) { return x < 0 ? 0.0 : 1.0; };
    const auto step_at_9000_5 = [](double x) { return x < 9000.5 ? 0.0 : 1.0; };
    const std::vector<SearchCase> cases = {
        // The target met at the first midpoint.
        {"root at the first midpoint", rising, 0.0, -9, 9, 1e-6, 0.0, 1, bisection_end::exact_hit},
        // p == F(lo) makes fl zero: the first midpoint, whatever F does there.
        {"target equals F(lo)", falling, 1.0, 0, 100000, 1e-6, 50000.0, 1, bisection_end::exact_hit},
        // No sign change: every step moves lo; 18 / 2^25 <= 1e-6 < 18 / 2^24.
        {"runs to the upper end", step_at_zero, 2.0, -9, 9, 1e-6, 9 - 18.0 / (1 << 25), 25,
         bisection_end::tolerance},
        // A falling F above the target everywhere: lo moves as well; 10000 / 2^34 <= 1e-6.
        {"falling F, no sign change", falling, -1.0, 0, 10000, 1e-6, 10000 - 10000.0 / (1ll << 34), 34,
         bisection_end::tolerance},
        // A NaN target: f is NaN, hi moves.
        {"NaN target", rising, kNaN, -9, 9, 1e-6, -9 + 18.0 / (1 << 25), 25, bisection_end::tolerance},
        // 1e-12 on [0, 10000] is finer than the spacing of doubles near the top.
        // The bracket closes on the two doubles around the step at 9000.5; their
        // midpoint rounds to one of them, and that end is the one replaced.
        {"tolerance below the double spacing", step_at_9000_5, 0.5, 0, 10000, 1e-12, 9000.5, 0,
         bisection_end::stalled},
        // An infinite upper end: the first midpoint is infinite, lo moves there and
        // |lo - hi| is NaN, which ends the search.
        {"infinite bracket end", step_at_zero, 2.0, 0, kInf, 1e-6, kInf, 1, bisection_end::tolerance},
        // A NaN bracket end ends on the tolerance test.
        {"NaN bracket end", rising, 0.5, kNaN, 1, 1e-6, kNaN, 1, bisection_end::tolerance},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto got = bisection_search(c.F, c.p, c.lo, c.hi, c.tol);
        EXPECT_BITS(got.root, c.root);
        if (c.steps > 0) {
            EXPECT_EQ(got.steps, c.steps);
        }
        EXPECT_EQ(static_cast<int>(got.end), static_cast<int>(c.end));
        EXPECT_LE(got.steps, tv::internal::kBisectionStepCap);
    }
}

TEST(Bisection, AgreesWithTheWrittenStepsOnRandomSearches) {
    std::mt19937_64 rng(20270101);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // Rising and falling functions, with flat stretches and steps so that exact
    // hits and targets outside the range of F both occur.
    const std::vector<std::function<double(double)>> functions = {
        [](double x) { return std::tanh(x); },
        [](double x) { return std::exp(-x); },
        [](double x) { return std::floor(x * 4) / 4; },
        [](double x) { return x < 0.3 ? 0.0 : (x > 0.7 ? 1.0 : x); },
        [](double x) { return -x * x * x; },
        [](double x) { return x > 5 ? kNaN : x; },
    };
    const double tolerances[] = {1e-6, 1e-12, 0.0, 1e-3, 1e-300};
    int literal_ended = 0, literal_looped = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        const auto& F = functions[trial % functions.size()];
        const double tol = tolerances[(trial / 7) % 5];
        double lo = std::ldexp(unit(rng) - 0.5, static_cast<int>(unit(rng) * 30) - 10);
        double hi = lo + std::ldexp(unit(rng), static_cast<int>(unit(rng) * 30) - 10);
        if (trial % 11 == 0) std::swap(lo, hi);
        // Targets: F at a random point of the bracket, at a grid point, outside.
        double p = F(lo + (hi - lo) * unit(rng));
        if (trial % 5 == 1) p = 0.25;
        if (trial % 5 == 2) p = 3.0;
        SCOPED_TRACE(::testing::Message() << "trial " << trial << " lo " << lo << " hi " << hi << " tol " << tol
                                          << " p " << p);
        const auto got = bisection_search(F, p, lo, hi, tol);
        const auto want = literal_bisection(F, p, lo, hi, tol, 10000);
        EXPECT_BITS(got.root, want.root);
        if (want.ended) {
            ++literal_ended;
            EXPECT_EQ(got.steps, want.steps);
            EXPECT_NE(static_cast<int>(got.end), static_cast<int>(bisection_end::stalled));
        } else {
            // The written steps repeat one state forever: ours stopped on it.
            ++literal_looped;
            EXPECT_EQ(static_cast<int>(got.end), static_cast<int>(bisection_end::stalled));
        }
    }
    // Both kinds of ending were exercised.
    EXPECT_GT(literal_ended, 1000);
    EXPECT_GT(literal_looped, 100);
}

// The search that skips the evaluations whose side is certain, on functions
// that are monotone to the last bit (margin 0), over random brackets,
// tolerances (down to below the spacing of doubles) and targets, with and
// without a guess: the same root, step count and ending as the search above.
TEST(Bisection, CertifiedSearchReplaysTheSameSteps) {
    std::mt19937_64 rng(20270104);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    struct Monotone {
        std::function<double(double)> F;
        bool rising;
    };
    const std::vector<Monotone> functions = {
        {[](double x) { return x; }, true},
        {[](double x) { return std::floor(x * 4) / 4; }, true},
        {[](double x) { return x < 0.3 ? 0.0 : (x > 0.7 ? 1.0 : x); }, true},
        {[](double x) { return -x * 3; }, false},
        {[](double x) { return x * x * (x < 0 ? -1.0 : 1.0); }, true},
    };
    const double tolerances[] = {1e-6, 1e-12, 0.0, 1e-3, 1e-300};
    const auto exact = [](double, double) { return 0.0; };
    int decided_runs = 0;
    for (int trial = 0; trial < 20000; ++trial) {
        const auto& fn = functions[trial % functions.size()];
        const double tol = tolerances[(trial / 7) % 5];
        // Brackets on grids of doubles (where the midpoints are exact) and off them.
        double lo, hi;
        if (trial % 3 == 0) {
            lo = -std::ldexp(1.0 + (trial % 17), static_cast<int>(unit(rng) * 20) - 10);
            hi = -lo;
        } else {
            lo = std::ldexp(unit(rng) - 0.5, static_cast<int>(unit(rng) * 30) - 10);
            hi = lo + std::ldexp(unit(rng), static_cast<int>(unit(rng) * 30) - 10);
        }
        double p = fn.F(lo + (hi - lo) * unit(rng));
        if (trial % 5 == 1) p = 0.25;
        if (trial % 5 == 2) p = 3.0;
        if (trial % 5 == 3) p = fn.F(lo + (hi - lo) * std::ldexp(1.0, -1 - static_cast<int>(unit(rng) * 12)));
        tv::internal::bisection_model model;
        model.rising = fn.rising;
        if (trial % 2 == 0) model.prediction = lo + (hi - lo) * unit(rng);
        long long calls = 0;
        const auto counted = [&](double x) {
            ++calls;
            return fn.F(x);
        };
        SCOPED_TRACE(::testing::Message() << "trial " << trial << " lo " << lo << " hi " << hi << " tol " << tol
                                          << " p " << p);
        const auto got = tv::internal::bisection_search_certified(counted, p, lo, hi, tol, model, exact);
        const auto want = bisection_search(fn.F, p, lo, hi, tol);
        EXPECT_BITS(got.root, want.root);
        EXPECT_EQ(got.steps, want.steps);
        EXPECT_EQ(static_cast<int>(got.end), static_cast<int>(want.end));
        if (calls < want.steps) ++decided_runs;
    }
    // Most searches decided some of their steps without evaluating F.
    EXPECT_GT(decided_runs, 10000);
}

}  // namespace

// The closed form of the integer search over an exact grid, against the search
// itself step by step, on random and on crafted bounds (bounds outside the
// grid, overlapping stretches, empty ones, every level).
TEST(Bisection, IntegerDescentInClosedFormFollowsTheSteps) {
    std::mt19937_64 rng(19);
    long long cases = 0;
    for (int K = 1; K <= 40; ++K) {
        const std::int64_t top = std::int64_t{1} << K;
        std::uniform_int_distribution<std::int64_t> any(-1, top + 1);
        for (int rep = 0; rep < 4000; ++rep) {
            std::int64_t a = any(rng), b0 = any(rng), b1 = any(rng);
            switch (rep % 4) {
                case 0: break;
                case 1: b0 = std::min(a + 1 + static_cast<std::int64_t>(rng() % 3), top + 1); b1 = top + 1; break;
                case 2: b0 = a + 1; break;
                default: b1 = std::max(b0, a) + static_cast<std::int64_t>(rng() % 4); break;
            }
            // The steps as the search takes them.
            std::int64_t l = 0, h = top, n = 0;
            int level = 0;
            bool stopped = false, lo_moved = false;
            for (int k = 1; k <= K; ++k) {
                n = (l + h) >> 1;
                level = k;
                const bool same = n <= a;
                const bool other = n >= b0 && n <= b1;
                if (!same && !other) {
                    stopped = true;
                    break;
                }
                if (same) l = n, lo_moved = true;
                else h = n;
            }
            const auto got = tv::internal::bisection_detail::grid_descent(a, b0, b1, K);
            ASSERT_EQ(got.n, n) << "K " << K << " a " << a << " b0 " << b0 << " b1 " << b1;
            ASSERT_EQ(got.level, level) << "K " << K << " a " << a << " b0 " << b0 << " b1 " << b1;
            ASSERT_EQ(got.stopped, stopped) << "K " << K << " a " << a << " b0 " << b0 << " b1 " << b1;
            ASSERT_EQ(got.lo_moved, lo_moved) << "K " << K << " a " << a << " b0 " << b0 << " b1 " << b1;
            ++cases;
        }
    }
    EXPECT_EQ(cases, 160000);
}
