// Cohen's kappa, sensitivity, specificity, predictive values and prevalence.
#include "support/check.hpp"
#include "tavrel.h"

#include <cmath>

namespace {

using tvtest::kNaN;
using tvtest::ulps;
using tvtest::within;

double z_at(double conf) { return InverseNormalDistribution((1.0 + conf) / 2.0); }

TEST(Kappa, HandComputedTables) {
    // (20, 5, 10, 15), N = 50: po = 35/50, pe = (25/50)(30/50) + (25/50)(20/50)
    // = 0.5, kappa = 0.4, s = sqrt(0.7 * 0.3 / 50 / 0.5 / 0.5).
    // (45, 15, 25, 15), N = 100: po = 0.6, pe = 0.6 * 0.7 + 0.4 * 0.3 = 0.54,
    // kappa = 0.06 / 0.46 = 3/23, s = sqrt(0.6 * 0.4 / 100) / 0.46.
    struct Row {
        double a, b, c, d, kappa, s;
    };
    const Row rows[] = {
        {20, 5, 10, 15, 0.4, std::sqrt(0.7 * 0.3 / 50.0) / 0.5},
        {45, 15, 25, 15, 3.0 / 23.0, std::sqrt(0.6 * 0.4 / 100.0) / 0.46},
        {10, 0, 0, 10, 1.0, 0.0},  // perfect agreement: po = 1, s = 0
    };
    for (const Row& r : rows) {
        double lo = -1, hi = -1;
        const double k = Kappa(r.a, r.b, r.c, r.d, &lo, &hi, 0.9);
        EXPECT_TRUE(within(k, r.kappa, ulps(8))) << r.a;
        EXPECT_TRUE(within((hi - lo) / 2.0, z_at(0.9) * r.s, ulps(16))) << r.a;
        EXPECT_TRUE(within((hi + lo) / 2.0, k, ulps(8))) << r.a;
    }
    // Chance agreement of 1 (a single category used by both raters) divides
    // 0 by 0: NaN, no guard.
    double lo = -1, hi = -1;
    EXPECT_TRUE(std::isnan(Kappa(5, 0, 0, 0, &lo, &hi, 0.95)));
}

TEST(SensitivityAndSpecificity, WaldIntervalsAndArgumentOrder) {
    double lo = -1, hi = -1;
    // 45 true positives of 50 cases: 0.9 -+ z sqrt(0.9 * 0.1 / 50), unclamped.
    const double se = Sensitivity(45, 5, &lo, &hi, 0.95);
    EXPECT_BITS(se, 45.0 / 50.0);
    EXPECT_BITS(lo, 0.9 - z_at(0.95) * std::sqrt(0.9 * (1.0 - 0.9) / 50.0));
    EXPECT_BITS(hi, 0.9 + z_at(0.95) * std::sqrt(0.9 * (1.0 - 0.9) / 50.0));
    // Specificity(fp, tn): the second argument is the numerator.
    EXPECT_BITS(Specificity(5, 45, &lo, &hi, 0.95), 45.0 / 50.0);
    EXPECT_BITS(Specificity(45, 5, &lo, &hi, 0.95), 5.0 / 50.0);
    // Limits are not clamped: 2 of 2 gives lo = hi = 1, 19 of 20 gives hi > 1.
    EXPECT_BITS(Sensitivity(2, 0, &lo, &hi, 0.95), 1.0);
    EXPECT_BITS(lo, 1.0);
    EXPECT_BITS(hi, 1.0);
    Sensitivity(19, 1, &lo, &hi, 0.95);
    EXPECT_GT(hi, 1.0);
    // No cases at all: 0/0.
    EXPECT_TRUE(std::isnan(Sensitivity(0, 0, &lo, &hi, 0.95)));
}

TEST(PredictiveValues, DeltaMethodAtTheCallersPrevalence) {
    // a = 90, b = 20, c = 10, d = 80: sens = 0.9, spec = 0.8; at prev 0.1,
    // PPV = 0.09 / (0.09 + 0.18) = 1/3 and NPV = 0.72 / (0.01 + 0.72).
    const double a = 90, b = 20, c = 10, d = 80, p = 0.1;
    const double sens = a / (a + c), spec = d / (b + d), q = p * (1.0 - p);
    double lo = -1, hi = -1;
    const double ppv = PPV(a, b, c, d, &lo, &hi, 0.95, p);
    EXPECT_TRUE(within(ppv, 1.0 / 3.0, ulps(4)));
    {
        const double m = sens * p + (1.0 - spec) * (1.0 - p);
        const double g1 = q * (1.0 - spec), g2 = q * sens;
        const double v =
            (g1 * g1 * sens * (1.0 - sens) / (a + c) + g2 * g2 * spec * (1.0 - spec) / (b + d)) / (m * m * (m * m));
        EXPECT_BITS(lo, ppv - z_at(0.95) * std::sqrt(v));
        EXPECT_BITS(hi, ppv + z_at(0.95) * std::sqrt(v));
    }
    const double npv = NPV(a, b, c, d, &lo, &hi, 0.95, p);
    EXPECT_TRUE(within(npv, 0.72 / 0.73, ulps(4)));
    {
        const double m = (1.0 - sens) * p + spec * (1.0 - p);
        const double g1 = q * spec, g2 = q * (1.0 - sens);
        const double v =
            (g1 * g1 * sens * (1.0 - sens) / (a + c) + g2 * g2 * spec * (1.0 - spec) / (b + d)) / (m * m * (m * m));
        EXPECT_BITS(lo, npv - z_at(0.95) * std::sqrt(v));
        EXPECT_BITS(hi, npv + z_at(0.95) * std::sqrt(v));
    }
}

TEST(PredictiveValues, ZeroDenominatorGivesZeroWithAZeroWidthInterval) {
    double lo = -1, hi = -1;
    // PPV at prev 0 with specificity 1 (b = 0): m = 0.
    EXPECT_BITS(PPV(8, 0, 2, 10, &lo, &hi, 0.95, 0.0), 0.0);
    EXPECT_BITS(lo, 0.0);
    EXPECT_BITS(hi, 0.0);
    // NPV at prev 1 with sensitivity 1 (c = 0): m = 0.
    lo = hi = -1;
    EXPECT_BITS(NPV(8, 3, 0, 10, &lo, &hi, 0.95, 1.0), 0.0);
    EXPECT_BITS(lo, 0.0);
    EXPECT_BITS(hi, 0.0);
    // No cases (a + c = 0): sensitivity 0/0, unguarded.
    EXPECT_TRUE(std::isnan(PPV(0, 3, 0, 10, &lo, &hi, 0.95, 0.2)));
}

TEST(Prevalence, LimitsArePinnedAtTheBoundaries) {
    double lo = -1, hi = -1;
    // 30 cases of 120: 0.25 -+ z sqrt(0.25 * 0.75 / 120).
    EXPECT_BITS(Prevalence(20, 40, 10, 50, &lo, &hi, 0.95), 30.0 / 120.0);
    EXPECT_BITS(lo, 0.25 - z_at(0.95) * std::sqrt(0.25 * (1.0 - 0.25) / 120.0));
    EXPECT_BITS(hi, 0.25 + z_at(0.95) * std::sqrt(0.25 * (1.0 - 0.25) / 120.0));
    // No cases: 0 with lo = hi = 0; only cases: 1 with lo = hi = 1.
    EXPECT_BITS(Prevalence(0, 7, 0, 5, &lo, &hi, 0.95), 0.0);
    EXPECT_BITS(lo, 0.0);
    EXPECT_BITS(hi, 0.0);
    EXPECT_BITS(Prevalence(7, 0, 5, 0, &lo, &hi, 0.95), 1.0);
    EXPECT_BITS(lo, 1.0);
    EXPECT_BITS(hi, 1.0);
    // Two cases of 3: the lower limit may fall below 0, unclamped.
    Prevalence(1, 1, 0, 1, &lo, &hi, 0.99);
    EXPECT_LT(lo, 0.0);
}

}  // namespace
