// Poisson, logistic and probit regression by Newton iteration, and the links
// Logit and Probit.
//
// The Newton loop exactly as written (one observation at a time, the whole of
// H formed term by term) is kept here, and the routines, which take the
// observations in blocks and form half of H, must agree with it bit for bit:
// status, pass count, beta and var, converged or not.
#include "support/check.hpp"
#include "tavrel.h"

#include "foundations/elementary.hpp"

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using tvtest::Guarded;
using tvtest::kInf;
using tvtest::kNaN;
using tvtest::rel;
using tvtest::ulps;
using tvtest::within;

using Vec = std::vector<double>;
using Routine = tv_long(TV_STD*)(const double*, const double*, double*, tv_long, tv_long, tv_long*, double*);

constexpr double kSentinel = -777.25;

enum class Model { kPoisson, kLogistic, kProbit };

Routine routine_of(Model m) {
    switch (m) {
        case Model::kPoisson: return PoissonRegression;
        case Model::kLogistic: return LogisticRegression;
        default: return ProbitRegression;
    }
}

const char* name_of(Model m) {
    switch (m) {
        case Model::kPoisson: return "Poisson";
        case Model::kLogistic: return "logistic";
        default: return "probit";
    }
}

struct Fit {
    tv_long status = 0;
    tv_long iter = 0;
    Vec beta, var;
};

Fit fit(Model m, const Vec& y, const Vec& X, tv_long p, tv_long limit) {
    Fit f;
    f.iter = limit;
    f.beta.assign(p, kSentinel);
    f.var.assign(p, kSentinel);
    f.status = routine_of(m)(y.data(), X.data(), f.beta.data(), p, static_cast<tv_long>(y.size()), &f.iter,
                             f.var.data());
    return f;
}

// The loop as written: per observation j, eta from 0.0 over l; mean and weights;
// g_l += x_l s and H(m, l) -= x_m x_l w for every pair, both triangles.
Fit literal_fit(Model model, const Vec& y, const Vec& X, tv_long p, tv_long limit) {
    const tv_long n = static_cast<tv_long>(y.size());
    Fit f;
    f.iter = limit;
    f.beta.assign(p, 0.0);
    f.var.assign(p, kSentinel);
    f.status = StatusNotConverged;
    Vec g(p), H(static_cast<std::size_t>(p) * p), Hinv(static_cast<std::size_t>(p) * p), x(p);
    for (tv_long i = 1; i <= f.iter; ++i) {
        for (auto& v : g) v = 0.0;
        for (auto& v : H) v = 0.0;
        for (tv_long j = 0; j < n; ++j) {
            for (tv_long l = 0; l < p; ++l) x[l] = X[j + static_cast<std::size_t>(l) * n];
            double eta = 0.0;
            for (tv_long l = 0; l < p; ++l) eta = eta + x[l] * f.beta[l];
            double s = 0, w = 0, mu = 0;
            if (model == Model::kPoisson) {
                mu = tv::internal::exp(eta);
                s = y[j] - mu;
                w = mu;
            } else if (model == Model::kLogistic) {
                mu = 1.0 / (1.0 + tv::internal::exp(-eta));
                s = y[j] - mu;
            } else {
                const double P = NormalDistribution(eta);
                const double phi = 0.3989422804014327 / tv::internal::exp(eta * eta / 2);
                const double c = (y[j] - P) * phi / P / (1 - P);
                s = c;
                w = c * (c + eta);
            }
            for (tv_long l = 0; l < p; ++l) g[l] = g[l] + x[l] * s;
            for (tv_long l = 0; l < p; ++l)
                for (tv_long m = 0; m < p; ++m) {
                    double& h = H[m + static_cast<std::size_t>(l) * p];
                    if (model == Model::kLogistic)
                        h = h - (1 - mu) * (x[m] * x[l] * mu);
                    else
                        h = h - x[m] * x[l] * w;
                }
        }
        const tv_long status = InverseMatrix(H.data(), Hinv.data(), p);
        if (status != StatusOk) {
            f.status = status;
            break;
        }
        MatrixMultiplyMatrix(Hinv.data(), g.data(), f.var.data(), p, p, 1);
        if (i > 1 && EuclidNormaVector(f.var.data(), p) / EuclidNormaVector(f.beta.data(), p) <= 1e-6) {
            f.iter = i;
            for (tv_long l = 0; l < p; ++l) f.var[l] = -Hinv[l + static_cast<std::size_t>(l) * p];
            f.status = StatusOk;
            break;
        }
        for (tv_long l = 0; l < p; ++l) f.beta[l] = f.beta[l] - f.var[l];
    }
    return f;
}

