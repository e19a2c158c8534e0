// The multivariate Box-Cox transformation: the transform of one observation,
// the profile log-likelihood BoxCoxMLMulti and the search BoxCoxMulti, which
// hands the library's own Gradient and BoxCoxMLMulti to BFGS.
//
// References from R, the likelihood written out from its formula and
// maximised with optim(method = "BFGS"), on a table of power-normal columns:
//   set.seed(11); n <- 20; y <- matrix(3 + 0.6*rnorm(3*n), n, 3); l0 <- c(0.5, 0.2, 0.8)
//   X <- round(sapply(1:3, function(j) (1 + l0[j]*y[,j])^(1/l0[j])), 2)
//   bcml <- function(X, l) { n <- nrow(X); Y <- sapply(1:ncol(X), function(j)
//             if (l[j]==0) log(X[,j]) else (X[,j]^l[j]-1)/l[j]);
//             sum(colSums(log(X))*(l-1)) - log(det(cov(Y)))/2*n }
//   cat(sprintf("%.17g\n", c(bcml(X, c(0.5,0.5,0.5)), bcml(X, c(0,1,-0.5)), bcml(X, c(0.25,1.5,-1.2)))))
//   o <- optim(c(0.5,0.5,0.5), function(l) -bcml(X,l), method="BFGS", control=list(reltol=1e-14))
//   cat(sprintf("%.17g\n", c(o$par, -o$value)))
#include "support/check.hpp"
#include "tavrel.h"

#include "foundations/elementary.hpp"

#include <cmath>
#include <vector>

