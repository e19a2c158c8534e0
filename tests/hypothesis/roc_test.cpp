// The empirical ROC curve, its area and the standard error of the area.
#include "support/check.hpp"
#include "tavrel.h"

#include <cmath>
#include <vector>

namespace {

using tvtest::Guarded;
using tvtest::kNaN;
using tvtest::ulps;
using tvtest::within;

struct RocResult {
    tv_long reversed;
    std::vector<double> tpr, fpr, thr;
    double auc, se;
};

RocResult roc(const std::vector<double>& x, const std::vector<double>& y) {
    const std::size_t total = x.size() + y.size();
    Guarded<double> tpr(total, -1.0, -9.0), fpr(total, -1.0, -9.0), thr(total, -1.0, -9.0);
    RocResult r{};
    r.auc = r.se = -1.0;
    r.reversed = ROC(x.data(), static_cast<tv_long>(x.size()), y.data(), static_cast<tv_long>(y.size()), tpr.data(),
                     fpr.data(), thr.data(), &r.auc, &r.se);
    EXPECT_TRUE(tpr.intact() && fpr.intact() && thr.intact());
    r.tpr.assign(tpr.data(), tpr.data() + total);
    r.fpr.assign(fpr.data(), fpr.data() + total);
    r.thr.assign(thr.data(), thr.data() + total);
    return r;
}

double hanley_mcneil(double a, double m, double n) {
    const double q1 = a / (2.0 - a), q2 = 2.0 * a * a / (1.0 + a);
    return std::sqrt((a * (1.0 - a) + (m - 1.0) * (q1 - a * a) + (n - 1.0) * (q2 - a * a)) / m / n);
}

TEST(ROC, SeparatedSamplesInBothDirections) {
    // Every x above every y: area 1, se 0, not reversed.
    RocResult r = roc({3, 5, 4}, {1, 2});
    EXPECT_EQ(r.reversed, 0);
    EXPECT_EQ(r.thr, (std::vector<double>{5, 4, 3, 2, 1}));
    EXPECT_EQ(r.tpr, (std::vector<double>{1.0 / 3, 2.0 / 3, 1, 1, 1}));
    EXPECT_EQ(r.fpr, (std::vector<double>{0, 0, 0, 0.5, 1}));
    EXPECT_BITS(r.auc, 1.0);
    EXPECT_BITS(r.se, 0.0);
    // Every x below every y: the first pass gives 0, the routine recounts
    // with <= at the same thresholds and returns 1 with area 1.
    r = roc({1, 2}, {3, 5, 4});
    EXPECT_EQ(r.reversed, 1);
    EXPECT_EQ(r.thr, (std::vector<double>{5, 4, 3, 2, 1}));
    EXPECT_EQ(r.tpr, (std::vector<double>{1, 1, 1, 1, 0.5}));
    EXPECT_EQ(r.fpr, (std::vector<double>{1, 2.0 / 3, 1.0 / 3, 0, 0}));
    EXPECT_BITS(r.auc, 1.0);
    EXPECT_BITS(r.se, 0.0);
}

TEST(ROC, AreaOfOneHalfIsNotReversedAndTiesStartAboveTheOrigin) {
    // x = (1, 3, 5), y = (2, 4): the trapezoids sum to exactly 0.5.
    RocResult r = roc({1, 3, 5}, {2, 4});
    EXPECT_EQ(r.reversed, 0);
    EXPECT_BITS(r.auc, 0.5);
    EXPECT_BITS(r.se, hanley_mcneil(0.5, 3, 2));
    // x = y = (1, 2): thr = (2, 2, 1, 1), the first point already has both
    // rates at 0.5; both passes give 3/8, so the routine reverses.
    r = roc({1, 2}, {1, 2});
    EXPECT_EQ(r.thr, (std::vector<double>{2, 2, 1, 1}));
    EXPECT_EQ(r.reversed, 1);
    EXPECT_EQ(r.tpr, (std::vector<double>{1, 1, 0.5, 0.5}));
    EXPECT_EQ(r.fpr, (std::vector<double>{1, 1, 0.5, 0.5}));
    EXPECT_BITS(r.auc, 3.0 / 8.0);
    EXPECT_BITS(r.se, hanley_mcneil(3.0 / 8.0, 2, 2));
}

TEST(ROC, MixedSamplesSumTrapezoidsInThresholdOrder) {
    // x = (0.9, 0.4, 0.8, 0.6), y = (0.1, 0.7, 0.3): thresholds
    // 0.9 0.8 0.7 0.6 0.4 0.3 0.1; tpr 1/4 2/4 2/4 3/4 1 1 1, fpr 0 0 1/3 1/3
    // 1/3 2/3 1; area = (1/3)(1/2 + 1/2)/2 + (1/3)(1 + 1)/2 + (1/3)(1 + 1)/2.
    const RocResult r = roc({0.9, 0.4, 0.8, 0.6}, {0.1, 0.7, 0.3});
    EXPECT_EQ(r.reversed, 0);
    double area = 0.0;
    for (std::size_t j = 0; j + 1 < r.thr.size(); ++j)
        area += (r.fpr[j + 1] - r.fpr[j]) * (r.tpr[j + 1] + r.tpr[j]) / 2.0;
    EXPECT_BITS(r.auc, area);
    EXPECT_TRUE(within(r.auc, 1.0 / 6.0 + 1.0 / 3.0 + 1.0 / 3.0, ulps(4)));
    EXPECT_BITS(r.se, hanley_mcneil(r.auc, 4, 3));
}

TEST(ROC, BadSizesWriteNothingAndEmptySamplesGiveNaN) {
    Guarded<double> tpr(4, -1.0, -9.0), fpr(4, -1.0, -9.0), thr(4, -1.0, -9.0);
    const double x[] = {1, 2}, y[] = {3, 4};
    double auc = -1, se = -1;
    EXPECT_EQ(ROC(x, -1, y, 2, tpr.data(), fpr.data(), thr.data(), &auc, &se), 0);
    EXPECT_EQ(ROC(x, 2147483647, y, 2, tpr.data(), fpr.data(), thr.data(), &auc, &se), 0);
    EXPECT_BITS(auc, -1.0);
    EXPECT_BITS(tpr[0], -1.0);
    EXPECT_TRUE(tpr.intact() && fpr.intact() && thr.intact());
    // No negative sample: every false-positive rate is 0/0.
    const RocResult r = roc({1, 2}, {});
    EXPECT_TRUE(std::isnan(r.fpr[0]));
    EXPECT_TRUE(std::isnan(r.se));
}

}  // namespace