void expect_same_fit(const Fit& actual, const Fit& expected, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(actual.status, expected.status);
    EXPECT_EQ(actual.iter, expected.iter);
    for (std::size_t l = 0; l < expected.beta.size(); ++l) {
        EXPECT_BITS(actual.beta[l], expected.beta[l]) << "beta " << l;
        EXPECT_BITS(actual.var[l], expected.var[l]) << "var " << l;
    }
}

// ||a - b|| / ||b||.
double relative_distance(const Vec& a, const Vec& b) {
    double d = 0, s = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        d += (a[i] - b[i]) * (a[i] - b[i]);
        s += b[i] * b[i];
    }
    return std::sqrt(d / s);
}

// Column-major design from columns.
Vec columns(const std::vector<Vec>& cols) {
    Vec X;
    for (const auto& c : cols) X.insert(X.end(), c.begin(), c.end());
    return X;
}

Vec ones(std::size_t n) { return Vec(n, 1.0); }

// ---- Reference values from R ----

// Dobson's Poisson example (R's ?glm): 3 outcomes by 3 treatments, p = 5.
const Vec kDobsonCounts = {18, 17, 15, 20, 10, 20, 25, 13, 12};
Vec dobson_design() {
    return columns({ones(9), {0, 1, 0, 0, 1, 0, 0, 1, 0}, {0, 0, 1, 0, 0, 1, 0, 0, 1}, {0, 0, 0, 1, 1, 1, 0, 0, 0},
                    {0, 0, 0, 0, 0, 0, 1, 1, 1}});
}

// mtcars: am on wt and hp.
const Vec kMtcarsWt = {2.62, 2.875, 2.32,  3.215, 3.44,  3.46,  3.57, 3.19,  3.15,  3.44, 3.44,
                       4.07, 3.73,  3.78,  5.25,  5.424, 5.345, 2.2,  1.615, 1.835, 2.465, 3.52,
                       3.435, 3.84, 3.845, 1.935, 2.14,  1.513, 3.17, 2.77,  3.57,  2.78};
const Vec kMtcarsHp = {110, 110, 93,  110, 175, 105, 245, 62,  95,  123, 123, 180, 180, 180, 205, 215,
                       230, 66,  52,  65,  97,  150, 150, 245, 175, 66,  91,  113, 264, 175, 335, 109};
const Vec kMtcarsAm = {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                       0, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1};

// mtcars: vs on mpg and wt.
const Vec kMtcarsVs = {0, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1};
const Vec kMtcarsMpg = {21,   21,   22.8, 21.4, 18.7, 18.1, 14.3, 24.4, 22.8, 19.2, 17.8, 16.4, 17.3, 15.2, 10.4, 10.4,
                        14.7, 32.4, 30.4, 33.9, 21.5, 15.5, 15.2, 13.3, 19.2, 27.3, 26,   30.4, 15.8, 19.7, 15,   21.4};

// A small design of our own: counts and 0/1 responses on x and a 0/1 z.
const Vec kSmallX = {0.5, 1.1, 1.9, 2.4, 3.0, 3.7, 4.2, 5.1, 5.5, 6.3};
const Vec kSmallZ = {1, 0, 1, 1, 0, 0, 1, 0, 1, 0};
const Vec kSmallCounts = {1, 0, 2, 3, 2, 5, 6, 9, 14, 18};
const Vec kSmallBinary = {0, 0, 1, 0, 0, 1, 0, 1, 1, 1};