namespace {

using tvtest::Guarded;
using tvtest::kInf;
using tvtest::kNaN;
using tvtest::rel;
using tvtest::within;
using Vec = std::vector<double>;

constexpr double kSentinel = -333.75;

const Vec kTable = {5.39, 6.29, 4.18, 4.37, 8.14, 4.93, 8.39, 7.22, 6.18, 4.83, 5.07, 5.74, 4.16, 5.87, 4.64,
                    6.27, 5.92, 7.65, 5.39, 5.31, 8.06, 10.42, 8.86, 11.95, 10.78, 10.51, 9.77, 7.80, 9.64, 7.15,
                    6.81, 7.28, 13.44, 5.59, 7.48, 12.54, 9.77, 18.15, 8.29, 9.19, 3.32, 4.63, 5.35, 3.92, 5.35,
                    4.34, 2.91, 5.34, 5.21, 4.80, 5.27, 4.43, 3.96, 5.03, 4.75, 5.06, 4.49, 4.98, 5.86, 4.67};
constexpr tv_long kRows = 20, kCols = 3;

TEST(BoxCoxTransformMulti, EachVariableWithItsOwnLambda) {
    const double e2 = tv::internal::exp(2.0);
    Guarded<double> y(3, kSentinel, kSentinel);
    const double x[] = {e2, 3.0, 4.0}, lambda[] = {0.0, 1.0, 0.5};
    BoxCoxTransformMulti(x, 3, lambda, y.data());
    EXPECT_TRUE(within(y[0], 2.0, tvtest::ulps(1)));
    EXPECT_BITS(y[1], 2.0);
    EXPECT_BITS(y[2], 2.0);
    EXPECT_TRUE(y.intact());
    // No variables: nothing written.
    Guarded<double> none(1, kSentinel, kSentinel);
    BoxCoxTransformMulti(x, 0, lambda, none.data());
    BoxCoxTransformMulti(x, -2, lambda, none.data());
    EXPECT_BITS(none[0], kSentinel);
    EXPECT_TRUE(none.intact());
    // The transform is the univariate one, bit for bit, near lambda = 0 too.
    for (double v : {0.05, 0.7, 1.0, 1.3, 2.9, 40.0, 0.0, -1.5, kNaN})
        for (double l : {-2.0, -1e-8, 0.0, 1e-8, 0.03, 0.5, 1.0, 3.0}) {
            double out;
            BoxCoxTransformMulti(&v, 1, &l, &out);
            EXPECT_BITS(out, BoxCoxTransform(v, l)) << v << " at " << l;
        }
}

TEST(BoxCoxMLMulti, AgreesWithR) {
    struct Row {
        Vec lambda;
        double expected;
    };
    const Row rows[] = {
        {{0.5, 0.5, 0.5}, -16.881824757243244},
        {{0.0, 1.0, -0.5}, -20.088781216004051},
        {{0.25, 1.5, -1.2}, -24.097054191577364},
    };
    Vec X = kTable;
    for (const auto& r : rows) {
        Vec lambda = r.lambda;
        EXPECT_TRUE(within(BoxCoxMLMulti(X.data(), kRows, lambda.data(), kCols), r.expected, rel(1e-13)))
            << lambda[0] << " " << lambda[1] << " " << lambda[2];
    }
    EXPECT_EQ(X, kTable);
}

TEST(BoxCoxMulti, FindsTheMaximumOfR) {
    Guarded<double> lambda(kCols, kSentinel, kSentinel);
    EXPECT_EQ(BoxCoxMulti(kTable.data(), kRows, lambda.data(), kCols), StatusOk);
    // The stopping test allows a squared change of the gradient of 1e-5 between
    // passes, with forward differences at h = 1e-6: lambda to about 1e-5 here.
    const double expected[] = {-0.67044397931290056, -0.57519114374833713, 3.1069975034267552};
    for (int j = 0; j < kCols; ++j) EXPECT_NEAR(lambda[j], expected[j], 1e-5) << j;
    EXPECT_TRUE(lambda.intact());
    Vec X = kTable, l(lambda.data(), lambda.data() + kCols);
    EXPECT_NEAR(BoxCoxMLMulti(X.data(), kRows, l.data(), kCols), -12.846975386147619, 1e-9);

    // The same as the library's own pair handed to BFGS by this program.
    Vec start(kCols, 0.5);
    tv_long iter = 100;
    EXPECT_EQ(BFGS(X.data(), kRows, start.data(), kCols, 1e-5, &iter, 1e-6, Gradient, BoxCoxMLMulti), StatusOk);
    for (int j = 0; j < kCols; ++j) EXPECT_BITS(start[j], lambda[j]);
    EXPECT_GT(iter, 1);
    EXPECT_LT(iter, 100);
}

// Bad input: the status, and what lambda holds afterwards.
TEST(BoxCoxMulti, DegenerateAndBadInput) {
    enum class After { kUntouched, kNaN };
    struct Row {
        const char* name;
        Vec X;
        tv_long n, p;
        tv_long status;
        After lambda;
    };
    Vec identical(kTable.begin(), kTable.begin() + 2 * kRows);
    for (tv_long i = 0; i < kRows; ++i) identical[kRows + i] = identical[i];
    auto with = [](tv_long at, double v) {
        Vec x = kTable;
        x[at] = v;
        return x;
    };
    const Row rows[] = {
        // Identical columns: +inf at the start, then NaN gradients and lambdas.
        {"two identical columns", identical, kRows, 2, StatusDegenerate, After::kNaN},
        {"p = 0", kTable, kRows, 0, StatusDegenerate, After::kUntouched},
        {"p < 0", kTable, kRows, -3, StatusDegenerate, After::kUntouched},
        {"n = 1", kTable, 1, 3, StatusDegenerate, After::kNaN},
        {"n = 0", kTable, 0, 3, StatusDegenerate, After::kNaN},
        {"n < 0", kTable, -5, 3, StatusDegenerate, After::kNaN},
        {"a zero", with(4, 0.0), kRows, kCols, StatusDegenerate, After::kNaN},
        {"a negative value", with(17, -2.0), kRows, kCols, StatusDegenerate, After::kNaN},
        {"a NaN", with(30, kNaN), kRows, kCols, StatusDegenerate, After::kNaN},
        {"an infinity", with(30, kInf), kRows, kCols, StatusDegenerate, After::kNaN},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Guarded<double> lambda(r.p > 0 ? r.p : 1, kSentinel, kSentinel);
        EXPECT_EQ(BoxCoxMulti(r.X.data(), r.n, lambda.data(), r.p), r.status);
        EXPECT_TRUE(lambda.intact());
        for (tv_long j = 0; j < (r.p > 0 ? r.p : 1); ++j) {
            if (r.lambda == After::kUntouched) {
                EXPECT_BITS(lambda[j], kSentinel);
            } else {
                EXPECT_TRUE(std::isnan(lambda[j])) << j;
            }
        }
    }
}

// n*p or p*p beyond 32 bits: refused before the table or lambda is touched
// (the table here is far smaller than its stated size, so a read would show).
TEST(BoxCoxMulti, SizesBeyondThirtyTwoBits) {
    struct Row {
        const char* name;
        tv_long n, p;
    };
    const Row rows[] = {
        {"n p = 2^32", 1 << 20, 1 << 12},
        {"p p > 2^31", 1, 46341},
    };
    Vec X(4, 1.5);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Guarded<double> lambda(static_cast<std::size_t>(r.p), kSentinel, kSentinel);
        EXPECT_EQ(BoxCoxMulti(X.data(), r.n, lambda.data(), r.p), StatusNoMemory);
        EXPECT_BITS(lambda[0], kSentinel);
        EXPECT_TRUE(lambda.intact());
        EXPECT_TRUE(std::isnan(BoxCoxMLMulti(X.data(), r.n, lambda.data(), r.p)));
    }
}

TEST(BoxCoxMLMulti, DegenerateAndBadInput) {
    struct Row {
        const char* name;
        Vec X;
        tv_long n, p;
        Vec lambda;
        double expected;
    };
    Vec identical(kTable.begin(), kTable.begin() + 2 * kRows);
    for (tv_long i = 0; i < kRows; ++i) identical[kRows + i] = identical[i];
    const Row rows[] = {
        // A singular covariance: Krauth's determinant is 0, ln 0 = -inf.
        {"two identical columns", identical, kRows, 2, {0.5, 0.5}, kInf},
        {"n = 1", kTable, 1, 3, {0.5, 0.5, 0.5}, kNaN},
        {"n = 0", kTable, 0, 3, {0.5, 0.5, 0.5}, kNaN},
        {"p = 0", kTable, kRows, 0, {0.5}, kNaN},
        {"p < 0", kTable, kRows, -1, {0.5}, kNaN},
    };
    for (const auto& r : rows) {
        Vec X = r.X, lambda = r.lambda;
        EXPECT_TRUE(within(BoxCoxMLMulti(X.data(), r.n, lambda.data(), r.p), r.expected, tvtest::exact())) << r.name;
    }
}

}  // namespace
