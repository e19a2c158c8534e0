// Cox regression, the Cox-Mantel and Gehan two-sample tests, the Kaplan-Meier
// curve and the cumulative hazard.
//
// Reference values come from R's survival package (coxph, survfit) and, where
// the routines define their own quantities (the information of the last pass,
// the pass count, Gehan's and Cox-Mantel's statistics), from those definitions
// written out in plain R; the commands are beside the tables.  The literal
// quadratic forms (risk sets summed for every observation, outer products from
// MatrixMultiplyMatrixT, Gehan's pair loops, risk sets and event counts by
// scanning every observation) are kept here, and the routines must agree with
// them bit for bit on random data with ties, NaN and odd indicators.
#include "support/check.hpp"
#include "tavrel.h"

#include "foundations/elementary.hpp"
#include "models/cox_regression.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using tvtest::abs_tol;
using tvtest::exact;
using tvtest::Guarded;
using tvtest::kInf;
using tvtest::kNaN;
using tvtest::rel;
using tvtest::within;

using Vec = std::vector<double>;

constexpr double kSentinel = -777.25;

// R: survival::ovarian (futime, fustat, age, rx).
const Vec kOvarianTime = {59,  115, 156, 421,  431,  448,  464,  475,  477,  563,  638, 744, 769,
                          770, 803, 855, 1040, 1106, 1129, 1206, 1227, 268, 329, 353, 365, 377};
const Vec kOvarianStatus = {1, 1, 1, 0, 1, 0, 1, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0};
const Vec kOvarianAge = {72.331500000000005, 74.493200000000002, 66.465800000000002, 53.364400000000003,
                         50.339700000000001, 56.430100000000003, 56.936999999999998, 59.854799999999997,
                         64.175299999999993, 55.178100000000001, 56.7562,          50.1096,
                         59.630099999999999, 57.052100000000003, 39.2712,          43.1233,
                         38.8932,          44.600000000000001, 53.906799999999997, 44.205500000000001,
                         59.588999999999999, 74.504099999999994, 43.137,           63.219200000000001,
                         64.424700000000001, 58.309600000000003};
const Vec kOvarianRx = {1, 1, 1, 2, 1, 1, 2, 2, 1, 2, 1, 2, 2, 2, 1, 1, 1, 1, 2, 2, 2, 1, 1, 2, 2, 2};

// R: survival::aml (time, status, x); the first 11 are "Maintained".
const Vec kAmlTime = {9, 13, 13, 18, 23, 28, 31, 34, 45, 48, 161, 5, 5, 8, 8, 12, 16, 23, 27, 30, 33, 43, 45};
const Vec kAmlStatus = {1, 1, 0, 1, 1, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1};
constexpr int kAmlMaintained = 11;

// ---- literal references ----

struct CoxResult {
    tv_long status;
    Vec beta, info;
    tv_long iter;
};

// Newton passes written out: every observation sums its own risk set, and each
// outer product comes from MatrixMultiplyMatrixT with a summed dimension of 1.
CoxResult cox_literal(const Vec& t, const Vec& delta, const Vec& X, tv_long p, tv_long max_passes) {
    const tv_long n = static_cast<tv_long>(t.size());
    CoxResult r{StatusOk, Vec(p, 0.0), Vec(p, 0.0), 0};
    Vec w(n), xbar(p), g(p), H(p * p), Hinv(p * p), step(p), d(p), outer(p * p), A(p * p), S(p * p);
    for (tv_long pass = 0;; ++pass) {
        if (pass == max_passes) {
            r.status = StatusNotConverged;
            break;
        }
        for (tv_long j = 0; j < n; ++j) {
            double eta = 0.0;
            for (tv_long k = 0; k < p; ++k) eta += X[j + k * n] * r.beta[k];
            w[j] = tv::internal::exp(eta);
        }
        std::fill(g.begin(), g.end(), 0.0);
        std::fill(S.begin(), S.end(), 0.0);
        for (tv_long i = 0; i < n; ++i) {
            double W = 0.0;
            Vec s(p, 0.0);
            for (tv_long j = 0; j < n; ++j)
                if (t[j] >= t[i]) {
                    W += w[j];
                    for (tv_long k = 0; k < p; ++k) s[k] += w[j] * X[j + k * n];
                }
            for (tv_long k = 0; k < p; ++k) xbar[k] = s[k] / W;
            for (tv_long k = 0; k < p; ++k) g[k] += delta[i] * (X[i + k * n] - xbar[k]);
            std::fill(A.begin(), A.end(), 0.0);
            for (tv_long j = 0; j < n; ++j)
                if (t[j] >= t[i]) {
                    for (tv_long k = 0; k < p; ++k) d[k] = X[j + k * n] - xbar[k];
                    MatrixMultiplyMatrixT(d.data(), d.data(), outer.data(), p, 1, p);
                    for (tv_long e = 0; e < p * p; ++e) A[e] += w[j] * outer[e];
                }
            for (tv_long e = 0; e < p * p; ++e) S[e] += (delta[i] * A[e]) / W;
        }
        for (tv_long e = 0; e < p * p; ++e) H[e] = -S[e];
        const tv_long status = InverseMatrix(H.data(), Hinv.data(), p);
        if (status != StatusOk) {
            r.status = status;
            break;
        }
        MatrixMultiplyMatrix(Hinv.data(), g.data(), step.data(), p, p, 1);
        for (tv_long k = 0; k < p; ++k) r.beta[k] = r.beta[k] - step[k];
        ++r.iter;
        if (!(VectorNorma(g.data(), p) > 1e-6)) break;
    }
    for (tv_long k = 0; k < p; ++k) r.info[k] = -H[k + k * p];
    return r;
}