struct RCase {
    const char* name;
    Model model;
    Vec y, X;
    tv_long p;
    Vec beta, var;
};

// Coefficients: coef(glm(..., control = glm.control(epsilon = 1e-15, maxit = 200))).
// var: diag(vcov(fit)) for Poisson and logit (canonical links: observed =
// expected information); for probit the observed information, which the
// Newton loop uses and vcov does not:
//   X <- model.matrix(f); eta <- drop(X %*% coef(f)); P <- pnorm(eta); phi <- dnorm(eta)
//   c <- (y - P)*phi/P/(1 - P); diag(solve(t(X) %*% (c*(c + eta)*X)))
// Commands (printed with sprintf("%.17g")):
//   counts <- c(18,17,15,20,10,20,25,13,12); outcome <- gl(3,1,9); treatment <- gl(3,3)
//   glm(counts ~ outcome + treatment, family = poisson(), control = ctl)
//   glm(am ~ wt + hp, family = binomial(logit), data = mtcars, control = ctl)
//   glm(vs ~ mpg + wt, family = binomial(probit), data = mtcars, control = ctl)
//   x <- c(0.5,1.1,1.9,2.4,3.0,3.7,4.2,5.1,5.5,6.3); z <- c(1,0,1,1,0,0,1,0,1,0)
//   y <- c(1,0,2,3,2,5,6,9,14,18); b <- c(0,0,1,0,0,1,0,1,1,1)
//   glm(y ~ x + z, family = poisson(), control = ctl)
//   glm(b ~ x + z, family = binomial(logit), control = ctl)
//   glm(b ~ x + z, family = binomial(probit), control = ctl)
std::vector<RCase> r_cases() {
    return {
        {"Dobson Poisson", Model::kPoisson, kDobsonCounts, dobson_design(), 5,
         {3.0445224377234239, -0.4542552722775966, -0.2929871246814742, -2.4070310151817901e-16,
          -3.9968028886505636e-16},
         {0.029206349206349218, 0.040873015873015832, 0.037149611617696691, 0.03999999999999998,
          0.040000000000000008}},
        {"mtcars logit", Model::kLogistic, kMtcarsAm, columns({ones(32), kMtcarsWt, kMtcarsHp}), 3,
         {18.866298717204096, -8.0834751824446283, 0.036255596082216547},
         {55.406556595646904, 9.4167669494812518, 0.00031450020570909575}},
        {"mtcars probit", Model::kProbit, kMtcarsVs, columns({ones(32), kMtcarsMpg, kMtcarsWt}), 3,
         {-7.3466309201937845, 0.30278353616371945, 0.35594254067856673},
         {23.717681091999697, 0.020670701564457345, 0.49525343438532565}},
        {"small Poisson", Model::kPoisson, kSmallCounts, columns({ones(10), kSmallX, kSmallZ}), 3,
         {-0.81432451661326899, 0.58682759358664238, 0.25564664702170203},
         {0.29539852638628938, 0.0094262662739261083, 0.074153115047621482}},
        {"small logit", Model::kLogistic, kSmallBinary, columns({ones(10), kSmallX, kSmallZ}), 3,
         {-2.9033759589990051, 0.91179334543070556, -0.33222152405251093},
         {5.2217740844727372, 0.32118914260517695, 2.6475738640861914}},
        {"small probit", Model::kProbit, kSmallBinary, columns({ones(10), kSmallX, kSmallZ}), 3,
         {-1.7732360419645332, 0.55893949981259627, -0.15508479640118633},
         {1.7869228063700011, 0.10398660031065408, 0.92022592952342419}},
    };
}

