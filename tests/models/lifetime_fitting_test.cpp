// Lifetime-distribution fits against R.  The fixture has ten times with
// three censored; R's survreg and uniroot give the maximum-likelihood or
// score-root values the searches should reach within their resolution.
//
// R (the fixture and every reference below):
//   t <- c(0.5, 1.2, 2.3, 3.1, 4.0, 5.6, 6.2, 7.5, 8.8, 10.0)
//   d <- c(1,1,0,1,1,0,1,1,1,0)
//   sum(d)/sum(t); sqrt(sum(t^2)/2/sum(d))
//   survreg(Surv(t,d)~1, dist="lognormal")            # mu = coef, sigma = scale
//   survreg(Surv(t,d)~1, dist="loglogistic")
//   sc <- function(k) sum(d)/k + sum(d*log(t)) - sum(d)*sum(log(t)*t^k)/sum(t^k)
//   k <- uniroot(sc, c(0.1, 10), tol=1e-14)$root; sum(d)/sum(t^k)
//   gg <- function(th,k) sum(d*dgamma(t, shape=k, scale=th, log=TRUE)) +
//         sum((1-d)*pgamma(t, shape=k, scale=th, lower.tail=FALSE, log.p=TRUE))
//   optim(c(3, 1.5), function(p) -gg(p[1], p[2]), control=list(reltol=1e-15))
// all printed with sprintf("%.17g", x).
#include "support/check.hpp"
#include "tavrel.h"

#include <cmath>
#include <vector>

