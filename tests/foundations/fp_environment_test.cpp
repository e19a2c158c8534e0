// The caller's floating-point environment: every exported routine masks the
// exceptions and rounds to nearest inside, and hands back the caller's control
// words and flags exactly.  Each call runs under Delphi's control words, with
// each rounding mode, and must return the bits it returns in the default
// environment, without a trap and without a change to the caller's state.
// (The sweep of every export repeats this for the whole export table.)
#include "support/check.hpp"
#include "support/host_fp.hpp"
#include "tavrel.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using tvtest::call_under;
using tvtest::delphi_environment;
using tvtest::fp_state;
using tvtest::kInf;
using tvtest::kNaN;
using tvtest::rounding;

std::uint64_t bits(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// A call writes its results, untouched by any arithmetic of the test, to
// out[0..3] (the test's own arithmetic would run under the host's rounding).
using Outputs = std::array<double, 4>;

struct Case {
    const char* what;
    std::function<int(Outputs&)> call;
};

// The calls that trapped under Delphi's masks, and routines of every kind of
// arithmetic: the special functions, a search, elimination in double and
// long double, a sort inside a test, an exact enumeration, a regression.
std::vector<Case> cases() {
    static const double x[] = {0.3, -1.2, 2.5, 0.7, 4.1, -0.2, 1.9};
    static const double y[] = {1.5, 0.2, 3.3};
    static const double tiny[] = {4.9406564584124654e-324, 1e-310, 2e-308};
    static const double X[] = {1, 1, 1, 1, 1, 1, 1, 0.3, -1.2, 2.5, 0.7, 4.1, -0.2, 1.9};
    static const tv_long groups[] = {3, 4};
    return {
        {"NormalDistribution(NaN)", [](Outputs& o) { o[0] = NormalDistribution(kNaN); return 0; }},
        {"NormalDistribution(0.3)", [](Outputs& o) { o[0] = NormalDistribution(0.3); return 0; }},
        {"Mean(x, 0)", [](Outputs& o) { o[0] = Mean(x, 0); return 0; }},
        {"MannWhitneyTest with m = 0", [](Outputs& o) { o[0] = MannWhitneyTest(x, 0, y, 3, &o[1]); return 0; }},
        {"LogGamma(0)", [](Outputs& o) { o[0] = LogGamma(0.0); return 0; }},
        {"LogGamma(2.5)", [](Outputs& o) { o[0] = LogGamma(2.5); return 0; }},
        {"Gamma(3, 1e300)", [](Outputs& o) { o[0] = Gamma(3.0, 1e300); return 0; }},
        {"Tanh(800)", [](Outputs& o) { o[0] = Tanh(800.0); return 0; }},
        {"InverseTDistribution(5, 0.9)", [](Outputs& o) { o[0] = InverseTDistribution(5.0, 0.9); return 0; }},
        {"FDistribution(3, 7, 1.5)", [](Outputs& o) { o[0] = FDistribution(3.0, 7.0, 1.5); return 0; }},
        {"BinomialDistribution(100, 100, 0.5)", [](Outputs& o) { o[0] = BinomialDistribution(100, 100, 0.5); return 0; }},
        {"Bessel(0.5, 3)", [](Outputs& o) { o[0] = Bessel(0.5, 3.0); return 0; }},
        {"Variance of subnormals", [](Outputs& o) { o[0] = Variance(tiny, 3); return 0; }},
        {"ShapiroWilkTest", [](Outputs& o) { o[0] = ShapiroWilkTest(x, 7, &o[1]); return 0; }},
        {"KruskalWallis", [](Outputs& o) { o[0] = KruskalWallis(x, groups, 2, 1); return 0; }},
        {"FisherTest", [](Outputs& o) { o[0] = FisherTest(3, 7, 9, 2, &o[1], &o[2]); return 0; }},
        {"Gauss 2 x 2", [](Outputs& o) {
             double a[] = {2, 1, 1, 3};
             o[0] = 1;
             o[1] = 2;
             return static_cast<int>(Gauss(a, &o[0], 2, 1, 1e-12));
         }},
        {"GaussL 2 x 2", [](Outputs& o) {
             long double a[] = {2, 1, 1, 3}, b[] = {1, 2};
             const int status = static_cast<int>(GaussL(a, b, 2, 1, 1e-12L));
             std::memcpy(o.data(), b, 2 * sizeof(double));  // the first 16 bytes of b[0], bit for bit
             return status;
         }},
        {"LinearRegression", [](Outputs& o) {
             double inv[4], lev[7];
             return static_cast<int>(LinearRegression(x, X, &o[0], 2, 7, inv, lev, &o[2]));
         }},
        {"ChiSquareTest with an empty table", [](Outputs& o) { o[0] = ChiSquareTest(0, 0, 0, 0, &o[1], 1); return 0; }},
    };
}

// Runs the case under `host` (or in the test's own state) and returns its
// results as bit patterns, the status last.
std::array<std::uint64_t, 5> results(const Case& c, const fp_state* host, fp_state* after) {
    Outputs o = {-1, -1, -1, -1};
    const int status = host ? call_under(*host, [&] { return c.call(o); }, after) : c.call(o);
    std::array<std::uint64_t, 5> r{};
    for (int i = 0; i < 4; ++i) r[i] = bits(o[i]);
    r[4] = static_cast<std::uint64_t>(status);
    return r;
}

TEST(FpEnvironment, DelphiMasksAndEveryRoundingGiveTheDefaultBits) {
    for (const rounding r : {rounding::nearest, rounding::down, rounding::up, rounding::toward_zero}) {
        const fp_state host = delphi_environment(r);
        const fp_state held = tvtest::as_held(host);
        for (const Case& c : cases()) {
            SCOPED_TRACE(testing::Message() << c.what << ", rounding mode " << static_cast<int>(r));
            const auto expected = results(c, nullptr, nullptr);
            fp_state after{};
            EXPECT_EQ(results(c, &host, &after), expected);
            EXPECT_EQ(after.mxcsr, held.mxcsr);
            EXPECT_EQ(after.x87_control, held.x87_control);
            EXPECT_EQ(after.x87_flags, 0);
        }
    }
}

// Flags the caller had raised before the call are still raised after it, and
// none of the call's own reach the caller.
TEST(FpEnvironment, TheCallersFlagsComeBackExactly) {
    fp_state host = delphi_environment(rounding::nearest);
    host.mxcsr |= 0x20u;  // the inexact flag, as a caller's own arithmetic leaves it
    const fp_state held_host = tvtest::as_held(host);
    const fp_state quiet = {0x1F80u, 0x037Fu, 0};  // the C defaults, no flag raised
    const fp_state held_quiet = tvtest::as_held(quiet);
    for (const Case& c : cases()) {
        fp_state after{};
        results(c, &host, &after);
        EXPECT_EQ(after.mxcsr, held_host.mxcsr) << c.what;
        results(c, &quiet, &after);
        EXPECT_EQ(after.mxcsr, held_quiet.mxcsr) << c.what;
        EXPECT_EQ(after.x87_control, held_quiet.x87_control) << c.what;
        EXPECT_EQ(after.x87_flags, 0) << c.what;
    }
}

}  // namespace