// The stopping rule leaves the coefficients within about one step, 1e-6 of
// ||beta||, of the maximum-likelihood estimate; the variances, taken at that
// beta, move by the same relative amount times the design's sensitivity.
TEST(GeneralizedLinearModels, MatchesRGlm) {
    for (const auto& c : r_cases()) {
        SCOPED_TRACE(c.name);
        const Fit f = fit(c.model, c.y, c.X, c.p, 50);
        ASSERT_EQ(f.status, StatusOk);
        EXPECT_GE(f.iter, 2);
        EXPECT_LE(relative_distance(f.beta, c.beta), 1e-6);
        for (tv_long l = 0; l < c.p; ++l) EXPECT_TRUE(within(f.var[l], c.var[l], rel(1e-5))) << "var " << l;
        std::printf("[ accuracy ] %-15s %2ld passes, |beta - R|/|R| = %.2e\n", c.name, static_cast<long>(f.iter),
                    relative_distance(f.beta, c.beta));
        // The fit as written gives the same bits.
        expect_same_fit(f, literal_fit(c.model, c.y, c.X, c.p, 50), c.name);
    }
}

// Random designs, three models, limits that stop the loop before, at and after
// convergence: every outcome must be the literal loop's to the last bit.
// n runs past several blocks of observations and off their boundaries.
TEST(GeneralizedLinearModels, SameBitsAsTheLoopAsWritten) {
    std::mt19937_64 rng(20270101);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const tv_long sizes[][2] = {{1, 7}, {2, 63}, {3, 64}, {4, 65}, {5, 200}, {7, 333}, {10, 130}};
    for (const auto& sz : sizes) {
        const tv_long p = sz[0], n = sz[1];
        Vec X(static_cast<std::size_t>(n) * p), y(n), b(n);
        for (tv_long j = 0; j < n; ++j) X[j] = 1.0;
        for (std::size_t k = n; k < X.size(); ++k) X[k] = u(rng);
        for (tv_long j = 0; j < n; ++j) {
            double eta = 0.3;
            for (tv_long l = 1; l < p; ++l) eta += 0.8 * X[j + static_cast<std::size_t>(l) * n];
            y[j] = std::floor(3 * unit(rng) * std::exp(eta));
            b[j] = unit(rng) < 1 / (1 + std::exp(-eta)) ? 1.0 : 0.0;
        }
        for (Model m : {Model::kPoisson, Model::kLogistic, Model::kProbit}) {
            const Vec& resp = m == Model::kPoisson ? y : b;
            const Fit full = literal_fit(m, resp, X, p, 100);
            for (tv_long limit : std::vector<tv_long>{-1, 0, 1, 2, 3, full.iter - 1, full.iter, 100}) {
                const std::string what =
                    std::string(name_of(m)) + " p=" + std::to_string(p) + " n=" + std::to_string(n) +
                    " limit=" + std::to_string(limit);
                expect_same_fit(fit(m, resp, X, p, limit), literal_fit(m, resp, X, p, limit), what);
            }
        }
    }
}

