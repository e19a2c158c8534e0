// The library's arctangent and quarter-range sine and cosine against R's
// (glibc's, correctly rounded on these arguments), and their special values.
#include "foundations/trig.hpp"
#include "support/check.hpp"

#include <cmath>

namespace {

using tvtest::kInf;
using tvtest::kNaN;
using tvtest::ulps;
using tvtest::within;

// Rscript -e 'x <- c(-1e300, -3, -2.4375, -1.5, -1.1875, -1, -0.6875, -0.4375, -1e-9, 0, 1e-20,
//   0.3, 0.5, 0.9, 2, 10, 1e8, Inf); cat(sprintf("{%.17g, %.17g},", x, atan(x)), sep="\n")'
// The arguments cover each reduction interval and its end points.
TEST(Trig, ArctanAgreesWithR) {
    const double rows[][2] = {
        {-1.0000000000000001e+300, -1.5707963267948966}, {-3, -1.2490457723982544},
        {-2.4375, -1.1814796049617557}, {-1.5, -0.98279372324732905}, {-1.1875, -0.87090345707565298},
        {-1, -0.78539816339744828}, {-0.6875, -0.60228734613496415}, {-0.4375, -0.41241044159738732},
        {-1.0000000000000001e-09, -1.0000000000000001e-09}, {0, 0}, {9.9999999999999995e-21, 9.9999999999999995e-21},
        {0.29999999999999999, 0.2914567944778671}, {0.5, 0.46364760900080609}, {0.90000000000000002, 0.73281510178650655},
        {2, 1.1071487177940904}, {10, 1.4711276743037347}, {100000000, 1.5707963167948966}, {kInf, 1.5707963267948966},
    };
    for (const auto& r : rows) EXPECT_TRUE(within(tv::internal::arctan(r[0]), r[1], ulps(1))) << r[0];
    EXPECT_BITS(tv::internal::arctan(-0.0), -0.0);
    EXPECT_BITS(tv::internal::arctan(-kInf), -1.5707963267948966);
    EXPECT_TRUE(std::isnan(tv::internal::arctan(kNaN)));
}

// Rscript -e 't <- c(-0.7853981633974483, -0.6, -0.3, -0.29, -1e-5, 1e-10, 0.1, 0.2999, 0.5, 0.78,
//   0.7853981633974483); cat(sprintf("{%.17g, %.17g, %.17g},", t, sin(t), cos(t)), sep="\n")'
TEST(Trig, QuarterRangeSineAndCosineAgreeWithR) {
    const double rows[][3] = {
        {-0.78539816339744828, -0.70710678118654746, 0.70710678118654757},
        {-0.59999999999999998, -0.56464247339503537, 0.82533561490967833},
        {-0.29999999999999999, -0.29552020666133955, 0.95533648912560598},
        {-0.28999999999999998, -0.28595222510483553, 0.95824387551269719},
        {-1.0000000000000001e-05, -9.9999999998333335e-06, 0.99999999995},
        {1e-10, 1e-10, 1},
        {0.10000000000000001, 0.099833416646828155, 0.99500416527802582},
        {0.2999, 0.29542467153498519, 0.95536603636954043},
        {0.5, 0.47942553860420301, 0.87758256189037276},
        {0.78000000000000003, 0.70327941920041015, 0.7109135380122773},
        {0.78539816339744828, 0.70710678118654746, 0.70710678118654757},
    };
    for (const auto& r : rows) {
        EXPECT_TRUE(within(tv::internal::sin_quarter_pi(r[0]), r[1], ulps(1))) << r[0];
        EXPECT_TRUE(within(tv::internal::cos_quarter_pi(r[0]), r[2], ulps(1))) << r[0];
    }
    EXPECT_BITS(tv::internal::sin_quarter_pi(-0.0), -0.0);
    EXPECT_BITS(tv::internal::cos_quarter_pi(-0.0), 1.0);
    EXPECT_TRUE(std::isnan(tv::internal::sin_quarter_pi(kNaN)));
    EXPECT_TRUE(std::isnan(tv::internal::cos_quarter_pi(kNaN)));
}

}  // namespace