CoxResult cox_library(const Vec& t, const Vec& delta, const Vec& X, tv_long p) {
    CoxResult r{0, Vec(p, kSentinel), Vec(p, kSentinel), -5};
    r.status = CoxHazard(t.data(), delta.data(), X.data(), r.beta.data(), r.info.data(),
                         static_cast<tv_long>(t.size()), p, &r.iter);
    return r;
}

void expect_same(const CoxResult& a, const CoxResult& b) {
    EXPECT_EQ(a.status, b.status);
    EXPECT_EQ(a.iter, b.iter);
    for (size_t k = 0; k < a.beta.size(); ++k) {
        EXPECT_BITS(a.beta[k], b.beta[k]) << "beta " << k;
        EXPECT_BITS(a.info[k], b.info[k]) << "info " << k;
    }
}

// Gehan's pair score with the indicators read as the statistic reads them.
int pair_score(double ti, double di, double tj, double dj) {
    if (di == 1.0 && dj == 1.0) return ti > tj ? 1 : ti < tj ? -1 : 0;
    if (di == 0.0 && dj == 1.0 && ti >= tj) return 1;
    if (di == 1.0 && dj == 0.0 && ti <= tj) return -1;
    return 0;
}

// Truncation toward zero, kept within the scores' reach (NaN is neither).
double truncated(double d) {
    if (!(d > -2.0 && d < 2.0)) return 5.0;
    return std::trunc(d);
}

double gehan_literal(const Vec& t1, const Vec& d1, const Vec& t2, const Vec& d2, double* p) {
    const size_t n1 = t1.size(), n2 = t2.size(), N = n1 + n2;
    double W = 0.0;
    for (size_t i = 0; i < n1; ++i)
        for (size_t j = 0; j < n2; ++j) W += pair_score(t1[i], d1[i], t2[j], d2[j]);
    Vec t(t1), e;
    t.insert(t.end(), t2.begin(), t2.end());
    for (double d : d1) e.push_back(truncated(d));
    for (double d : d2) e.push_back(truncated(d));
    double sum_b2 = 0.0;
    for (size_t k = 0; k < N; ++k) {
        double b = 0.0;
        for (size_t l = 0; l < N; ++l)
            if (l != k) b += pair_score(t[k], e[k], t[l], e[l]);
        sum_b2 += b * b;
    }
    const double V = static_cast<double>(n2) * (static_cast<double>(n1) * sum_b2) / N / (N - 1.0);
    *p = NormalDistribution(W / std::sqrt(V));
    return W;
}

struct Curve {
    tv_long m = -1;
    Vec est, u, se, lo, hi;
};

// Survive (hazard = false) or Hazard written out: r and d by scanning every
// observation.
Curve curve_literal(const Vec& t, const Vec& delta, double level, bool hazard) {
    const tv_long n = static_cast<tv_long>(t.size());
    Curve c;
    const double z = InverseNormalDistribution((1 + level) / 2);
    double S = 1.0, H = 0.0, G = 0.0;
    for (tv_long i = 0; i < n; ++i) {
        if (i > 0 && t[i] == t[i - 1]) continue;
        const double u = t[i];
        double r = 0, d = 0;
        for (tv_long k = 0; k < n; ++k) {
            if (t[k] >= u) r += 1;
            if (t[k] == u && delta[k] == 1.0) d += 1;
        }
        const bool first = c.u.empty();
        S = first ? 1 - d / r : (1 - d / r) * S;
        H = first ? d / r : H + d / r;
        if (H > 1) H = 1;
        double se;
        if (r != d) {
            G = G + d / r / (r - d);
            se = hazard ? std::sqrt(G) : S * std::sqrt(G);
        } else {
            se = hazard ? std::sqrt((1 - S) / r) : S * std::sqrt((1 - S) / r);
        }
        const double est = hazard ? H : S;
        c.u.push_back(u);
        c.est.push_back(est);
        c.se.push_back(se);
        double lo = est - z * se, hi = est + z * se;
        if (lo < 0) lo = 0;
        if (hi > 1) hi = 1;
        c.lo.push_back(lo);
        c.hi.push_back(hi);
    }
    c.m = static_cast<tv_long>(c.u.size());
    return c;
}