// The passes and the results the loop leaves at each way out.
TEST(GeneralizedLinearModels, IterationLimits) {
    const Vec X = columns({ones(10), kSmallX, kSmallZ});
    const Fit converged = fit(Model::kPoisson, kSmallCounts, X, 3, 50);
    ASSERT_EQ(converged.status, StatusOk);
    const tv_long k = converged.iter;
    ASSERT_GE(k, 3);

    // The limit equal to the pass of convergence is enough; one fewer is not,
    // and then beta has moved one step past the beta the converged fit reports
    // (var is that last step, already applied), and the count is left alone.
    const Fit exact = fit(Model::kPoisson, kSmallCounts, X, 3, k);
    EXPECT_EQ(exact.status, StatusOk);
    EXPECT_EQ(exact.iter, k);
    const Fit short_by_one = fit(Model::kPoisson, kSmallCounts, X, 3, k - 1);
    EXPECT_EQ(short_by_one.status, StatusNotConverged);
    EXPECT_EQ(short_by_one.iter, k - 1);
    const Fit two_short = fit(Model::kPoisson, kSmallCounts, X, 3, k - 2);
    for (int l = 0; l < 3; ++l) {
        EXPECT_BITS(short_by_one.beta[l], converged.beta[l]) << l;
        EXPECT_BITS(short_by_one.beta[l], two_short.beta[l] - short_by_one.var[l]) << l;
    }

    // A limit of 1 never converges: the first pass has no test.
    const Fit one = fit(Model::kPoisson, kSmallCounts, X, 3, 1);
    EXPECT_EQ(one.status, StatusNotConverged);
    EXPECT_EQ(one.iter, 1);
    for (int l = 0; l < 3; ++l) EXPECT_BITS(one.beta[l], 0.0 - one.var[l]);

    // No pass at all: beta = 0, var untouched.
    for (tv_long limit : {0, -5}) {
        const Fit none = fit(Model::kPoisson, kSmallCounts, X, 3, limit);
        EXPECT_EQ(none.status, StatusNotConverged);
        EXPECT_EQ(none.iter, limit);
        for (int l = 0; l < 3; ++l) {
            EXPECT_BITS(none.beta[l], 0.0);
            EXPECT_BITS(none.var[l], kSentinel);
        }
    }
}

// A score that is exactly 0 at beta = 0 (an intercept alone, as many 0s as 1s):
// every step is 0, the ratio 0/0 never passes, and the fit runs to the limit.
TEST(GeneralizedLinearModels, ZeroScoreNeverConverges) {
    for (Model m : {Model::kLogistic, Model::kProbit}) {
        SCOPED_TRACE(name_of(m));
        const Fit f = fit(m, {0, 1, 1, 0, 1, 0}, ones(6), 1, 25);
        EXPECT_EQ(f.status, StatusNotConverged);
        EXPECT_EQ(f.iter, 25);
        EXPECT_EQ(f.beta[0], 0.0);
        EXPECT_EQ(f.var[0], 0.0);
    }
}

// Singular designs.  A repeated regressor makes the last pivot of H exactly 0
// in the first pass: StatusDegenerate with beta = 0 and var untouched.  A
// regressor of zeros placed first leaves the last pivot NaN, which the test
// lets through: the values turn NaN and the loop runs to its limit.
TEST(GeneralizedLinearModels, SingularDesigns) {
    const Vec repeated = columns({ones(10), kSmallX, kSmallX});
    const Vec zero_first = columns({Vec(10, 0.0), ones(10), kSmallX});
    for (Model m : {Model::kPoisson, Model::kLogistic, Model::kProbit}) {
        SCOPED_TRACE(name_of(m));
        const Vec& y = m == Model::kPoisson ? kSmallCounts : kSmallBinary;
        const Fit f = fit(m, y, repeated, 3, 30);
        EXPECT_EQ(f.status, StatusDegenerate);
        EXPECT_EQ(f.iter, 30);
        for (int l = 0; l < 3; ++l) {
            EXPECT_BITS(f.beta[l], 0.0);
            EXPECT_BITS(f.var[l], kSentinel);
        }
        const Fit z = fit(m, y, zero_first, 3, 30);
        EXPECT_EQ(z.status, StatusNotConverged);
        EXPECT_EQ(z.iter, 30);
        EXPECT_TRUE(std::isnan(z.beta[1]));
        expect_same_fit(z, literal_fit(m, y, zero_first, 3, 30), "zero column");
    }
}

