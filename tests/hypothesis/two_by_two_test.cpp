// Tests and estimates on 2x2 tables: chi-square, McNemar, z tests, Wald,
// differences of proportions, odds ratio and relative risk.
#include "support/check.hpp"
#include "tavrel.h"

#include <cmath>

namespace {

using tvtest::exact;
using tvtest::kInf;
using tvtest::kNaN;
using tvtest::rel;
using tvtest::ulps;
using tvtest::within;

// ---- Wald ----

TEST(Wald, IsTheAbsolutePooledZOfRsPropTest) {
    // R: sqrt(prop.test(x = c(a, b), n = c(a + c, b + d), correct = FALSE)$statistic)
    struct Row {
        double a, b, c, d, z;
    };
    const Row rows[] = {
        {10, 2, 3, 15, 3.6099410255771209},   {7, 12, 3, 5, 0.032324783694046025},
        {45, 55, 60, 40, 2.1239769762143661}, {1, 4, 9, 6, 1.5491933384829668},
        {150, 350, 260, 240, 7.0725292292236164},
    };
    // The difference of the two shares cancels in the second row.
    for (const Row& r : rows) {
        EXPECT_TRUE(within(Wald(r.a, r.b, r.c, r.d), r.z, rel(1e-13))) << r.a << " " << r.b;
        // Swapping the rows (successes and failures) leaves it unchanged.
        EXPECT_TRUE(within(Wald(r.c, r.d, r.a, r.b), r.z, rel(1e-13))) << r.a << " " << r.b;
    }
    // The written order of the arithmetic, to the bit.
    const double a = 10, b = 2, c = 3, d = 15;
    EXPECT_BITS(Wald(a, b, c, d), (a + b + c + d) * std::fabs(a / (a + c) - b / (b + d)) /
                                      std::sqrt((1.0 / (a + c) + 1.0 / (b + d)) * (a + b) * (c + d)));
}

TEST(Wald, ZeroMarginGivesZero) {
    const double tables[][4] = {{0, 0, 0, 0}, {0, 3, 0, 4}, {3, 0, 4, 0}, {0, 0, 3, 4}, {3, 4, 0, 0}};
    for (const auto& t : tables) EXPECT_BITS(Wald(t[0], t[1], t[2], t[3]), 0.0) << t[0] << t[1] << t[2] << t[3];
    // No margin is zero here, so NaN passes through.
    EXPECT_TRUE(std::isnan(Wald(kNaN, 1, 1, 1)));
}

}  // namespace