Curve curve_library(const Vec& t, const Vec& delta, double level, bool hazard) {
    const tv_long n = static_cast<tv_long>(t.size());
    Guarded<double> est(n, kSentinel, kSentinel), u(n, kSentinel, kSentinel), se(n, kSentinel, kSentinel),
        lo(n, kSentinel, kSentinel), hi(n, kSentinel, kSentinel);
    Curve c;
    if (hazard)
        Hazard(t.data(), delta.data(), n, est.data(), u.data(), &c.m, level, se.data(), lo.data(), hi.data());
    else
        Survive(t.data(), delta.data(), n, est.data(), u.data(), &c.m, level, se.data(), lo.data(), hi.data());
    EXPECT_TRUE(est.intact() && u.intact() && se.intact() && lo.intact() && hi.intact());
    for (tv_long j = 0; j < n; ++j) {
        if (j >= c.m) {
            EXPECT_BITS(est[j], kSentinel) << "written beyond m at " << j;
            continue;
        }
        c.est.push_back(est[j]);
        c.u.push_back(u[j]);
        c.se.push_back(se[j]);
        c.lo.push_back(lo[j]);
        c.hi.push_back(hi[j]);
    }
    return c;
}

void expect_same(const Curve& a, const Curve& b) {
    ASSERT_EQ(a.m, b.m);
    for (tv_long j = 0; j < a.m; ++j) {
        EXPECT_BITS(a.u[j], b.u[j]) << j;
        EXPECT_BITS(a.est[j], b.est[j]) << j;
        EXPECT_BITS(a.se[j], b.se[j]) << j;
        EXPECT_BITS(a.lo[j], b.lo[j]) << j;
        EXPECT_BITS(a.hi[j], b.hi[j]) << j;
    }
}

// Times on a coarse grid (so that ties are common), with the odd NaN.
Vec random_times(std::mt19937_64& rng, int n, int grid, bool nan) {
    Vec t(n);
    for (auto& x : t) {
        x = static_cast<double>(rng() % grid);
        if (nan && rng() % 17 == 0) x = kNaN;
        if (rng() % 23 == 0) x = -0.0;
    }
    return t;
}

Vec random_indicators(std::mt19937_64& rng, int n, bool odd) {
    static const double kOdd[] = {0.5, -0.5, 1.5, 2.0, -1.0, kNaN, kInf};
    Vec d(n);
    for (auto& x : d) {
        x = rng() % 3 == 0 ? 0.0 : 1.0;
        if (odd && rng() % 6 == 0) x = kOdd[rng() % 7];
    }
    return d;
}

// ---- CoxHazard ----