// Perfect separation: the likelihood has no maximum, beta grows pass after
// pass and the weights vanish.  The logistic fit ends when H's last pivot
// falls below 1e-6; the probit one reaches P = 0 or 1 exactly, turns NaN and
// runs to the limit.  Neither claims success, and both end.
TEST(GeneralizedLinearModels, SeparationEndsWithoutSuccess) {
    const Vec x = {-3, -2, -1.5, -1, -0.5, 0.5, 1, 1.5, 2, 3};
    const Vec y = {0, 0, 0, 0, 0, 1, 1, 1, 1, 1};
    const Vec X = columns({ones(10), x});
    const Fit logit = fit(Model::kLogistic, y, X, 2, 200);
    EXPECT_EQ(logit.status, StatusDegenerate);
    EXPECT_GT(logit.beta[1], 5.0);
    expect_same_fit(logit, literal_fit(Model::kLogistic, y, X, 2, 200), "logistic");
    const Fit probit = fit(Model::kProbit, y, X, 2, 200);
    EXPECT_NE(probit.status, StatusOk);
    EXPECT_EQ(probit.iter, 200);
    expect_same_fit(probit, literal_fit(Model::kProbit, y, X, 2, 200), "probit");
}

// Probit with a linear predictor beyond about -8.3 or +8.3: P = Phi(eta) is
// formed as 0.5 -+ 0.5 P(1/2, eta^2/2) and rounds to exactly 0 or 1, and c is
// then 0/0.  R's probit fit of am on wt and hp (coefficients 10.41, -4.542,
// 0.02126) has eta = -9.7 for one car: the Newton loop gets within 10% of it in
// four passes, turns NaN in the fifth and runs to the limit, reporting failure.
TEST(GeneralizedLinearModels, ProbitTailRoundsToCertainty) {
    const Vec X = columns({ones(32), kMtcarsWt, kMtcarsHp});
    const Fit four = fit(Model::kProbit, kMtcarsAm, X, 3, 4);
    EXPECT_EQ(four.status, StatusNotConverged);
    EXPECT_TRUE(within(four.beta[0], 10.405549897034602, rel(0.1)));
    const Fit f = fit(Model::kProbit, kMtcarsAm, X, 3, 40);
    EXPECT_EQ(f.status, StatusNotConverged);
    EXPECT_EQ(f.iter, 40);
    for (int l = 0; l < 3; ++l) EXPECT_TRUE(std::isnan(f.beta[l])) << l;
}

// All counts 0: the intercept's estimate is -infinity.  Each pass steps the
// intercept down by 1 (g = H exactly), until H = -n exp(beta) fails the 1e-6
// pivot test: StatusDegenerate, beta as that pass began, var the step before.
TEST(GeneralizedLinearModels, AllZeroCounts) {
    const Fit f = fit(Model::kPoisson, Vec(5, 0.0), ones(5), 1, 100);
    EXPECT_EQ(f.status, StatusDegenerate);
    EXPECT_EQ(f.iter, 100);
    // 5 exp(beta) < 1e-6 first at beta = -16.
    EXPECT_TRUE(within(f.beta[0], -16.0, rel(1e-12)));
    EXPECT_TRUE(within(f.var[0], 1.0, rel(1e-12)));
    expect_same_fit(f, literal_fit(Model::kPoisson, Vec(5, 0.0), ones(5), 1, 100), "zero counts");
}

