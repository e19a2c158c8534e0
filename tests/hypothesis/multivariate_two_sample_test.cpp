// Multivariate two-sample statistics: Kullback, Hotelling, James-Sue,
// Puri-Sen-Tamura and Puri-Sen.
#include "support/check.hpp"
#include "tavrel.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using tvtest::abs_tol;
using tvtest::kInf;
using tvtest::kNaN;
using tvtest::rel;
using tvtest::within;

using Table = std::vector<double>;
using Statistic = double(TV_STD*)(const double*, const double*, tv_long, tv_long, tv_long);

// What each routine is: function addresses taken through a DLL's import
// table need not compare equal, so the rows say it themselves.
enum class Kind { kullback, hotelling, james_sue, rank };
struct Routine {
    const char* name;
    Statistic f;
    Kind kind;
};
const Routine kRoutines[] = {
    {"Kullback", Kullback, Kind::kullback},        {"Hotelling", Hotelling, Kind::hotelling},
    {"JamesSue", JamesSue, Kind::james_sue},       {"PuriSenTamura", PuriSenTamura, Kind::rank},
    {"PuriSen", PuriSen, Kind::rank},
};

// Two samples of p = 3 variables, n1 = 8 and n2 = 10, variable after
// variable; the second variable of x2 leans on its first.
const Table kX1 = {-0.59, 0.03, -1.52, -1.36, 1.18, -0.93, 1.32, 0.62, -0.05, -1,    -0.83, -0.35,
                   -1.54, -0.26, -1.15, 0.01, -0.22, 0.89, -0.59, -0.66, -0.68, -0.02, -0.44, 0.35};
const Table kX2 = {0.5,  0.41,  0.16, -0.6,  0.11, -0.88,  -1.04, -0.82, 1.28, -1.65,
                   -0.48, 1.235, 0.24, 2.11, -0.335, -0.49, -2.25, 0.02,  2.2,  -1.555,
                   1.56, -0.05, -2.44, 1.54, 1.34,   0.69,  1.43,  0.1,   -0.66, 1.05};

// Reference values from R 4.2.2 (options(digits = 17)), from the textbook
// definitions, with S1 <- cov(x1); S2 <- cov(x2); S <- ((n1-1)*S1 + (n2-1)*S2)/(N-2);
// d <- colMeans(x1) - colMeans(x2):
//   Kullback:  (n1-1)*log(det(S)/det(S1)) + (n2-1)*log(det(S)/det(S2))
//   Hotelling: n1*n2/N * t(d) %*% solve(S) %*% d
//   JamesSue:  A <- (n1-1)*S1/n1 + (n2-1)*S2/n2; n1*n1/N * t(d) %*% solve(A) %*% d
//   R <- apply(rbind(x1, x2), 2, rank); pst <- function(R) { V <- cov(R); g <- colMeans(R);
//     u1 <- colMeans(R[1:n1,]) - g; u2 <- colMeans(R[n1+1:n2,]) - g;
//     t(u1) %*% solve(V) %*% u1 + t(u2) %*% solve(V) %*% u2 }
//   PuriSenTamura: pst(R); PuriSen: pst((R/(N+1) - 0.5)^2)
// The James-Sue value with the samples swapped is 3.5204556161960014.
// Tolerance: Krauth's and Gauss's eliminations against R's LAPACK (4e-16 seen).
TEST(MultivariateTwoSample, AgreeWithR) {
    const double expected[] = {17.126492068007952, 4.767733526094843, 2.2530915943654408, 0.59542349556038354,
                               0.69309238164910347};
    for (int r = 0; r < 5; ++r) {
        SCOPED_TRACE(kRoutines[r].name);
        EXPECT_TRUE(within(kRoutines[r].f(kX1.data(), kX2.data(), 8, 10, 3), expected[r], rel(1e-14)));
    }
    EXPECT_TRUE(within(JamesSue(kX2.data(), kX1.data(), 10, 8, 3), 3.5204556161960014, rel(1e-14)));
}

// Swapping the samples leaves every statistic but James-Sue's unchanged up to
// the order of the sums; James-Sue weighs by n1 and changes with n1 != n2.
TEST(MultivariateTwoSample, SwapSymmetry) {
    for (int r = 0; r < 5; ++r) {
        SCOPED_TRACE(kRoutines[r].name);
        const double forward = kRoutines[r].f(kX1.data(), kX2.data(), 8, 10, 3);
        const double swapped = kRoutines[r].f(kX2.data(), kX1.data(), 10, 8, 3);
        if (kRoutines[r].kind == Kind::james_sue)
            EXPECT_GT(std::fabs(forward - swapped), 1.0);
        else
            EXPECT_TRUE(within(swapped, forward, rel(1e-13)));
    }
}

