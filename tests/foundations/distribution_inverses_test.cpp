// The four central inverses skip the evaluations whose side is certain: their
// searches against the written bisection, kept here literally, on the same
// distribution functions, for a million targets per inverse.
#include "tavrel.h"

#include "foundations/bisection.hpp"
#include "foundations/distribution_inverses.hpp"
#include "support/check.hpp"
#include "support/lcg.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace {

using tv::internal::bisection_end;
using tv::internal::bisection_outcome;
using tvtest::kInf;
using tvtest::kNaN;

// The written steps: F(lo) and F(mid) each step, the product's sign, the
// tolerance test; `cap` only keeps the copy from looping where the bracket
// has stopped moving (which ends the library's search as "stalled").
struct Literal {
    double root;
    int steps;
    bool ended;
};

template <class F>
Literal literal_bisection(F&& dist, double p, double lo, double hi, double tol) {
    double mid = 0;
    for (int step = 1; step <= 5000; ++step) {
        const double fl = p - dist(lo);
        mid = (lo + hi) / 2;
        const double f = (p - dist(mid)) * fl;
        if (f == 0) return {mid, step, true};
        const double old_lo = lo, old_hi = hi;
        if (f > 0)
            lo = mid;
        else
            hi = mid;
        if (!(std::fabs(lo - hi) > tol)) return {mid, step, true};
        if (lo == old_lo && hi == old_hi) return {mid, step, false};
    }
    return {mid, 5000, false};
}

// F is pure, so remembering its values changes nothing; it lets a cluster of
// nearby targets share the evaluations of their common first steps.
class Memo {
public:
    explicit Memo(std::function<double(double)> f) : f_(std::move(f)) {}
    double operator()(double x) {
        ++calls_;
        const auto key = tvtest::bits(x);
        const auto it = values_.find(key);
        if (it != values_.end()) return it->second;
        const double v = f_(x);
        values_.emplace(key, v);
        return v;
    }
    void clear() { values_.clear(); }
    long long calls() const { return calls_; }
    void reset_calls() { calls_ = 0; }

private:
    std::function<double(double)> f_;
    std::unordered_map<std::uint64_t, double> values_;
    long long calls_ = 0;
};

struct Inverse {
    const char* name;
    double lo, hi, tol;
    std::vector<std::vector<double>> parameters;  // one set per cluster, in turn
    std::function<double(const std::vector<double>&, double)> F;
    std::function<bisection_outcome(Memo&, const std::vector<double>&, double)> search;
    std::function<double(const std::vector<double>&, double)> exported;
};

// Cluster centres: uniform, both tails down to 1e-17, the bracket ends, F at
// a bisection midpoint (an exact hit), targets outside the range of F.
double centre(tvtest::Lcg& rng, const Inverse& inv, const std::vector<double>& par, int kind) {
    switch (kind % 8) {
        case 0: return rng.next();
        case 1: return std::pow(10.0, -17 * rng.next());
        case 2: return 1 - std::pow(10.0, -17 * rng.next());
        case 3: return inv.F(par, inv.lo);
        case 4: return inv.F(par, inv.hi);
        case 5: {
            const int depth = 1 + rng.below(40);
            const double k = std::floor(rng.next() * std::ldexp(1.0, depth));
            return inv.F(par, inv.lo + (inv.hi - inv.lo) * std::ldexp(2 * k + 1, -depth - 1));
        }
        case 6: return rng.in(-0.5, 1.5);
        default: {
            // Next to F at the middle of the bracket (1/2 for the normal,
            // whose computed Phi is flat there), at 1e-5 to 1e-17.
            const double mid = inv.F(par, inv.lo + (inv.hi - inv.lo) / 2);
            return mid + (rng.next() < 0.5 ? -1 : 1) * std::pow(10.0, -5 - 12 * rng.next());
        }
    }
}