// Bad sizes and values: each ends with a status, the arrays' neighbours
// untouched, and *iter written only on success.
TEST(GeneralizedLinearModels, BadInput) {
    struct Case {
        const char* what;
        Vec y, X;
        tv_long p, n;
        tv_long status;
    };
    const Vec X10 = columns({ones(10), kSmallX});
    Vec y_nan = kSmallBinary, X_inf = X10;
    y_nan[3] = kNaN;
    X_inf[12] = kInf;
    const std::vector<Case> cases = {
        // No observation: H = 0.  With one regressor its only pivot fails the
        // test; with two the elimination divides 0 by 0 and the NaN last pivot
        // passes, so the loop runs to its limit.
        {"n = 0, p = 1", {}, {}, 1, 0, StatusDegenerate},
        {"n = 0, p = 2", {}, {}, 2, 0, StatusNotConverged},
        {"n < 0", {}, {}, 2, -4, StatusNotConverged},
        // One observation, two regressors: H has rank 1.
        {"n = 1", {1}, {1, 0.5}, 2, 1, StatusDegenerate},
        {"p = 0", kSmallBinary, X10, 0, 10, StatusNotConverged},
        {"p < 0", kSmallBinary, X10, -3, 10, StatusNotConverged},
        {"NaN response", y_nan, X10, 2, 10, StatusNotConverged},
        {"infinite regressor", kSmallBinary, X_inf, 2, 10, StatusNotConverged},
        // Sizes whose 32-bit products overflow are refused before anything is read.
        {"n p beyond 32 bits", {0}, {0}, 2, 1 << 30, StatusNoMemory},
        {"p p beyond 32 bits", {0}, {0}, 50000, 1, StatusNoMemory},
    };
    for (const auto& c : cases) {
        for (Model m : {Model::kPoisson, Model::kLogistic, Model::kProbit}) {
            SCOPED_TRACE(std::string(c.what) + ", " + name_of(m));
            const std::size_t outs = c.p > 0 && c.p < 100 ? c.p : 1;
            Guarded<double> beta(outs, kSentinel, -1.5), var(outs, kSentinel, -1.5);
            Guarded<double> y(c.y, -1.5), X(c.X, -1.5);
            tv_long iter = 12;
            const tv_long status = routine_of(m)(y.data(), X.data(), beta.data(), c.p, c.n, &iter, var.data());
            EXPECT_EQ(status, c.status);
            EXPECT_EQ(iter, 12);
            EXPECT_TRUE(beta.intact() && var.intact() && y.intact() && X.intact());
            if (c.status == StatusNoMemory || c.p <= 0) {
                EXPECT_BITS(beta[0], kSentinel);
            }
        }
    }
}

// R: sprintf("%.17g", plogis(c(-30,-5,-1,0.25,2,10,40))),
//    sprintf("%.17g", pnorm(c(-8,-3,-1,0.25,2,5))).
TEST(GeneralizedLinearModels, LinkFunctions) {
    EXPECT_BITS(Logit(0.0), 0.5);
    EXPECT_BITS(Probit(0.0), 0.5);
    struct Row {
        double x, expected;
        tvtest::Tolerance tol;
    };
    const Row logit[] = {
        {-30, 9.3576229688392989e-14, rel(1e-14)}, {-5, 0.0066928509242848554, ulps(4)},
        {-1, 0.2689414213699951, ulps(4)},        {0.25, 0.56217650088579807, ulps(4)},
        {2, 0.88079707797788231, ulps(4)},        {10, 0.99995460213129761, ulps(4)},
        {40, 1.0, tvtest::exact()},               {kInf, 1.0, tvtest::exact()},
        {-kInf, 0.0, tvtest::exact()},            {kNaN, kNaN, tvtest::exact()},
    };
    for (const auto& r : logit) EXPECT_TRUE(within(Logit(r.x), r.expected, r.tol)) << "Logit(" << r.x << ")";
    // Probit is NormalDistribution, 1e-11 from R in absolute terms: it is
    // formed as 0.5 -+ 0.5 P(1/2, x^2/2), so the lower tail has no relative
    // accuracy to speak of.
    const Row probit[] = {
        {-8, 6.2209605742717849e-16, tvtest::abs_tol(1e-16)}, {-3, 0.0013498980316300946, tvtest::abs_tol(1e-11)},
        {-1, 0.15865525393145705, tvtest::abs_tol(1e-11)},   {0.25, 0.5987063256829237, tvtest::abs_tol(1e-11)},
        {2, 0.97724986805182079, tvtest::abs_tol(1e-11)},    {5, 0.99999971334842808, tvtest::abs_tol(1e-11)},
    };
    for (const auto& r : probit) EXPECT_TRUE(within(Probit(r.x), r.expected, r.tol)) << "Probit(" << r.x << ")";
    for (double x : {-kInf, -40.0, 40.0, kInf, kNaN}) EXPECT_BITS(Probit(x), NormalDistribution(x)) << x;
}

}  // namespace
