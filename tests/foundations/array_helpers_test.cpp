// Array helpers: sums, mean, extremes, fills, copies, TwoDegree.
#include "support/check.hpp"
#include "tavrel.h"

#include <vector>

namespace {

using tvtest::kInf;
using tvtest::kNaN;

// One row of the table below: an input and what the minimum and maximum calls must return for it.
// min_at and max_at are zero-based indices of the first element holding the extreme, so {1, 3, 3}
// has max_at 1, not 2.
struct ExtremeCase {
    const char* what;
    std::vector<double> x;
    double min, max;  // expected values, compared bit for bit
    tv_long min_at, max_at;
};

// Ties go to the earlier element, signed zeros included: 0.0 and -0.0 compare equal, so whichever
// comes first is returned with its own sign. A NaN inside the data is passed over, but a leading
// NaN stays the result at index 0, since no later value compares below or above it.
TEST(ArrayHelpers, ExtremesKeepFirstOfEqualsAndIgnoreNaN) {
    const std::vector<ExtremeCase> cases = {
        {"single", {4.5}, 4.5, 4.5, 0, 0},
        {"repeated maximum", {1, 3, 3}, 1, 3, 0, 1},
        {"repeated minimum", {2, 1, 1}, 1, 2, 1, 0},
        {"+0 then -0", {0.0, -0.0}, 0.0, 0.0, 0, 0},
        {"-0 then +0", {-0.0, 0.0}, -0.0, -0.0, 0, 0},
        {"NaN inside", {1, kNaN, 2}, 1, 2, 0, 2},
        {"NaN first", {kNaN, 1}, kNaN, kNaN, 0, 0},
        {"infinities", {0, -kInf, kInf, 7}, -kInf, kInf, 1, 2},
        {"descending", {5, 4, 3, 2, 1}, 1, 5, 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<double> x = c.x;
        const tv_long n = static_cast<tv_long>(x.size());
        EXPECT_BITS(Minimum(x.data(), n), c.min);
        EXPECT_BITS(Maximum(x.data(), n), c.max);
        EXPECT_BITS(MaximumOf(x.data(), n), c.max);
        // No expected index is negative, so a call that leaves pos unwritten fails the check.
        tv_long pos = -7;
        EXPECT_BITS(MaximumOf(x.data(), n, &pos), c.max);
        EXPECT_EQ(pos, c.max_at);
        EXPECT_EQ(MinimumOf(x.data(), n), c.min_at);
    }
}

TEST(ArrayHelpers, IntegerMaximumAndSum) {
    tv_long x[] = {-5, 9, 9, 2};
    EXPECT_EQ(MaximumOf(x, 4), 9);
    EXPECT_EQ(VectorSum(x, 4), 15);
    tv_long big[] = {2147483647, 1};  // wraps as 32-bit arithmetic does
    EXPECT_EQ(VectorSum(big, 2), -2147483647 - 1);
}

TEST(ArrayHelpers, SumsAddInIndexOrder) {
    // 1 + 1e-16 + 1e-16 rounds back to 1 at each step when summed left to right.
    std::vector<double> x = {1.0, 1e-16, 1e-16, -1.0};
    EXPECT_BITS(VectorSum(x.data(), 4), 0.0);
    // Here the small terms meet first: 2e-16 is more than half the spacing of doubles above 1
    // (about 2.22e-16), so adding 1 rounds up to the next double and subtracting 1 leaves 2^-52.
    std::vector<double> y = {1e-16, 1e-16, 1.0, -1.0};
    EXPECT_BITS(VectorSum(y.data(), 4), 2.220446049250313e-16);
    std::vector<double> z = {0.1, 0.2, 0.3};
    EXPECT_BITS(Mean(z.data(), 3), ((0.1 + 0.2) + 0.3) / 3.0);
}

// The empty results differ by routine: sums give 0, floating-point extremes NaN, the integer
// maximum 0, the reported position 0 and MinimumOf -1.
TEST(ArrayHelpers, NonPositiveCountsReadAndWriteNothing) {
    for (tv_long n : {0, -1, -2147483647 - 1}) {
        SCOPED_TRACE(n);
        // A null array proves nothing is read; guarded arrays prove nothing is written.
        EXPECT_BITS(VectorSum(static_cast<const double*>(nullptr), n), 0.0);
        EXPECT_EQ(VectorSum(static_cast<tv_long*>(nullptr), n), 0);
        EXPECT_TRUE(std::isnan(Minimum(nullptr, n)));
        EXPECT_TRUE(std::isnan(Maximum(nullptr, n)));
        EXPECT_TRUE(std::isnan(MaximumOf(static_cast<const double*>(nullptr), n)));
        // Starts away from 0, so the check below shows that the position is written even when
        // there are no elements.
        tv_long pos = 99;
        EXPECT_TRUE(std::isnan(MaximumOf(static_cast<double*>(nullptr), n, &pos)));
        EXPECT_EQ(pos, 0);
        EXPECT_EQ(MaximumOf(static_cast<tv_long*>(nullptr), n), 0);
        EXPECT_EQ(MinimumOf(nullptr, n), -1);

        tvtest::Guarded<double> d(4, 1.5, -9.0);
        tvtest::Guarded<tv_long> l(4, 3, -9);
        ArrayToArray(d.data(), d.data(), n);
        FillUp(d.data(), n, 2.0);
        FillUp(l.data(), n, 5);
        FillUpCol(d.data(), n, 1, 2.0);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(d[i], 1.5);
            EXPECT_EQ(l[i], 3);
        }
        EXPECT_TRUE(d.intact());
        EXPECT_TRUE(l.intact());
    }
    // 0.0 / 0 is NaN, while 0.0 / -1 is -0.0, so NaN is expected for n = 0 alone.
    EXPECT_TRUE(std::isnan(Mean(nullptr, 0)));
}

TEST(ArrayHelpers, FillsAndCopiesTouchOnlyTheirElements) {
    tvtest::Guarded<double> a(12, 0.0, -1.0);
    FillUpCol(a.data(), 3, 2, 7.0);  // column 2 of a 3-row matrix: a[6..8]
    for (int i = 0; i < 12; ++i) EXPECT_EQ(a[i], (i >= 6 && i <= 8) ? 7.0 : 0.0) << i;
    EXPECT_TRUE(a.intact());

    // Both special values need the bitwise comparison: == takes -0.0 for 0.0, and a NaN is unequal
    // even to itself.
    tvtest::Guarded<double> src(std::vector<double>{1, -0.0, kNaN}, -1.0);
    tvtest::Guarded<double> dst(3, 0.0, -1.0);
    ArrayToArray(src.data(), dst.data(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_BITS(dst[i], src[i]);
    EXPECT_TRUE(dst.intact());

    tvtest::Guarded<double> f(5, 0.0, -1.0);
    // The cells start at 0.0, which == cannot tell from -0.0; only the bits show that the fill
    // took place.
    FillUp(f.data(), 5, -0.0);
    for (int i = 0; i < 5; ++i) EXPECT_BITS(f[i], -0.0);
    EXPECT_TRUE(f.intact());
    tvtest::Guarded<tv_long> g(5, 0, -1);
    FillUp(g.data(), 5, 42);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(g[i], 42);
    EXPECT_TRUE(g.intact());
}

// Exponents of zero or below give 1. Doubling 2^30 once more wraps to -2^31 at k = 31, the next
// doubling gives 0, and it stays 0 for every larger k.
TEST(ArrayHelpers, TwoDegreeDoublesIn32Bits) {
    const struct {
        tv_long k, expected;
    } cases[] = {
        {0, 1}, {-3, 1}, {-2147483647 - 1, 1}, {1, 2}, {10, 1024}, {30, 1 << 30},
        {31, -2147483647 - 1}, {32, 0}, {1000, 0}, {2147483647, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(TwoDegree(c.k), c.expected) << "k = " << c.k;
}

}  // namespace
