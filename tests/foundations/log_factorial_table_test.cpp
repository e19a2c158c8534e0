// The table of ln-factorials as running sums.
#include "support/check.hpp"
#include "tavrel.h"

#include "foundations/log_factorial_table.hpp"

namespace {

using tv::internal::log_factorial_table;

// Bit equality leaves no rounding tolerance: the table must agree with both public functions at
// every index from 0 through top inclusive.
TEST(LogFactorialTable, EveryEntryHasTheBitsOfAFreshLogFactorial) {
    const log_factorial_table lf(3000);
    // ASSERT ends the test here on a failed table, before any entry is read.
    ASSERT_TRUE(lf.ok());
    EXPECT_EQ(lf.top(), 3000);
    for (tv_long i = 0; i <= 3000; ++i) {
        EXPECT_BITS(lf[i], LogFactorial(i)) << i;
        EXPECT_BITS(lf[i], LogFactorialD(static_cast<double>(i))) << i;
    }
    // of_floor is LogFactorialD at fractional, small and NaN arguments.
    const double xs[] = {0.0, 0.5, 0.999, 1.0, 3.7, 2999.9, 3000.0, -2.5, tvtest::kNaN};
    // 3000.0 sits exactly on top; -2.5 and NaN match no index, so LogFactorialD itself supplies
    // the expected result.
    for (double x : xs) EXPECT_BITS(lf.of_floor(x), LogFactorialD(x)) << x;
}

TEST(LogFactorialTable, NegativeTopGivesAFailedTable) {
    EXPECT_FALSE(log_factorial_table(-1).ok());
    // Zero is the smallest top expected to succeed, with ln 0! = 0 as its entry.
    const log_factorial_table one(0);
    ASSERT_TRUE(one.ok());
    EXPECT_BITS(one[0], 0.0);
}

}  // namespace
