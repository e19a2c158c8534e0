// Fisher's z transform and its inverse, and the intervals for Pearson's and
// Kendall's coefficients, against R and against the defining formulas.
#include "foundations/elementary.hpp"
#include "support/check.hpp"
#include "support/lcg.hpp"
#include "tavrel.h"

#include <cmath>
#include <vector>

namespace {

using tvtest::kInf;
using tvtest::kNaN;
using tvtest::within;

struct TransformCase {
    double x, expected;
    tvtest::Tolerance tol;
};

// Rscript -e 'options(digits=17); print(tanh(c(0.5,-1.25,3,20))); print(atanh(c(0.5,-0.3,0.9)))'
TEST(CorrelationTransforms, TanhAndAtanhAgainstR) {
    const TransformCase tanh_cases[] = {
        {0.0, 0.0, tvtest::exact()},
        {0.5, 0.46211715726000974, tvtest::ulps(4)},
        {-1.25, -0.84828363995751288, tvtest::ulps(4)},
        {3.0, 0.99505475368673046, tvtest::ulps(4)},
        {20.0, 1.0, tvtest::exact()},
        // e^|x| overflows beyond about 709.78: the quotient would be inf/inf,
        // and we return the limit instead.
        {709.0, 1.0, tvtest::exact()},
        {710.0, 1.0, tvtest::exact()},
        {-1e300, -1.0, tvtest::exact()},
        {kInf, 1.0, tvtest::exact()},
        {-kInf, -1.0, tvtest::exact()},
        {kNaN, kNaN, tvtest::exact()},
    };
    for (const auto& c : tanh_cases) EXPECT_TRUE(within(Tanh(c.x), c.expected, c.tol)) << "Tanh(" << c.x << ")";

    const TransformCase atanh_cases[] = {
        {0.0, 0.0, tvtest::exact()},
        {0.5, 0.54930614433405478, tvtest::ulps(2)},  // ln(3)/2
        {-0.3, -0.30951960420311175, tvtest::ulps(4)},
        {0.9, 1.47221948958322035, tvtest::ulps(4)},
        {1.0, kInf, tvtest::exact()},
        {-1.0, -kInf, tvtest::exact()},
        {1.5, kNaN, tvtest::exact()},
        {-2.0, kNaN, tvtest::exact()},
        {kNaN, kNaN, tvtest::exact()},
    };
    for (const auto& c : atanh_cases) EXPECT_TRUE(within(Atanh(c.x), c.expected, c.tol)) << "Atanh(" << c.x << ")";
}

// The four-exponential quotient and the log of the quotient, literally, with
// the library's own exp and log: the transforms must give exactly these bits.
TEST(CorrelationTransforms, TransformsFollowTheirFormulasAndInvertEachOther) {
    tvtest::Lcg g(0x243F6A8885A308D3ull);
    for (int i = 0; i < 2000; ++i) {
        const double r = g.in(-0.999, 0.999);
        const double x = g.in(-40.0, 40.0);
        using tv::internal::exp;
        using tv::internal::log;
        EXPECT_BITS(Tanh(x), (exp(x) - exp(-x)) / (exp(-x) + exp(x)));
        EXPECT_BITS(Atanh(r), log((1 + r) / (1 - r)) / 2);
        EXPECT_TRUE(within(Tanh(Atanh(r)), r, tvtest::abs_tol(4e-16))) << r;
    }
}

TEST(CorrelationTransforms, KendallCICountsOnlyStrictConcordance) {
    struct Case {
        double xi, xj, yi, yj, expected;
    } cases[] = {
        {1, 2, 3, 4, 1.0},       // both increase
        {2, 1, 4, 3, 1.0},       // both decrease
        {1, 2, 4, 3, 0.0},       // discordant
        {1, 1, 3, 4, 0.0},       // tied in x
        {1, 2, 3, 3, 0.0},       // tied in y
        {1, 1, 3, 3, 0.0},       // tied in both
        {kNaN, 2, 3, 4, 0.0},    // a NaN difference is never positive
        {-0.0, 0.0, 1, 2, 0.0},  // -0 and +0 are a tie
    };
    for (const auto& c : cases)
        EXPECT_BITS(KendallCI(c.xi, c.xj, c.yi, c.yj), c.expected) << c.xi << " " << c.xj << " " << c.yi << " " << c.yj;
}

struct KendallCase {
    const char* name;
    std::vector<double> x, y;
    double tau, conf;
    tv_long method;
    double lo, hi;
};

// From the definitions in R (c_i, S1, S2, d, then qnorm or qt):
// Rscript -e 'ik<-function(x,y,tau,conf){n<-length(x);c<-sapply(1:n,function(i)sum(((y[i]-y)*(x[i]-x)>0)[-i]));
//   S1<-sum(c);S2<-sum(c^2);d<-(4*S2-2*S1)-(2*n-3)*((2*S1/n)*S1)/(n-1);
//   if(!is.na(d)&&d>=0){h<-2*qnorm(0.5+conf/2)/n/(n-1)*sqrt(d);m<-1}
//   else{h<-qt((1+conf)/2,n-1)/sqrt(n)*sqrt((4*n+10)/9/n/(n-1));m<-2};c(d,m,tau-h,tau+h)};
//   options(digits=17); print(ik(c(1,2,3,4,5,6,7,8),c(2,1,4,3,6,8,5,7),0.5,0.95));
//   print(ik(c(1,1,2,3,3,4,5,6,7,2),c(3,1,2,2,5,4,6,6,9,1),0.3,0.9))'
// The first has d = -10.43 (the t width), the second d = 24.89 (the normal width).
// The quantiles come from bisections to 1e-6, hence the tolerance.
TEST(IntervalKendall, AgainstR) {
    const KendallCase cases[] = {
        {"no ties, d < 0", {1, 2, 3, 4, 5, 6, 7, 8}, {2, 1, 4, 3, 6, 8, 5, 7}, 0.5, 0.95, 2, 0.25866154792446355,
         0.74133845207553639},
        {"ties, d > 0", {1, 1, 2, 3, 3, 4, 5, 6, 7, 2}, {3, 1, 2, 2, 5, 4, 6, 6, 9, 1}, 0.3, 0.9, 1, 0.11764507486089226,
         0.48235492513910772},
    };
    for (const auto& c : cases) {
        double lo = 0, hi = 0;
        tv_long method = 0;
        IntervalKendall(c.x.data(), c.y.data(), static_cast<tv_long>(c.x.size()), c.tau, c.conf, &lo, &hi, &method);
        EXPECT_EQ(method, c.method) << c.name;
        EXPECT_TRUE(within(lo, c.lo, tvtest::abs_tol(1e-5))) << c.name;
        EXPECT_TRUE(within(hi, c.hi, tvtest::abs_tol(1e-5))) << c.name;
        EXPECT_BITS(c.tau - lo, hi - c.tau);
    }
}

// Strictly concordant data give every c_i = n - 1 and d = 0 exactly; strictly
// discordant data every c_i = 0 and d = 0 too: a zero half-width either way.
TEST(IntervalKendall, ZeroWidthWhenEveryPairAgrees) {
    const std::vector<double> up = {1, 2, 3, 4, 5, 6}, up2 = {-3, 0.5, 2, 7, 8, 100}, down = {9, 8, 7, 6, 5, 4};
    for (const auto* y : {&up2, &down}) {
        double lo = 0, hi = 0;
        tv_long method = 0;
        const double tau = y == &up2 ? 1.0 : -1.0;
        IntervalKendall(up.data(), y->data(), 6, tau, 0.95, &lo, &hi, &method);
        EXPECT_EQ(method, 1);
        EXPECT_BITS(lo, tau);
        EXPECT_BITS(hi, tau);
    }
}

// n = 1 and n = 0 give a NaN d and take the t width; a negative n, which no
// loop reads, gives d = 0 by the formula and a zero width.  The three outputs
// are written on every call and nothing is read beyond the n observations.
TEST(IntervalKendall, DegenerateSizes) {
    const struct {
        tv_long n, method;
    } cases[] = {{1, 2}, {0, 2}, {-4, 1}};
    for (const auto& c : cases) {
        const tv_long n = c.n;
        tvtest::Guarded<double> x(std::vector<double>(n > 0 ? n : 0, 5.0), kNaN);
        tvtest::Guarded<double> y(std::vector<double>(n > 0 ? n : 0, 7.0), kNaN);
        double lo = 123.0, hi = 123.0;
        tv_long method = 0;
        IntervalKendall(x.data(), y.data(), n, 0.2, 0.95, &lo, &hi, &method);
        EXPECT_EQ(method, c.method) << n;
        EXPECT_NE(tvtest::bits(lo), tvtest::bits(123.0)) << n;
        EXPECT_NE(tvtest::bits(hi), tvtest::bits(123.0)) << n;
    }
    // NaN observations are concordant with nothing: with all of y NaN every
    // c_i = 0 and d = 0.
    const std::vector<double> x = {1, 2, 3, 4}, y = {kNaN, kNaN, kNaN, kNaN};
    double lo = 0, hi = 0;
    tv_long method = 0;
    IntervalKendall(x.data(), y.data(), 4, 0.0, 0.95, &lo, &hi, &method);
    EXPECT_EQ(method, 1);
    EXPECT_BITS(lo, 0.0);
    EXPECT_BITS(hi, 0.0);
}

// Rscript -e 'options(digits=17); ic<-function(z,n,conf){q<-qnorm((1+conf)/2)/sqrt(n-3);c(tanh(z-q),tanh(z+q))};
//   print(ic(atanh(0.6),20,0.95)); print(ic(-0.4,50,0.99)); print(ic(0.3,4,0.9))'
TEST(IntervalCorrelation, AgainstRAndAtDegenerateSizes) {
    struct Case {
        double z;
        tv_long n;
        double conf, lo, hi;
        tvtest::Tolerance tol;
    } cases[] = {
        {Atanh(0.6), 20, 0.95, 0.21440693172348971, 0.82379337023494648, tvtest::abs_tol(1e-6)},
        {-0.4, 50, 0.99, -0.650245146480866509, -0.024271912449550986, tvtest::abs_tol(1e-6)},
        {0.3, 4, 0.9, -0.87283310723163621, 0.95991708460003522, tvtest::abs_tol(1e-6)},
        // n = 3: q is infinite, and the bounds are the limits of Tanh.
        {0.3, 3, 0.95, -1.0, 1.0, tvtest::exact()},
        // n < 3: the square root of a negative count.
        {0.3, 2, 0.95, kNaN, kNaN, tvtest::exact()},
        {0.3, -5, 0.95, kNaN, kNaN, tvtest::exact()},
        {kNaN, 30, 0.95, kNaN, kNaN, tvtest::exact()},
    };
    for (const auto& c : cases) {
        double lo = 123.0, hi = 123.0;
        IntervalCorrelation(c.z, c.n, c.conf, &lo, &hi);
        EXPECT_TRUE(within(lo, c.lo, c.tol)) << c.z << " " << c.n;
        EXPECT_TRUE(within(hi, c.hi, c.tol)) << c.z << " " << c.n;
    }
}

}  // namespace