namespace {

using tvtest::abs_tol;
using tvtest::rel;
using tvtest::within;
using Vec = std::vector<double>;

const Vec kT = {0.5, 1.2, 2.3, 3.1, 4.0, 5.6, 6.2, 7.5, 8.8, 10.0};
const Vec kD = {1, 1, 0, 1, 1, 0, 1, 1, 1, 0};
const tv_long kN = 10;

// Class points and R's expected frequencies n w_i f(xs_i) and criteria
// -2 sum ln f(xs_i) + penalty, at R's parameters:
//   xs <- c(1,2,4,6,8); w <- c(1, 1.5, 2, 2, 2)
//   n*w*dexp(xs, lam); n*w*dweibull(xs, shape=k, scale=lam^(-1/k)); ...
const Vec kXs = {1, 2, 4, 6, 8};

Vec T() { return kT; }
Vec D() { return kD; }

TEST(LifetimeClosedForms, ExponentialAndRayleighAgainstR) {
    Vec t = T(), d = D();
    double lambda = 0, sigma = 0;
    ExponentialEstimate(t.data(), d.data(), kN, &lambda);
    EXPECT_TRUE(within(lambda, 0.14227642276422764, rel(1e-15)));
    RayleighEstimate(t.data(), d.data(), kN, &sigma);
    EXPECT_TRUE(within(sigma, 4.8995626626990179, rel(1e-15)));

    Vec freq(5), xs = kXs;
    double crit = 0;
    ExpFitting(t.data(), d.data(), kN, freq.data(), xs.data(), 5, &lambda, &crit);
    const double exp_freq[] = {1.2340793121034115, 1.6056262720549748, 1.6106585104158386, 1.2117798903421333,
                               0.91168332277863162};
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(within(freq[i], exp_freq[i], rel(1e-14))) << i;
    EXPECT_TRUE(within(crit, 27.975444500527054, rel(1e-14)));

    RayleighFitting(t.data(), d.data(), kN, freq.data(), xs.data(), 5, &sigma, &crit);
    const double ray_freq[] = {0.40798079431289602, 1.1498045686505596, 2.3880586374670671, 2.3616921491481069,
                               1.7574536460243741};
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(within(freq[i], ray_freq[i], rel(1e-14))) << i;
    EXPECT_TRUE(within(crit, 27.422100422865231, rel(1e-14)));
}

// All censored: no events, so lambda = 0 / sum t = 0 and sigma = sqrt(s/0).
// n <= 0 gives the empty sums: lambda = 0/0 and touches nothing.
TEST(LifetimeClosedForms, NoEventsAndEmptySamples) {
    Vec t = T(), d(10, 0.0);
    double lambda = -1, sigma = -1;
    ExponentialEstimate(t.data(), d.data(), kN, &lambda);
    EXPECT_BITS(lambda, 0.0);
    RayleighEstimate(t.data(), d.data(), kN, &sigma);
    EXPECT_BITS(sigma, tvtest::kInf);
    for (tv_long n : {0, -5}) {
        ExponentialEstimate(nullptr, nullptr, n, &lambda);
        EXPECT_TRUE(std::isnan(lambda));
        RayleighEstimate(nullptr, nullptr, n, &sigma);
        EXPECT_TRUE(std::isnan(sigma));
    }
}

// The penalty 12/(n-3) (two parameters) and 4/(n-2) (one) is infinite at
// n = 3 and n = 2; a single class point gives no widths, so no frequencies
// and a NaN criterion.
TEST(LifetimeFitting, CriterionAtSmallSamplesAndTooFewClassPoints) {
    Vec t = {1.0, 2.0, 4.0}, d = {1, 1, 1}, xs = kXs;
    tvtest::Guarded<double> freq(5, 0.0, -999.0);
    double a = 0, b = 0, crit = 0;
    WeibullFitting(t.data(), d.data(), 3, freq.data(), xs.data(), 5, &a, &b, &crit);
    EXPECT_BITS(crit, tvtest::kInf);
    ExpFitting(t.data(), d.data(), 2, freq.data(), xs.data(), 5, &a, &crit);
    EXPECT_BITS(crit, tvtest::kInf);
    ExpFitting(t.data(), d.data(), 3, freq.data(), xs.data(), 5, &a, &crit);
    EXPECT_TRUE(std::isfinite(crit));

    tvtest::Guarded<double> one(1, 0.0, -999.0);
    one[0] = 7.0;
    ExpFitting(t.data(), d.data(), 3, one.data(), xs.data(), 1, &a, &crit);
    EXPECT_TRUE(std::isnan(crit));
    EXPECT_BITS(one[0], 7.0);
    EXPECT_TRUE(one.intact());
    EXPECT_TRUE(freq.intact());
}

TEST(LifetimeSearches, WeibullAgainstR) {
    Vec t = T(), d = D(), lt(10);
    for (int i = 0; i < 10; ++i) lt[i] = std::log(t[i]);
    double s = 0;
    for (int i = 0; i < 10; ++i) s += d[i] * lt[i];
    // sc(1) from the R commands above.
    EXPECT_TRUE(within(WeibullAdd(lt.data(), kN, 1.0, 7.0, s), 2.3477222042025225, rel(1e-13)));

    double lambda = 0, k = 0, crit = 0;
    WeibullEstimate(t.data(), d.data(), kN, &lambda, &k);
    EXPECT_TRUE(within(k, 1.3345692370715785, abs_tol(2e-9)));
    EXPECT_TRUE(within(lambda, 0.076486364264553547, rel(1e-8)));

    Vec freq(5), xs = kXs;
    WeibullFitting(t.data(), d.data(), kN, freq.data(), xs.data(), 5, &lambda, &k, &crit);
    const double ref[] = {0.94560012580075492, 1.5920507375531563, 1.9957472622954777, 1.6118897810966839,
                          1.2001952309074011};
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(within(freq[i], ref[i], rel(1e-8))) << i;
    EXPECT_TRUE(within(crit, 30.189954924919991, rel(1e-9)));
}

// A single event: the score 1/k + ln t - ln t = 1/k never changes sign, so
// the halving runs to the upper end, 30.  All censored: the score is 0 at
// once, the search stops at the first midpoint and lambda = 0.
TEST(LifetimeSearches, WeibullBracketEnds) {
    Vec t = {2.0}, d = {1.0};
    double lambda = 0, k = 0;
    WeibullEstimate(t.data(), d.data(), 1, &lambda, &k);
    EXPECT_LE(k, 30.0);
    EXPECT_GE(k, 30.0 - 1e-9);

    Vec t2 = T(), d2(10, 0.0);
    WeibullEstimate(t2.data(), d2.data(), kN, &lambda, &k);
    EXPECT_BITS(k, (1e-6 + 30.0) / 2.0);
    EXPECT_BITS(lambda, 0.0);
}

// The Gompertz score as the routine defines it, c s - ((1 - c^2) S + n) d /
// (S - n), is not the derivative of the Gompertz log-likelihood, so the
// reference is the root of that score, not R's maximum-likelihood fit.
//   t2 <- c(0.1,0.2,0.3,0.5,0.8,1.2,2,3.5,6,12); d2 <- c(1,1,1,0,1,1,1,0,1,1)
//   gs <- function(c) { S <- sum(exp(c*t2)); c*sum(d2*t2) - ((1-c^2)*S + 10)*sum(d2)/(S-10) }
//   gs(-0.3); c <- uniroot(gs, c(-0.99,-0.001), tol=1e-15)$root; c*sum(d2)/(sum(exp(c*t2))-10)
TEST(LifetimeSearches, GompertzAgainstR) {
    Vec t = {0.1, 0.2, 0.3, 0.5, 0.8, 1.2, 2, 3.5, 6, 12}, d = {1, 1, 1, 0, 1, 1, 1, 0, 1, 1};
    double s = 0;
    for (int i = 0; i < 10; ++i) s += d[i] * t[i];
    EXPECT_TRUE(within(GompertzAdd(t.data(), kN, -0.3, 8.0, s), 26.823221115157672, rel(1e-13)));
    double c = 0, lambda = 0;
    GompertzEstimate(t.data(), d.data(), kN, &c, &lambda);
    EXPECT_TRUE(within(c, -0.76419872530353583, abs_tol(2e-9)));
    EXPECT_TRUE(within(lambda, 1.1116980825718965, rel(1e-8)));

    // A NaN time makes every score NaN, which always halves towards lo.
    t[4] = tvtest::kNaN;
    GompertzEstimate(t.data(), d.data(), kN, &c, &lambda);
    EXPECT_GE(c, -1.0);
    EXPECT_LE(c, -1.0 + 1e-9);
}

TEST(LifetimeNewton, LognormalAndLoglogisticAgainstR) {
    Vec t = T(), d = D(), freq(5), xs = kXs;
    double mu = 0, sigma = 0, crit = 0;
    LognormalEstimate(t.data(), d.data(), kN, &mu, &sigma);
    EXPECT_TRUE(within(mu, 1.5589188502180482, rel(1e-9)));
    EXPECT_TRUE(within(sigma, 1.1146913944248185, rel(1e-9)));
    LoglogisticEstimate(t.data(), d.data(), kN, &mu, &sigma);
    EXPECT_TRUE(within(mu, 1.6340722344254486, rel(1e-9)));
    EXPECT_TRUE(within(sigma, 0.62583948235901754, rel(1e-9)));

    LognormalFitting(t.data(), d.data(), kN, freq.data(), xs.data(), 5, &mu, &sigma, &crit);
    const double ln_ref[] = {1.3460024746096604, 1.9852836846332638, 1.7681441780929279, 1.1672382943815018,
                             0.8023150702189813};
    // The fitted density uses 0.398942280401 for 1/sqrt(2 pi) (rel. 1e-13).
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(within(freq[i], ln_ref[i], rel(1e-8))) << i;
    EXPECT_TRUE(within(crit, 30.735513881370466, rel(1e-9)));

    LoglogisticFitting(t.data(), d.data(), kN, freq.data(), xs.data(), 5, &mu, &sigma, &crit);
    const double ll_ref[] = {1.0186344718299183, 1.7834291342822264, 1.9210491334800019, 1.310633360923835,
                             0.88217597369725609};
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(within(freq[i], ll_ref[i], rel(1e-8))) << i;
    EXPECT_TRUE(within(crit, 30.919911534827847, rel(1e-9)));
}

// No events and no data: the Newton stage never settles (or divides by
// zero) and ends at its step limit; the routines return whatever it left.
TEST(LifetimeNewton, DegenerateSamplesReturn) {
    Vec t = T(), d(10, 0.0);
    double mu = 0, sigma = 0;
    LognormalEstimate(t.data(), d.data(), kN, &mu, &sigma);
    LoglogisticEstimate(t.data(), d.data(), kN, &mu, &sigma);
    // No data: every grid value is 0, so the first point (-20, 0.001 or 0.1)
    // stays; the all-zero Newton matrix is singular and the elimination
    // leaves NaN in the step.
    LognormalEstimate(nullptr, nullptr, 0, &mu, &sigma);
    EXPECT_TRUE(std::isnan(mu) && std::isnan(sigma));
    LoglogisticEstimate(nullptr, nullptr, -3, &mu, &sigma);
    EXPECT_TRUE(std::isnan(mu) && std::isnan(sigma));
}

TEST(LifetimeGamma, AgainstR) {
    Vec t = T(), d = D();
    // gg(4, 1.5); the coarse incomplete gamma stops at 1e-6.
    EXPECT_TRUE(within(GammaAdd(t.data(), d.data(), kN, 4.0, 1.5, 7.0), -20.413574340013646, abs_tol(1e-5)));

    // The four-pass grid run in R on gg (max t = 10: scales 1, 2, ..., 9
    // against shapes 1e-4, 1 + 1e-4, ..., then centred passes ten times
    // finer), the grid points accumulated by repeated addition as here:
    //   best <- -1e6; ss <- 1; se <- max(t); st <- max(t)/10; ks <- 1e-4; ke <- 10; kt <- 1
    //   for (pass in 1:4) { sc <- ss
    //     while (sc < se) { sh <- ks
    //       while (sh < ke) { if (sc > 0 && sh > 0) { L <- gg(sc, sh)
    //         if (L > best) { best <- L; rs <- sc; rk <- sh } }; sh <- sh + kt }
    //       sc <- sc + st }
    //     ss <- rs - st; se <- rs + st; st <- st/10; ks <- rk - kt; ke <- rk + kt; kt <- kt/10 }
    // Passes record (7, 1.0001), (6, 1.2001), (5.9, 1.2201), (5.89, 1.2221):
    // the first pass's best cell does not hold the likelihood's maximum
    // (4.5711, 1.4314 by optim), so the centred passes never reach it.
    double scale = 0, shape = 0, crit = 0;
    GammaEstimate(t.data(), d.data(), kN, &scale, &shape);
    EXPECT_BITS(scale, 5.8900000000000006);
    EXPECT_BITS(shape, 1.2220999999999989);

    Vec freq(5), xs = kXs;
    GammaFitting(t.data(), d.data(), kN, freq.data(), xs.data(), 5, &scale, &shape, &crit);
    //   f <- dgamma(xs, shape=rk, scale=rs); 10*w*f; -2*sum(log(f)) + 12/7 + 4
    const double ref[] = {1.0588301327765688, 1.5632992007069515, 1.731295457615788, 1.3490021545524931,
                          1.0239838846118896};
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(within(freq[i], ref[i], rel(1e-9))) << i;
    EXPECT_TRUE(within(crit, 30.958151900713499, rel(1e-10)));  // LogGamma to ~1e-10
}

// max t <= 1 leaves the scale grid [1, max t) empty; n < 1 has no max t.
// Both give NaN parameters and the fitting a NaN criterion.
TEST(LifetimeGamma, NothingRecorded) {
    Vec t = {0.2, 0.5, 0.9, 1.0}, d = {1, 1, 0, 1}, freq(5), xs = kXs;
    double scale = 0, shape = 0, crit = 0;
    GammaEstimate(t.data(), d.data(), 4, &scale, &shape);
    EXPECT_TRUE(std::isnan(scale));
    EXPECT_TRUE(std::isnan(shape));
    GammaEstimate(nullptr, nullptr, 0, &scale, &shape);
    EXPECT_TRUE(std::isnan(scale));
    GammaFitting(t.data(), d.data(), 4, freq.data(), xs.data(), 5, &scale, &shape, &crit);
    EXPECT_TRUE(std::isnan(crit));
}

// Pearson's statistic against R's sum((o-e)^2/e); a zero expected count
// drops its cell whatever was observed:
//   o <- c(5,8,3,0,7); e <- c(4,9.5,2.5,1,6); sum((o-e)^2/e)
//   sum(((c(5,8,3)-c(4,9.5,2.5))^2/c(4,9.5,2.5)))
TEST(LifetimeChiSquare, PearsonAndZeroCells) {
    Vec o = {5, 8, 3, 0, 7}, e = {4, 9.5, 2.5, 1, 6};
    EXPECT_TRUE(within(ChiSquareTest(o.data(), e.data(), static_cast<tv_long>(5)), 1.7535087719298246, rel(1e-15)));
    Vec o2 = {5, 8, 3, 100, 40}, e2 = {4, 9.5, 2.5, 0, 0};
    EXPECT_TRUE(within(ChiSquareTest(o2.data(), e2.data(), static_cast<tv_long>(5)), 0.58684210526315783, rel(1e-15)));
    EXPECT_BITS(ChiSquareTest(o.data(), e.data(), static_cast<tv_long>(0)), 0.0);
    EXPECT_BITS(ChiSquareTest(o.data(), e.data(), static_cast<tv_long>(-4)), 0.0);
}

}  // namespace
