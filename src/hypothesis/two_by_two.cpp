// Tests and estimates on a 2x2 table of counts a, b (first row), c, d
// (second row): Pearson's chi-square with optional Yates correction,
// McNemar's test and its paired z form, the pooled two-proportion z test and
// its absolute form Wald (the statistic that orders the tables of the exact
// tests), differences of independent and of paired proportions with Wald
// intervals, the odds ratio and the relative risk with log-scale intervals.
//
// Each routine reads the table in its own orientation (samples in the columns
// for ZTest and Wald, in the rows for ProportionDifference and RelativeRisk,
// measurements in rows and columns for the paired routines).  Counts are used
// unrounded.  Intervals run from estimate - z s to estimate + z s with
// z = InverseNormalDistribution((1 + conf) / 2).  The arithmetic follows the
// written formulas term by term, so all builds round alike.
//
// Our choices where the formulas leave the value open: ZTest with an empty
// column or with no or only successes, and ZTestPair with b + c = 0, return
// what IEEE arithmetic gives (an infinite or NaN statistic) and write
// ChiSquareDistribution's value there.
#include "tavrel.h"

#include <cmath>

double TV_STD Wald(double a, double b, double c, double d) noexcept {
    const double c1 = a + c;
    const double c2 = b + d;
    const double r1 = a + b;
    const double r2 = c + d;
    if (c1 == 0.0 || c2 == 0.0 || r1 == 0.0 || r2 == 0.0) return 0.0;
    const double n = a + b + c + d;
    return n * std::fabs(a / c1 - b / c2) / std::sqrt((1.0 / c1 + 1.0 / c2) * r1 * r2);
}