void expect_same_search(const Inverse& inv, int clusters, int per_cluster) {
    SCOPED_TRACE(inv.name);
    tvtest::Lcg rng(20270104);
    long long fast_calls = 0, literal_calls = 0, mismatches = 0;
    for (int c = 0; c < clusters; ++c) {
        const auto& par = inv.parameters[c % inv.parameters.size()];
        Memo memo([&](double x) { return inv.F(par, x); });
        const double p0 = centre(rng, inv, par, c);
        for (int i = 0; i < per_cluster; ++i) {
            double p = p0;
            if (i > 0) {
                // Neighbours from one ulp to a relative 2^-10 away, both sides.
                const double rel = std::ldexp(1.0, -10 - rng.below(44));
                p = p0 + (rng.next() < 0.5 ? -1 : 1) * rel * (std::fabs(p0) + 1e-300);
                if (i % 10 == 1) p = std::nextafter(p0, i % 20 == 1 ? kInf : -kInf);
            }
            memo.reset_calls();
            const auto got = inv.search(memo, par, p);
            fast_calls += memo.calls();
            memo.reset_calls();
            const auto want =
                literal_bisection([&](double x) { return memo(x); }, p, inv.lo, inv.hi, inv.tol);
            literal_calls += memo.calls();
            const bool same = tvtest::bits(got.root) == tvtest::bits(want.root) &&
                              (want.ended ? got.steps == want.steps && got.end != bisection_end::stalled
                                          : got.end == bisection_end::stalled);
            if (!same && ++mismatches <= 5) {
                ADD_FAILURE() << "p " << tvtest::show(p) << " parameter " << par[0] << ": got "
                              << tvtest::show(got.root) << " in " << got.steps << " steps, want "
                              << tvtest::show(want.root) << " in " << want.steps;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    std::printf("[ searches ] %-30s %d targets, %.2f evaluations a search (written steps: %.1f)\n", inv.name,
                clusters * per_cluster, static_cast<double>(fast_calls) / (clusters * per_cluster),
                static_cast<double>(literal_calls) / (clusters * per_cluster) / 2);
    // The exported routine is this search on the library's own function.
    for (int k = 0; k < 300; ++k) {
        const auto& par = inv.parameters[k % inv.parameters.size()];
        const double p = centre(rng, inv, par, k);
        const auto want = literal_bisection([&](double x) { return inv.F(par, x); }, p, inv.lo, inv.hi, inv.tol);
        EXPECT_BITS(inv.exported(par, p), want.root);
    }
}

std::vector<Inverse> inverses() {
    // Degrees of freedom: small, fractional, the ends of the certified range
    // (0.5 and 1000) and one beyond it, where the plain search runs.
    const std::vector<std::vector<double>> t_df = {{1}, {2}, {3}, {0.5}, {4.5}, {10}, {30}, {1000}, {2500}};
    const std::vector<std::vector<double>> f_df = {{1, 1},   {2, 7},   {5, 10}, {0.5, 3},   {10, 0.5},
                                                   {30, 60}, {3, 1000}, {1000, 1000}, {200, 200}, {90, 130}};
    return {
        {"InverseNormalDistribution", -9, 9, 1e-6, {{0}},
         [](const std::vector<double>&, double x) { return NormalDistribution(x); },
         [](Memo& F, const std::vector<double>&, double p) {
             return tv::internal::normal_inverse_search([&](double x) { return F(x); }, p);
         },
         [](const std::vector<double>&, double p) { return InverseNormalDistribution(p); }},
        {"InverseTDistribution", 0, 10000, 1e-6, t_df,
         [](const std::vector<double>& d, double x) { return TDistribution(d[0], x); },
         [](Memo& F, const std::vector<double>& d, double p) {
             return tv::internal::t_inverse_search([&](double x) { return F(x); }, d[0], p);
         },
         [](const std::vector<double>& d, double p) { return InverseTDistribution(d[0], p); }},
        {"InverseChiSquareDistribution", 0, 100000, 1e-6, t_df,
         [](const std::vector<double>& d, double x) { return ChiSquareDistribution(d[0], x); },
         [](Memo& F, const std::vector<double>& d, double p) {
             return tv::internal::chi_square_inverse_search([&](double x) { return F(x); }, d[0], p);
         },
         [](const std::vector<double>& d, double p) { return InverseChiSquareDistribution(d[0], p); }},
        {"InverseFDistribution", 0, 10000, 1e-12, f_df,
         [](const std::vector<double>& d, double x) { return FDistribution(d[0], d[1], x); },
         [](Memo& F, const std::vector<double>& d, double p) {
             return tv::internal::f_inverse_search([&](double x) { return F(x); }, d[0], d[1], p);
         },
         [](const std::vector<double>& d, double p) { return InverseFDistribution(d[0], d[1], p); }},
    };
}

TEST(DistributionInverses, TheWrittenStepsForAMillionTargetsEach) {
    for (const auto& inv : inverses()) expect_same_search(inv, 2000, 500);
}

// The guards of the shared search: targets and brackets for which it
// evaluates every midpoint, and a function that strays beyond its margins.
TEST(DistributionInverses, PlainStepsWhereNothingIsCertain) {
    const auto phi = [](double x) { return NormalDistribution(x); };
    const auto any_margin = [](double, double) { return 0x1p-40; };
    tv::internal::bisection_model model;
    model.prediction = 0.3;
    // A function that dips by 1e-6 near 0.5, far beyond the 2^-40 it claims:
    // the dip contradicts a certificate and the search starts again plainly.
    const auto dipping = [](double x) { return std::fabs(x - 0.5) < 1e-3 ? x - 1e-6 : x; };
    struct Case {
        const char* what;
        std::function<double(double)> F;
        double p, lo, hi;
    };
    const std::vector<Case> cases = {
        {"NaN target", phi, kNaN, -9, 9},
        {"infinite target", phi, kInf, -9, 9},
        {"reversed bracket", phi, 0.3, 9, -9},
        {"infinite bracket end", phi, 0.3, -9, kInf},
        {"NaN bracket end", phi, 0.3, kNaN, 9},
        {"function beyond its margins", dipping, 0.4995, 0, 1},
        {"function beyond its margins, guess off", dipping, 0.5, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto got = tv::internal::bisection_search_certified(c.F, c.p, c.lo, c.hi, 1e-6, model, any_margin);
        const auto want = tv::internal::bisection_search(c.F, c.p, c.lo, c.hi, 1e-6);
        EXPECT_BITS(got.root, want.root);
        EXPECT_EQ(got.steps, want.steps);
        EXPECT_EQ(static_cast<int>(got.end), static_cast<int>(want.end));
    }
}

}  // namespace

// The two facts behind the normal quantile's band: the guess is within a
// relative 2^-27 of the quantile and the computed Phi within 2^-30 of the
// true one.  The true values here come from the C runtime's erfc (accurate to
// an ulp or two), the quantile by Newton's method on it.
TEST(DistributionInverses, TheNormalBandHolds) {
    const auto phi_true = [](double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); };
    // A grid over the bracket and, densely, the stretch next to 0 where the
    // computed Phi is exactly 1/2 (z²/2 below 1e-12), which the band leaves out.
    double worst_phi = 0, worst_guess = 0;
    const auto check = [&](double z) {
        if ((0.5 * z) * z >= 1e-12) worst_phi = std::max(worst_phi, std::fabs(NormalDistribution(z) - phi_true(z)));
        else EXPECT_EQ(NormalDistribution(z), 0.5) << z;
    };
    for (int i = 0; i <= 400000; ++i) check(-9 + 18.0 * i / 400000);
    for (int i = 0; i <= 100000; ++i) {
        const double z = std::pow(10.0, -10 + 6 * (i / 100000.0));
        check(z);
        check(-z);
    }
    tvtest::Lcg rng(5);
    for (int i = 0; i < 200000; ++i) {
        const double p = i % 2 ? rng.next() : std::pow(10.0, -15 * rng.next());
        double q = tv::internal::inverse_detail::normal_quantile_guess(p);
        const double guess = q;
        for (int k = 0; k < 4; ++k)
            q -= (phi_true(q) - p) / (0.3989422804014327 * std::exp(-0.5 * q * q));
        if (q != 0) worst_guess = std::max(worst_guess, std::fabs(guess - q) / std::fabs(q));
    }
    std::printf("[ band ] |Phi - true| <= %.3g, guess relative error <= %.3g\n", worst_phi, worst_guess);
    EXPECT_LT(worst_phi, tv::internal::inverse_detail::kPhiError / 16);
    EXPECT_LT(worst_guess, 0x1p-27 / 4);
}