// Coefficients: R, survival 3.5.3,
//   coef(coxph(Surv(futime, fustat) ~ age + rx, ovarian, ties = "breslow",
//              control = coxph.control(eps = 1e-14, iter.max = 100)))
//   coef(coxph(Surv(time, status) ~ I(x == "Nonmaintained"), aml, ties = "breslow", ...))
// Information of the last pass and the pass count: the passes written out in
// plain R (cox_def in the comment of the aml case below):
//   cox_def <- function(t, d, X) { X <- as.matrix(X); p <- ncol(X); b <- rep(0, p); it <- 0
//     repeat { w <- exp(drop(X %*% b)); g <- rep(0, p); H <- matrix(0, p, p)
//       for (i in seq_along(t)) { R <- t >= t[i]; W <- sum(w[R])
//         xb <- colSums(w[R] * X[R, , drop=FALSE]) / W; g <- g + d[i] * (X[i, ] - xb)
//         D <- sweep(X[R, , drop=FALSE], 2, xb); H <- H - d[i] * crossprod(D * sqrt(w[R])) / W }
//       b <- b - solve(H, g); it <- it + 1; if (sum(g^2) <= 1e-6) break }
//     list(beta=b, info=-diag(H), iter=it) }
TEST(CoxHazard, MatchesRCoxphWithBreslowTies) {
    struct Case {
        const char* name;
        Vec t, delta, X;
        tv_long p;
        Vec beta, info;
        tv_long iter;
    };
    Vec ovX(kOvarianAge);
    ovX.insert(ovX.end(), kOvarianRx.begin(), kOvarianRx.end());
    Vec amlX(kAmlTime.size(), 0.0);
    for (size_t i = kAmlMaintained; i < amlX.size(); ++i) amlX[i] = 1.0;
    const Case cases[] = {
        {"ovarian ~ age + rx", kOvarianTime, kOvarianStatus, ovX, 2, {0.147326595469114, -0.80397301266511445},
         {482.08422040365406, 2.5698557330206624}, 5},
        // aml has tied event times (5, 8, 23, 45) across and within the groups.
        {"aml ~ x", kAmlTime, kAmlStatus, amlX, 1, {0.90421972368621095}, {3.8110079025687646}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CoxResult r = cox_library(c.t, c.delta, c.X, c.p);
        EXPECT_EQ(r.status, StatusOk);
        EXPECT_EQ(r.iter, c.iter);
        for (tv_long k = 0; k < c.p; ++k) {
            // One step past a score of norm below 1e-3: well inside 1e-9.
            EXPECT_TRUE(within(r.beta[k], c.beta[k], rel(1e-9)));
            EXPECT_TRUE(within(r.info[k], c.info[k], rel(1e-12)));
        }
    }
}

TEST(CoxHazard, SameBitsAsTheLiteralPasses) {
    std::mt19937_64 rng(20270101);
    for (int trial = 0; trial < 60; ++trial) {
        const int n = 2 + static_cast<int>(rng() % 30);
        const tv_long p = 1 + static_cast<tv_long>(rng() % 3);
        const Vec t = random_times(rng, n, 2 + trial % 12, trial % 10 == 9);
        const Vec delta = random_indicators(rng, n, trial % 5 == 4);
        Vec X(n * p);
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        for (auto& x : X) x = unit(rng);
        SCOPED_TRACE(trial);
        expect_same(cox_library(t, delta, X, p), cox_literal(t, delta, X, p, tv::internal::kCoxMaxPasses));
    }
}

TEST(CoxHazard, TiedEventsShareOneRiskSet) {
    // Events at time 1 for x = 0 and x = 1, censored at 2 with x = 0: both
    // events see the risk set {0, 1, 2}.  At beta = 0 each has xbar = 1/3, so
    // g = (0 - 1/3) + (1 - 1/3) = 1/3 and the information is 2 * 2/9 = 4/9;
    // the first step is 3/4.  The literal passes give the whole fit.
    const Vec t = {1, 1, 2}, delta = {1, 1, 0}, X = {0, 1, 0};
    const CoxResult r = cox_library(t, delta, X, 1);
    expect_same(r, cox_literal(t, delta, X, 1, tv::internal::kCoxMaxPasses));
    const CoxResult one = cox_literal(t, delta, X, 1, 1);
    EXPECT_TRUE(within(one.beta[0], 0.75, rel(1e-15)));
    EXPECT_TRUE(within(one.info[0], 4.0 / 9.0, rel(1e-15)));
    EXPECT_EQ(r.status, StatusOk);
}

TEST(CoxHazard, SeparatedDesignsEnd) {
    // Whoever has the larger covariate fails first, so the partial likelihood
    // rises without bound as beta grows: the score still falls below the
    // tolerance (or the information below the pivot tolerance) within a few
    // passes, as in the literal passes.
    const struct {
        const char* name;
        Vec t, delta, X;
    } cases[] = {
        {"four events", {1, 2, 3, 4}, {1, 1, 1, 1}, {4, 3, 2, 1}},
        {"one event, one censored", {1, 2}, {1, 0}, {1, 0}},
        {"ties at the top", {1, 1, 2, 3, 3}, {1, 1, 1, 0, 1}, {9, 9, 5, -1, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CoxResult r = cox_library(c.t, c.delta, c.X, 1);
        expect_same(r, cox_literal(c.t, c.delta, c.X, 1, tv::internal::kCoxMaxPasses));
        EXPECT_TRUE(r.status == StatusOk || r.status == StatusDegenerate) << r.status;
        EXPECT_LT(r.iter, 20);
        EXPECT_GT(r.beta[0], 1.0);
    }
}

TEST(CoxHazard, NoEventsFailsTheInversionAtOnce) {
    // Zero score and information: InverseMatrix fails, nothing is updated.
    const struct {
        const char* name;
        Vec t, delta;
    } cases[] = {
        {"all censored", {3, 1, 2, 2}, {0, 0, 0, 0}},
        {"one censored observation", {4}, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Vec X(c.t.size(), 1.5);
        const CoxResult r = cox_library(c.t, c.delta, X, 1);
        EXPECT_EQ(r.status, StatusDegenerate);
        EXPECT_EQ(r.iter, 0);
        EXPECT_BITS(r.beta[0], 0.0);
        EXPECT_BITS(r.info[0], 0.0);
    }
}

TEST(CoxHazard, PassLimitReportsNotConverged) {
    Vec X(kOvarianAge);
    X.insert(X.end(), kOvarianRx.begin(), kOvarianRx.end());
    // The ovarian fit needs 5 passes; stopping after 2 leaves the second update.
    Vec beta(2, kSentinel), info(2, kSentinel);
    tv_long iter = -1;
    const tv_long status = tv::internal::cox_newton(kOvarianTime.data(), kOvarianStatus.data(), X.data(), beta.data(),
                                                    info.data(), 26, 2, &iter, 2);
    EXPECT_EQ(status, StatusNotConverged);
    EXPECT_EQ(iter, 2);
    const CoxResult literal = cox_literal(kOvarianTime, kOvarianStatus, X, 2, 2);
    EXPECT_EQ(literal.status, StatusNotConverged);
    for (int k = 0; k < 2; ++k) {
        EXPECT_BITS(beta[k], literal.beta[k]);
        EXPECT_BITS(info[k], literal.info[k]);
    }
}

TEST(CoxHazard, BadSizes) {
    const Vec t = {1, 2, 3}, delta = {1, 1, 1}, X = {1, 2, 3};
    Guarded<double> beta(4, kSentinel, kSentinel), info(4, kSentinel, kSentinel);
    tv_long iter = -5;
    // No covariates: nothing to fit.
    EXPECT_EQ(CoxHazard(t.data(), delta.data(), X.data(), beta.data(), info.data(), 3, 0, &iter), StatusDegenerate);
    EXPECT_EQ(iter, 0);
    // No observations: the score and information are zero.
    iter = -5;
    EXPECT_EQ(CoxHazard(t.data(), delta.data(), X.data(), beta.data(), info.data(), 0, 1, &iter), StatusDegenerate);
    EXPECT_EQ(iter, 0);
    EXPECT_BITS(beta[0], 0.0);
    EXPECT_BITS(info[0], 0.0);
    // n * p beyond 32 bits is refused before anything is read or written.
    iter = -5;
    beta[0] = kSentinel;
    EXPECT_EQ(CoxHazard(t.data(), delta.data(), X.data(), beta.data(), info.data(), 0x40000000, 4, &iter),
              StatusNoMemory);
    EXPECT_EQ(iter, -5);
    EXPECT_BITS(beta[0], kSentinel);
    EXPECT_TRUE(beta.intact() && info.intact());
}

// ---- CoxTest ----

// R, from the definition (Savage scores of the pooled times, larger sample
// first, ties in pooled order; V = d1 d2/(d1 + d2 - 1) (1 - H_N/N)):
//   coxtest_def <- function(t1, d1, t2, d2) { n1 <- length(t1); n2 <- length(t2); N <- n1 + n2
//     if (n1 < n2) { tL <- t2; dL <- d2; tO <- t1 } else { tL <- t1; dL <- d1; tO <- t2 }
//     pool <- c(tL, tO); o <- order(pool); s <- numeric(N); s[o] <- cumsum(1 / (N - (1:N) + 1))
//     S <- sum(s[seq_along(tL)] * dL); D1 <- sum(d1 == 1); D2 <- sum(d2 == 1); HN <- sum(1 / (1:N))
//     V <- D1 * D2 / (D1 + D2 - 1) * (1 - HN / N); c(S, pnorm((S - sum(dL == 1)) / sqrt(V))) }
//   g <- aml$x == "Maintained"
//   coxtest_def(aml$time[g], aml$status[g], aml$time[!g], aml$status[!g])
TEST(CoxTest, MatchesTheDefinitionInR) {
    const Vec t1(kAmlTime.begin(), kAmlTime.begin() + kAmlMaintained), d1(kAmlStatus.begin(),
                                                                           kAmlStatus.begin() + kAmlMaintained);
    const Vec t2(kAmlTime.begin() + kAmlMaintained, kAmlTime.end()), d2(kAmlStatus.begin() + kAmlMaintained,
                                                                         kAmlStatus.end());
    double p = kSentinel;
    const double S = CoxTest(t1.data(), d1.data(), 11, t2.data(), d2.data(), 12, &p);
    EXPECT_TRUE(within(S, 8.0393000883443744, rel(1e-14)));
    EXPECT_TRUE(within(p, 0.064254904369657695, rel(1e-9)));
    // With different sizes the larger sample is scored wherever it stands.
    double q = kSentinel;
    EXPECT_BITS(CoxTest(t2.data(), d2.data(), 12, t1.data(), d1.data(), 11, &q), S);
    EXPECT_BITS(q, p);
}

TEST(CoxTest, EqualSizesScoreTheFirstSample) {
    // Distinct times 1..6: sample a holds the three shortest.  The Savage
    // scores of ranks 1..6 sum to 6, so S(a) + S(b) = 6 with every event.
    const Vec ta = {1, 2, 3}, tb = {4, 5, 6}, d = {1, 1, 1};
    double pa = 0, pb = 0;
    const double Sa = CoxTest(ta.data(), d.data(), 3, tb.data(), d.data(), 3, &pa);
    const double Sb = CoxTest(tb.data(), d.data(), 3, ta.data(), d.data(), 3, &pb);
    // 1/6 + (1/6 + 1/5) + (1/6 + 1/5 + 1/4)
    EXPECT_TRUE(within(Sa, 1.15, rel(1e-15)));
    EXPECT_TRUE(within(Sa + Sb, 6.0, rel(1e-15)));
    EXPECT_LT(pa, 0.5);
    EXPECT_GT(pb, 0.5);
    EXPECT_TRUE(within(pa + pb, 1.0, rel(1e-9)));
}

TEST(CoxTest, DegenerateVarianceStillReturnsTheStatistic) {
    const Vec t1 = {1, 2, 3}, t2 = {4, 5};
    const Vec none = {0, 0, 0}, all2 = {1, 1}, one1 = {0, 1, 0}, none2 = {0, 0};
    double p = kSentinel;
    // No event in sample 1: V = 0 and S - d_L = 0 (no event scored), so z = 0/0.
    EXPECT_BITS(CoxTest(t1.data(), none.data(), 3, t2.data(), all2.data(), 2, &p), 0.0);
    EXPECT_TRUE(std::isnan(p));
    // A single event in all: d1 + d2 - 1 = 0, V = 0/0.
    p = kSentinel;
    const double S = CoxTest(t1.data(), one1.data(), 3, t2.data(), none2.data(), 2, &p);
    EXPECT_TRUE(within(S, 1.0 / 5 + 1.0 / 4, rel(1e-15)));
    EXPECT_TRUE(std::isnan(p));
    // An empty sample and a negative size.
    p = kSentinel;
    CoxTest(t1.data(), one1.data(), 3, t2.data(), all2.data(), 0, &p);
    EXPECT_TRUE(std::isnan(p));
    p = kSentinel;
    EXPECT_TRUE(std::isnan(CoxTest(t1.data(), one1.data(), -1, t2.data(), all2.data(), 2, &p)));
    EXPECT_BITS(p, kSentinel);
}

// ---- GehanTest ----

// R, from the definition (pair scores; V from the pooled scores with
// truncated indicators):
//   U <- function(ti, di, tj, dj) { if (di == 1 && dj == 1) return(sign(ti - tj))
//     if (di == 0 && dj == 1 && ti >= tj) return(1); if (di == 1 && dj == 0 && ti <= tj) return(-1); 0 }
//   gehan_def <- function(t1, d1, t2, d2) { n1 <- length(t1); n2 <- length(t2); N <- n1 + n2
//     W <- 0; for (i in 1:n1) for (j in 1:n2) W <- W + U(t1[i], d1[i], t2[j], d2[j])
//     t <- c(t1, t2); e <- trunc(c(d1, d2))
//     b <- sapply(1:N, function(k) sum(sapply(1:N, function(l) if (l == k) 0 else U(t[k], e[k], t[l], e[l]))))
//     V <- n2 * (n1 * sum(b^2)) / N / (N - 1); c(W, V, pnorm(W / sqrt(V))) }
//   gehan_def(aml$time[g], aml$status[g], aml$time[!g], aml$status[!g])   # 50 912 0.95110520574718149
TEST(GehanTest, MatchesTheDefinitionInR) {
    const Vec t1(kAmlTime.begin(), kAmlTime.begin() + kAmlMaintained), d1(kAmlStatus.begin(),
                                                                           kAmlStatus.begin() + kAmlMaintained);
    const Vec t2(kAmlTime.begin() + kAmlMaintained, kAmlTime.end()), d2(kAmlStatus.begin() + kAmlMaintained,
                                                                         kAmlStatus.end());
    double p = kSentinel;
    EXPECT_BITS(GehanTest(t1.data(), d1.data(), 11, t2.data(), d2.data(), 12, &p), 50.0);
    EXPECT_TRUE(within(p, 0.95110520574718149, rel(1e-9)));
    double q = 0;
    gehan_literal(t1, d1, t2, d2, &q);
    EXPECT_BITS(p, q);
}

TEST(GehanTest, PairScores) {
    // One observation in each sample: W is the single pair score.
    const struct {
        double t1, d1, t2, d2, W;
    } cases[] = {
        {5, 0, 5, 1, 1},    // censored in sample 1 tied with an event in sample 2
        {5, 1, 5, 0, -1},   // the mirror image
        {5, 1, 5, 1, 0},    // two tied events
        {6, 1, 5, 1, 1},    {4, 1, 5, 1, -1},  // events in order
        {4, 0, 5, 1, 0},    // censored before the event: order open
        {5, 0, 5, 0, 0},    // two censored
        {7, 0.5, 5, 1, 0},  // 0.5 is neither event nor censored in W
    };
    for (const auto& c : cases) {
        double p = kSentinel;
        EXPECT_BITS(GehanTest(&c.t1, &c.d1, 1, &c.t2, &c.d2, 1, &p), c.W) << c.t1 << " " << c.d1;
    }
    // In the variance 0.5 counts as censored: against a later event it scores
    // -1 there, so V is not zero although W is.
    const Vec t1 = {7, 1}, d1 = {0.5, 1}, t2 = {9}, d2 = {1};
    double p = kSentinel;
    EXPECT_BITS(GehanTest(t1.data(), d1.data(), 2, t2.data(), d2.data(), 1, &p), -1.0);
    double q = 0;
    gehan_literal(t1, d1, t2, d2, &q);
    EXPECT_BITS(p, q);
    EXPECT_TRUE(std::isfinite(p));
}

TEST(GehanTest, SameBitsAsThePairLoops) {
    std::mt19937_64 rng(777);
    for (int trial = 0; trial < 200; ++trial) {
        const int n1 = static_cast<int>(rng() % 25), n2 = static_cast<int>(rng() % 25);
        const Vec t1 = random_times(rng, n1, 3 + trial % 20, trial % 4 == 3);
        const Vec t2 = random_times(rng, n2, 3 + trial % 20, trial % 4 == 3);
        const Vec d1 = random_indicators(rng, n1, trial % 3 == 2);
        const Vec d2 = random_indicators(rng, n2, trial % 3 == 2);
        double p = kSentinel, q = kSentinel;
        const double W = GehanTest(t1.data(), d1.data(), n1, t2.data(), d2.data(), n2, &p);
        EXPECT_BITS(W, gehan_literal(t1, d1, t2, d2, &q)) << trial;
        EXPECT_BITS(p, q) << trial;
    }
}

TEST(GehanTest, BadSizes) {
    const Vec t = {1, 2}, d = {1, 1};
    double p = kSentinel;
    EXPECT_TRUE(std::isnan(GehanTest(t.data(), d.data(), 2, t.data(), d.data(), -2, &p)));
    EXPECT_BITS(p, kSentinel);
    EXPECT_TRUE(std::isnan(GehanTest(t.data(), d.data(), 0x7fffffff, t.data(), d.data(), 2, &p)));
    EXPECT_BITS(p, kSentinel);
    // An empty sample: W = 0 and V = 0, so z = 0/0.
    EXPECT_BITS(GehanTest(t.data(), d.data(), 2, t.data(), d.data(), 0, &p), 0.0);
    EXPECT_TRUE(std::isnan(p));
}

// ---- Survive and Hazard ----

// aml sorted by time (ties in input order).  R, survival 3.5.3:
//   s <- survfit(Surv(time, status) ~ 1, aml, conf.type = "plain")
//   s$surv; s$surv * s$std.err; s$lower; s$upper; s$std.err; s$cumhaz
struct SortedAml {
    Vec t, d;
    SortedAml() {
        std::vector<size_t> idx(kAmlTime.size());
        for (size_t i = 0; i < idx.size(); ++i) idx[i] = i;
        std::stable_sort(idx.begin(), idx.end(), [](size_t a, size_t b) { return kAmlTime[a] < kAmlTime[b]; });
        for (size_t i : idx) {
            t.push_back(kAmlTime[i]);
            d.push_back(kAmlStatus[i]);
        }
    }
};

const Vec kAmlDistinct = {5, 8, 9, 12, 13, 16, 18, 23, 27, 28, 30, 31, 33, 34, 43, 45, 48, 161};
const Vec kAmlSurv = {0.91304347826086951, 0.82608695652173914, 0.78260869565217384, 0.73913043478260865,
                      0.69565217391304346, 0.69565217391304346, 0.64596273291925466, 0.54658385093167705,
                      0.49689440993788819, 0.49689440993788819, 0.4416839199447895,  0.38647342995169082,
                      0.33126293995859213, 0.27605244996549344, 0.22084195997239475, 0.16563146997929606,
                      0.082815734989648032, 0.082815734989648032};
const Vec kAmlSurvSe = {0.058753384755841409, 0.079034196447511806, 0.086006148703798302, 0.091560537151700067,
                        0.095943875542151391, 0.095943875542151391, 0.10114267517528461,  0.10725064174012229,
                        0.10840178078868302,  0.10840178078868302,  0.10951806997765715,  0.10885880149486436,
                        0.10639097288755056,  0.10198337609049186,  0.095367438486434419, 0.086035208408575106,
                        0.072661800503528301, 0.072661800503528301};
const Vec kAmlLower = {0.79788896016959576, 0.67118277793755254, 0.61403974174373288, 0.55967507956013496,
                       0.50760563331323338, 0.50760563331323338, 0.44772673227566351, 0.33637645580222919,
                       0.28443082373206358, 0.28443082373206358, 0.22703244713224419, 0.17311409962156171,
                       0.12274046481881573, 0.076168705806326176, 0.03392521524114428, 0,
                       0,                   0};
const Vec kAmlUpper = {1,                   0.98099113510592573, 0.95117764956061479, 0.91858579000508234,
                       0.88369871451285353, 0.88369871451285353, 0.8441987335628458,  0.75679124606112491,
                       0.70935799614371287, 0.70935799614371287, 0.65633539275733477, 0.59983276028181987,
                       0.53978541509836853, 0.47593619412466071, 0.40775870470364523, 0.33425737986250081,
                       0.22523024702839783, 0.22523024702839783};
const Vec kAmlGreenwood = {0.064348945208778693, 0.095672974646987971, 0.1098967455659645,  0.12387602085230009,
                           0.13791932109184263,  0.13791932109184263,  0.15657664137712329, 0.19621992409272374,
                           0.21815858383722458,  0.21815858383722458,  0.24795575530878938, 0.28167214886796155,
                           0.32116774940429327,  0.36943477988780676,  0.43183568239638587, 0.51943757076677222,
                           0.87739124108010424,  0.87739124108010424};
const Vec kAmlCumhaz = {0.086956521739130432, 0.18219461697722567, 0.23482619592459408, 0.29038175148014966,
                        0.34920528089191438,  0.34920528089191438, 0.42063385232048578, 0.57448000616663963,
                        0.66538909707573057,  0.66538909707573057, 0.77650020818684173, 0.90150020818684173,
                        1.0443573510439845,   1.2110240177106513,  1.4110240177106512,  1.6610240177106512,
                        2.161024017710651,    2.161024017710651};

TEST(Survive, MatchesRSurvfit) {
    const SortedAml aml;
    const Curve c = curve_library(aml.t, aml.d, 0.95, false);
    ASSERT_EQ(c.m, 18);
    for (int j = 0; j < 18; ++j) {
        SCOPED_TRACE(j);
        EXPECT_BITS(c.u[j], kAmlDistinct[j]);
        EXPECT_TRUE(within(c.est[j], kAmlSurv[j], rel(1e-15)));
        EXPECT_TRUE(within(c.se[j], kAmlSurvSe[j], rel(1e-14)));
        // The normal quantile comes from a bisection to 1e-6.
        EXPECT_TRUE(within(c.lo[j], kAmlLower[j], abs_tol(1e-6)));
        EXPECT_TRUE(within(c.hi[j], kAmlUpper[j], abs_tol(1e-6)));
    }
}

TEST(Hazard, MatchesRSurvfitCappedAtOne) {
    const SortedAml aml;
    const Curve c = curve_library(aml.t, aml.d, 0.95, true);
    const double z = InverseNormalDistribution(0.975);
    ASSERT_EQ(c.m, 18);
    for (int j = 0; j < 18; ++j) {
        SCOPED_TRACE(j);
        // The running sum passes 1 at 33: from there every H is exactly 1.
        const double H = kAmlCumhaz[j] > 1 ? 1.0 : kAmlCumhaz[j];
        EXPECT_TRUE(within(c.est[j], H, rel(1e-15)));
        if (kAmlCumhaz[j] > 1) {
            EXPECT_BITS(c.est[j], 1.0);
        }
        EXPECT_TRUE(within(c.se[j], kAmlGreenwood[j], rel(1e-14)));
        EXPECT_TRUE(within(c.lo[j], std::max(0.0, H - z * kAmlGreenwood[j]), rel(1e-14)));
        EXPECT_TRUE(within(c.hi[j], std::min(1.0, H + z * kAmlGreenwood[j]), rel(1e-14)));
    }
}

TEST(Survive, SmallCurves) {
    const double z = InverseNormalDistribution(0.975);
    const struct {
        const char* name;
        Vec t, d;
        bool hazard;
        Vec u, est, se, lo, hi;
    } cases[] = {
        {"one event", {5}, {1}, false, {5}, {0}, {0}, {0}, {0}},
        {"one censored", {5}, {0}, false, {5}, {1}, {0}, {1}, {1}},
        {"hazard, one event", {5}, {1}, true, {5}, {1}, {1}, {std::max(0.0, 1 - z)}, {1}},
        {"hazard, one censored", {5}, {0}, true, {5}, {0}, {0}, {0}, {0}},
        // r = {4, 3, 1}: the censored 2 is at risk at 2 without being an event.
        // S = 3/4, 3/4 * 2/3 = 1/2, 0; G = 1/12, then 1/12 + 1/6.
        {"ties, censored at 2",
         {1, 2, 2, 3},
         {1, 1, 0, 1},
         false,
         {1, 2, 3},
         {0.75, 0.5, 0},
         {0.75 * std::sqrt(1.0 / 12), 0.5 * std::sqrt(1.0 / 12 + 1.0 / 3 / 2), 0},
         {0.75 - z * 0.75 * std::sqrt(1.0 / 12), 0.5 - z * 0.5 * std::sqrt(1.0 / 12 + 1.0 / 3 / 2), 0},
         {1, 0.5 + z * 0.5 * std::sqrt(1.0 / 12 + 1.0 / 3 / 2), 0}},
        // Everyone at risk at 2 dies there: S = se = lo = hi = 0.
        {"all die at 2", {1, 2, 2}, {0, 1, 1}, false, {1, 2}, {1, 0}, {0, 0}, {1, 0}, {1, 0}},
        // The same for the hazard: H = 0 + 2/2, se = sqrt((1 - 0)/2).
        {"hazard, all die at 2",
         {1, 2, 2},
         {0, 1, 1},
         true,
         {1, 2},
         {0, 1},
         {0, std::sqrt(0.5)},
         {0, std::max(0.0, 1 - z * std::sqrt(0.5))},
         {0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Curve got = curve_library(c.t, c.d, 0.95, c.hazard);
        ASSERT_EQ(got.m, static_cast<tv_long>(c.u.size()));
        for (size_t j = 0; j < c.u.size(); ++j) {
            EXPECT_BITS(got.u[j], c.u[j]);
            EXPECT_TRUE(within(got.est[j], c.est[j], rel(1e-15))) << j;
            EXPECT_TRUE(within(got.se[j], c.se[j], rel(1e-15))) << j;
            EXPECT_TRUE(within(got.lo[j], c.lo[j], rel(1e-15))) << j;
            EXPECT_TRUE(within(got.hi[j], c.hi[j], rel(1e-15))) << j;
        }
    }
}

TEST(Survive, SameBitsAsTheScansOnAnyOrder) {
    // Ascending, unsorted and NaN-bearing times, for both curves.
    std::mt19937_64 rng(99);
    for (int trial = 0; trial < 150; ++trial) {
        const int n = 1 + static_cast<int>(rng() % 40);
        Vec t = random_times(rng, n, 2 + trial % 15, trial % 5 == 4);
        if (trial % 3 == 0) std::sort(t.begin(), t.end(), [](double a, double b) { return a < b; });
        const Vec d = random_indicators(rng, n, trial % 4 == 3);
        const double level = trial % 2 ? 0.95 : 0.8;
        SCOPED_TRACE(trial);
        expect_same(curve_library(t, d, level, false), curve_literal(t, d, level, false));
        expect_same(curve_library(t, d, level, true), curve_literal(t, d, level, true));
    }
}

TEST(Survive, NoObservations) {
    const Vec t = {1}, d = {1};
    for (tv_long n : {0, -3}) {
        for (bool hazard : {false, true}) {
            Guarded<double> out(1, kSentinel, kSentinel);
            tv_long m = -1;
            if (hazard)
                Hazard(t.data(), d.data(), n, out.data(), out.data(), &m, 0.95, out.data(), out.data(), out.data());
            else
                Survive(t.data(), d.data(), n, out.data(), out.data(), &m, 0.95, out.data(), out.data(), out.data());
            EXPECT_EQ(m, 0);
            EXPECT_BITS(out[0], kSentinel);
            EXPECT_TRUE(out.intact());
        }
    }
}

}  // namespace
