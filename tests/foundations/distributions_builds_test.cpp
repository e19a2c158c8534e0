// The distribution functions of both families on a fixed grid, each routine's
// results folded into one digest recorded from the native build.  They use
// only + - * / sqrt and the library's own exp, log and pow, so tavrel64 and
// tavrel32 pass this test only if all three builds agree to the last bit.
#include "support/check.hpp"
#include "support/digest.hpp"
#include "support/lcg.hpp"
#include "tavrel.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// The arguments come from the shared LCG (each draw in its own statement).
using Grid = tvtest::Lcg;

// One row of the table below. The fields are filled by position, so a new row gives the name, the
// number of points, the call and the recorded digest in this order.
struct Routine {
    const char* name;
    // Counts the calls of at, not the draws: 2000 points of TDistribution make 4000 calls of g.in.
    int points;
    // Draws one set of arguments and returns the routine's result for it. The position in the
    // sequence lives in the Grid passed in, so the n-th call sees the n-th set only if the calls
    // run in order on one generator.
    std::function<double(Grid&)> at;
    // Holds only for the row as it stands: another range, number of points, order of draws or seed
    // feeds the routine other arguments, and the constant has to be recorded again.
    std::uint64_t expected;
};

TEST(DistributionsAcrossBuilds, GridDigests) {
    const std::vector<Routine> routines = {
        {"NormalDistribution", 2000, [](Grid& g) { return NormalDistribution(g.in(-9, 9)); }, 0x684e4a81de3b1268ull},
        {"NormalIntegral", 2000, [](Grid& g) { return NormalIntegral(g.in(-9, 9)); }, 0x2466e993571122a0ull},
        {"InverseNormalDistribution", 300, [](Grid& g) { return InverseNormalDistribution(g.next()); }, 0x5c1ab6d68c0a8f11ull},
        {"TDistribution", 2000, [](Grid& g) {
             // C++ leaves the order in which function arguments are evaluated to the compiler.
             // With both g.in calls inside the argument list, one build could give the first draw
             // to a0 and another to a1, and the digests would differ though the library agrees.
             // Rows with a single draw can make it in place.
             const auto a0 = g.in(0.5, 60); const auto a1 = g.in(-8, 8);
             return TDistribution(a0, a1);
         }, 0xe7983355ed3982cbull},
        {"InverseTDistribution", 200, [](Grid& g) {
             // The probability starts at 0.5 because the search bracket for this inverse starts at
             // 0, where the t distribution is 1/2; a smaller target has no root in it.
             const auto a0 = g.in(1, 40); const auto a1 = g.in(0.5, 1);
             return InverseTDistribution(a0, a1);
         }, 0x8257120a97f4aabdull},
        {"ChiSquareDistribution", 2000, [](Grid& g) {
             const auto a0 = g.in(0.5, 80); const auto a1 = g.in(0, 120);
             return ChiSquareDistribution(a0, a1);
         }, 0x94e6a4222e81aac5ull},
        {"InverseChiSquareDistribution", 200, [](Grid& g) {
             const auto a0 = g.in(1, 40); const auto a1 = g.next();
             return InverseChiSquareDistribution(a0, a1);
         }, 0xe1070c7c6141d8f4ull},
        {"FDistribution", 2000, [](Grid& g) {
             const auto a0 = g.in(1, 30); const auto a1 = g.in(1, 60); const auto a2 = g.in(0, 10);
             return FDistribution(a0, a1, a2);
         }, 0x7599cf03e28550feull},
        {"InverseFDistribution", 100, [](Grid& g) {
             const auto a0 = g.in(1, 20); const auto a1 = g.in(2, 40); const auto a2 = g.next();
             return InverseFDistribution(a0, a1, a2);
         }, 0x510d0a5ee7f1736full},
        {"ChiSquareDistributionNC", 100, [](Grid& g) {
             const auto a0 = g.in(1, 20); const auto a1 = g.in(0, 10); const auto a2 = g.in(0, 60);
             return ChiSquareDistributionNC(a0, a1, a2);
         }, 0x5b4b43e4d888ffa2ull},
        {"GammaDistribution", 2000, [](Grid& g) {
             const auto a0 = g.in(0, 40); const auto a1 = g.in(0.2, 20); const auto a2 = g.in(0.5, 3); const auto a3 = g.in(-1, 1);
             return GammaDistribution(a0, a1, a2, a3);
         }, 0x437cb75448a2ab49ull},
        {"LogNormalDistribution", 2000, [](Grid& g) {
             const auto a0 = g.in(0, 20); const auto a1 = g.in(-1, 2); const auto a2 = g.in(0.1, 2);
             return LogNormalDistribution(a0, a1, a2);
         }, 0xf17ec74fb875042eull},
        {"SuJohnsonDistribution", 2000, [](Grid& g) {
             const auto a0 = g.in(-5, 5); const auto a1 = g.in(-1, 1); const auto a2 = g.in(0.5, 3); const auto a3 = g.in(-1, 1); const auto a4 = g.in(0.5, 2);
             return SuJohnsonDistribution(a0, a1, a2, a3, a4);
         }, 0x0c3f492b1ced8ac9ull},
        {"LambdaDistribution", 2000, [](Grid& g) { return LambdaDistribution(g.in(0.2, 3)); }, 0x42e2ed8adc0d6500ull},
        {"KuiperDistribution", 2000, [](Grid& g) { return KuiperDistribution(g.in(0.1, 3)); }, 0xd480b57586883c9full},
        {"A1", 2000, [](Grid& g) { return A1(g.in(0, 3)); }, 0xe1e32ca7e89a1014ull},
        {"SMMDistribution", 20, [](Grid& g) {
             const auto a0 = g.in(2, 10); const auto a1 = g.in(5, 60); const auto a2 = g.in(0.5, 5);
             return SMMDistribution(a0, a1, a2);
         }, 0xb4858dde04085ec9ull},
        {"RangeDistribution", 200, [](Grid& g) {
             const auto a0 = g.in(0, 7); const auto a1 = g.count(2, 20);
             return RangeDistribution(a0, a1);
         }, 0x8cd110f958c77ba1ull},
        {"RangeStudentDistribution", 6, [](Grid& g) {
             const auto a0 = g.in(1, 6); const auto a1 = g.count(2, 10); const auto a2 = g.count(2, 60);
             return RangeStudentDistribution(a0, a1, a2);
         }, 0xd1f92f597b71239dull},
        {"CochranGDistribution", 20, [](Grid& g) {
             const auto a0 = g.in(1, 10); const auto a1 = g.in(5, 40); const auto a2 = g.next(); const auto a3 = g.count(2, 10);
             return CochranGDistribution(a0, a1, a2, a3);
         }, 0xeb465dfde3e8758dull},
        {"BinomialDistribution", 1000, [](Grid& g) {
             // The two counts are drawn independently, so the first can exceed the second, as in
             // 30 and 10. What the routine returns for such pairs is part of the digest too.
             const auto a0 = g.count(0, 40); const auto a1 = g.count(1, 40); const auto a2 = g.next();
             return BinomialDistribution(a0, a1, a2);
         }, 0x2c949d7821f4140full},
        {"BinomialDensity", 1000, [](Grid& g) {
             const auto a0 = g.count(0, 40); const auto a1 = g.count(1, 40); const auto a2 = g.next();
             return BinomialDensity(a0, a1, a2);
         }, 0x3a1257ce55da6c9cull},
        {"McNemarDistribution", 1000, [](Grid& g) {
             const auto a0 = g.count(0, 50); const auto a1 = g.count(0, 50);
             return McNemarDistribution(a0, a1);
         }, 0xb3552d1ea81be2aeull},
        {"InverseSerialDistribution", 500, [](Grid& g) {
             const auto a0 = g.count(1, 30); const auto a1 = g.count(1, 30); const auto a2 = g.count(2, 60);
             return InverseSerialDistribution(a0, a1, a2);
         }, 0x4a4a92b524d168dfull},
    };
    for (const Routine& r : routines) {
        // Each routine starts again from the same seed, so rows can be added, removed or reordered
        // without changing the digests of the others.
        Grid g(0x243F6A8885A308D3ull);
        tvtest::Digest digest;
        for (int i = 0; i < r.points; ++i) digest.add(r.at(g));
        // A mismatch does not stop the loop, so one run reports every routine that differs. The
        // message prints the digest in hex, as the table writes it, but without leading zeros:
        // 0x0c3f492b1ced8ac9 would appear as 0xc3f492b1ced8ac9.
        EXPECT_EQ(digest.value(), r.expected)
            << r.name << ": digest 0x" << std::hex << digest.value();
    }
}

}  // namespace