// One variable: {1, 2, 3} against {4, 5, 6}, a pure shift (Hotelling is the
// square of the pooled t, 3/sqrt(2/3)), and {1, 2, 3} against {2, 4, 6, 8},
// pooled variance 4.4: Kullback = 2 ln 4.4 + 3 ln 0.66
// (R: 2*log(4.4) + 3*log(0.66) = 1.7166627499634337).
TEST(MultivariateTwoSample, SingleVariableValues) {
    const Table a = {1, 2, 3}, b = {4, 5, 6}, c = {2, 4, 6, 8};
    struct Row {
        const char* name;
        double got, expected;
        tvtest::Tolerance tol;
    } rows[] = {
        {"Hotelling shift", Hotelling(a.data(), b.data(), 3, 3, 1), 13.5, rel(1e-15)},
        {"JamesSue shift", JamesSue(a.data(), b.data(), 3, 3, 1), 81.0 / 8, rel(1e-15)},
        {"Kullback shift", Kullback(a.data(), b.data(), 3, 3, 1), 0.0, tvtest::exact()},
        {"PuriSenTamura shift", PuriSenTamura(a.data(), b.data(), 3, 3, 1), 9.0 / 7, rel(1e-15)},
        {"PuriSen shift", PuriSen(a.data(), b.data(), 3, 3, 1), 0.0, abs_tol(1e-15)},
        {"Kullback unequal variances", Kullback(a.data(), c.data(), 3, 4, 1), 1.7166627499634337, rel(1e-14)},
    };
    for (const Row& r : rows) EXPECT_TRUE(within(r.got, r.expected, r.tol)) << r.name;
}

// Guards: sizes outside the domain give NaN before anything is read (null
// arrays here), matrices the inversion refuses give NaN, and
// Kullback's zero determinants give what the logarithm makes of them.
TEST(MultivariateTwoSample, DegenerateAndBadInput) {
    struct Row {
        const char* name;
        tv_long n1, n2, p;
    } sizes[] = {
        {"p = 0", 3, 3, 0},       {"p < 0", 3, 3, -2},           {"n1 = 0", 0, 3, 1},
        {"n2 < 0", 3, -4, 1},     {"N p overflows", 1 << 29, 1 << 29, 4}, {"N overflows", 0x7fffffff, 2, 1},
        {"p p overflows", 3, 3, 46341},
    };
    for (const Routine& r : kRoutines)
        for (const Row& s : sizes) EXPECT_TRUE(std::isnan(r.f(nullptr, nullptr, s.n1, s.n2, s.p))) << r.name << ", " << s.name;

    // The second variable is 7 in both samples: S and V are singular.
    const Table c1 = {1, 2, 4, 7, 7, 7}, c2 = {3, 5, 6, 8, 7, 7, 7, 7};
    Table nan1 = kX1;
    nan1[4] = kNaN;
    for (const Routine& r : kRoutines) {
        SCOPED_TRACE(r.name);
        const double singular = r.f(c1.data(), c2.data(), 3, 4, 2);
        if (r.kind == Kind::kullback)
            EXPECT_TRUE(std::isnan(singular) || std::isinf(singular)) << singular;
        else
            EXPECT_TRUE(std::isnan(singular)) << singular;
        // A NaN takes a rank of its own in the sort, so the rank statistics
        // stay finite; the others carry it.
        const double with_nan = r.f(nan1.data(), kX2.data(), 8, 10, 3);
        if (r.kind == Kind::rank)
            EXPECT_TRUE(std::isfinite(with_nan)) << with_nan;
        else
            EXPECT_TRUE(std::isnan(with_nan)) << with_nan;
    }
    // A sample of one observation: its covariance is 0/0, so Kullback is NaN;
    // its scatter matrix is 0, and the other statistics stand on the second
    // sample's alone.
    for (const Routine& r : kRoutines) {
        const double one = r.f(kX1.data(), kX2.data(), 1, 10, 3);
        EXPECT_TRUE(r.kind == Kind::kullback ? std::isnan(one) : std::isfinite(one)) << r.name << " " << one;
    }
    // One sample without spread but the other with it: only det S1 is 0.
    const Table flat = {2, 2, 2}, spread = {1, 4, 6};
    EXPECT_EQ(Kullback(flat.data(), spread.data(), 3, 3, 1), kInf);
}

}  // namespace
