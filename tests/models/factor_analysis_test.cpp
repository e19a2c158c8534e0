// Principal factors, percentages of variance, reduced correlation matrices,
// maximum-likelihood refinement, the chi-square test on the number of factors
// and varimax rotation.
//
// References come from R 4.2.2 (commands beside each table) on two built-in
// correlation matrices: Harman23.cor (8 physical measurements) and
// ability.cov (6 ability tests, n = 112).  Eigenvectors, factors and rotated
// factors are determined up to the sign of each column, and the
// maximum-likelihood factors up to their order as well, so those comparisons
// match columns first.  The literal forms of the pass loop (the full A A')
// and of the varimax sweep (the u and v vectors) are kept here, built from
// the library's own products, and the routines must agree with them bit for
// bit.
#include "support/check.hpp"
#include "support/lcg.hpp"
#include "tavrel.h"

#include "foundations/elementary.hpp"

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace {

using tvtest::Guarded;
using tvtest::kNaN;
using tvtest::rel;
using tvtest::within;

using Vec = std::vector<double>;

constexpr double kSentinel = -777.25;

// Harman23.cor$cov, symmetric as stored.
const Vec kHarman23 = {
    1.000, 0.846, 0.805, 0.859, 0.473, 0.398, 0.301, 0.382,  //
    0.846, 1.000, 0.881, 0.826, 0.376, 0.326, 0.277, 0.415,  //
    0.805, 0.881, 1.000, 0.801, 0.380, 0.319, 0.237, 0.345,  //
    0.859, 0.826, 0.801, 1.000, 0.436, 0.329, 0.327, 0.365,  //
    0.473, 0.376, 0.380, 0.436, 1.000, 0.762, 0.730, 0.629,  //
    0.398, 0.326, 0.319, 0.329, 0.762, 1.000, 0.583, 0.577,  //
    0.301, 0.277, 0.237, 0.327, 0.730, 0.583, 1.000, 0.539,  //
    0.382, 0.415, 0.345, 0.365, 0.629, 0.577, 0.539, 1.000,
};

// R <- cov2cor(ability.cov$cov); R[upper.tri(R)] <- t(R)[upper.tri(R)]
const Vec kAbility = {
    1, 0.46626493273403979, 0.55166319018047727, 0.34032498923219517, 0.57647992570257489, 0.51440579085110538,
    0.46626493273403979, 1, 0.57243636149390942, 0.1930991842008685, 0.26292287051090163, 0.23927660846773327,
    0.55166319018047727, 0.57243636149390942, 1, 0.44509013738289194, 0.35402518420309442, 0.35647150598289662,
    0.34032498923219517, 0.1930991842008685, 0.44509013738289194, 1, 0.18396445048119472, 0.21883698156044565,
    0.57647992570257489, 0.26292287051090163, 0.35402518420309442, 0.18396445048119472, 1, 0.79137785884679557,
    0.51440579085110538, 0.23927660846773327, 0.35647150598289662, 0.21883698156044565, 0.79137785884679557, 1,
};

Vec column(const Vec& M, tv_long rows, tv_long j) {
    return Vec(M.begin() + static_cast<std::ptrdiff_t>(j) * rows, M.begin() + static_cast<std::ptrdiff_t>(j + 1) * rows);
}

// The largest difference between column a and column b or its negative,
// whichever is closer.
double signed_distance(const Vec& a, const Vec& b) {
    double plus = 0.0, minus = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        plus = std::fmax(plus, std::fabs(a[i] - b[i]));
        minus = std::fmax(minus, std::fabs(a[i] + b[i]));
    }
    return std::fmin(plus, minus);
}

// Every column of `want` (rows x m) must be within tol of some column of `got`
// up to sign; with `any_order` false it must be the column of the same index.
void expect_columns(const Vec& got, const Vec& want, tv_long rows, tv_long m, double tol, bool any_order) {
    for (tv_long j = 0; j < m; ++j) {
        const Vec w = column(want, rows, j);
        double best = signed_distance(column(got, rows, j), w);
        if (any_order) {
            for (tv_long k = 0; k < m; ++k) best = std::fmin(best, signed_distance(column(got, rows, k), w));
        }
        EXPECT_LE(best, tol) << "column " << j;
    }
}

// Sizes whose products leave the 32-bit range: 46341^2 > 2^31 - 1.
constexpr tv_long kHuge = 46341;

// ---- PrincipalFactor and PercentOfVariance ----

// e <- eigen(R, symmetric = TRUE); e$values; e$vectors %*% diag(sqrt(e$values))
// on R <- Harman23.cor$cov, and on its SMC reduction
// r2 <- R; diag(r2) <- 1 - 1/diag(solve(R)), whose first q = 4 eigenvalues are
// not negative: e2$vectors[, 1:4] %*% diag(sqrt(e2$values[1:4])).
struct PrincipalCase {
    const char* what;
    tv_long method;  // of Reduction, applied first
    tv_long q;
    Vec values, loadings;
};

TEST(PrincipalFactor, AgreesWithREigenAndStopsScalingAtTheFirstNegativeEigenvalue) {
    const std::vector<PrincipalCase> cases = {
        {"correlation matrix",
         0,
         8,
         {4.6728795979678113, 1.7709828448682443, 0.48103549047759553, 0.42144078145439545, 0.23322125675369965,
          0.18667351838819257, 0.13730386984432047, 0.096462640245733922},
         {-0.85943733917022014,  -0.84158659559853444,  -0.81313935301024076, -0.8395764676895674,
          -0.75803117498776484,  -0.67424621853490962,  -0.61721925951044831, -0.67060865475484666,
          -0.37227388067143552,  -0.44104831576671094,  -0.4585937194348092,  -0.39533129741021289,
          0.52465074614402363,   0.53326852445985007,   0.58011318129285272,  0.41846304957731584,
          -0.070314903206299614, 0.078473868065770003,  0.010586055641234925, -0.10055014730806007,
          -0.14793337477286475,  -0.050793040983703137, -0.2919093929168603,  0.59163793838851952,
          0.069761639893683378,  -0.044209067545486612, 0.030487191573892389, -0.080377067495227189,
          0.074324941077323806,  0.46273863741618582,   -0.40868157620700818, -0.14338004539098831,
          -0.19721186879956157,  0.16464189705079449,   0.26135657946783974,  -0.22148876017712701,
          -0.14281668283697813,  0.10599483104929698,   0.1241947143247203,   -0.052928372409736552,
          -0.065644088543311552, -0.031150043614259583, 0.1695198784153126,   -0.10838753357451464,
          0.31112384482323419,   -0.17705534371386925,  -0.11159365163657957, -0.017590211971907826,
          0.23566037716411903,   0.10319255400297317,   -0.089628789940961226, -0.24542901241186274,
          0.0097481076011659857, -0.041492730563470422, 0.029734005386339094, -0.01224131488257388,
          0.1192948652501106,    -0.2244322012601121,   0.14958973514776586,  -0.034830828793332783,
          -0.073703288687800503, 0.0021429897829658559, 0.038932980202181486, 0.036314498429588532}},
        {"squared multiple correlations on the diagonal",
         2,
         4,
         {4.4098442720126991, 1.4609179580054812, 0.0701769743087374, 0.026634677017172786, -0.019028041086164071,
          -0.073126492789976266, -0.099420780423094712, -0.12850702573664771},
         {-0.85664614756156365, -0.84600232740890879, -0.80952815751326102, -0.83216049001650561,
          -0.72835959399383277, -0.62651225385689402, -0.5666447981428161,  -0.6069128135819809,
          -0.31662010541489122, -0.3976592395968464,  -0.4018385376358044,  -0.33511616584373544,
          0.53664652507735822,  0.49447815551735241,  0.5162153907575967,   0.36025445487911634,
          -0.10860904243557823, 0.12205991846056399,  0.086204637140993579, -0.12806441536199023,
          -0.053297417542107095, 0.026246717040211271, -0.041980377645192968, 0.11982835886995313,
          0.058880679145631415, -0.032333124645818674, 0.018383919793230501, -0.047925034379227856,
          0.01766017675266485,  0.095105659552173427, -0.097431538810963184, -0.025251954124073855}},
    };
    const tv_long p = 8;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Vec R(kHarman23.size());
        ASSERT_EQ(Reduction(kHarman23.data(), R.data(), p, c.method), StatusOk);
        const Vec before = R;
        Guarded<double> V(p * p, kSentinel, kSentinel), lambda(p, kSentinel, kSentinel);
        tv_long m = -1;
        ASSERT_EQ(PrincipalFactor(R.data(), p, V.data(), lambda.data(), &m), StatusOk);
        EXPECT_EQ(R, before);  // R is not changed
        EXPECT_TRUE(V.intact() && lambda.intact());
        EXPECT_EQ(m, c.q);
        for (tv_long j = 0; j < p; ++j) {
            EXPECT_TRUE(within(lambda[j], c.values[j], tvtest::abs_tol(1e-11))) << j;
            if (j > 0) {
                EXPECT_GE(lambda[j - 1], lambda[j]);
            }
        }
        const Vec got(V.data(), V.data() + p * p);
        expect_columns(got, c.loadings, p, c.q, 2e-6, false);
        // The columns from the first negative eigenvalue on stay unit vectors.
        for (tv_long j = c.q; j < p; ++j) {
            EXPECT_TRUE(within(VectorSumSQ(V.data() + j * p, p), 1.0, tvtest::abs_tol(1e-13))) << j;
        }
    }
}

TEST(PrincipalFactor, IdentityAndIndefiniteMatrices) {
    // The identity: eigenvalues 1 (up to the rounding of Jacobi's one
    // obligatory rotation), every column scaled, the columns orthonormal.
    for (tv_long p : {1, 2, 5}) {
        SCOPED_TRACE(p);
        Vec I(static_cast<std::size_t>(p) * p, 0.0);
        MatrixUnit(I.data(), p);
        Vec V(I.size(), kSentinel), lambda(p, kSentinel), VtV(I.size());
        tv_long m = -1;
        ASSERT_EQ(PrincipalFactor(I.data(), p, V.data(), lambda.data(), &m), StatusOk);
        EXPECT_EQ(m, p);
        for (double l : lambda) EXPECT_TRUE(within(l, 1.0, tvtest::ulps(2)));
        MatrixTMultiplyMatrix(V.data(), V.data(), VtV.data(), p, p, p);
        for (std::size_t q = 0; q < VtV.size(); ++q) EXPECT_TRUE(within(VtV[q], I[q], tvtest::abs_tol(1e-15)));
        if (p == 1) {
            EXPECT_BITS(V[0], 1.0);
        }
    }
    // Eigenvalues 3, 1 and -1 (R: eigen(matrix(c(1, 2, 0, 2, 1, 0, 0, 0, 1), 3))):
    // two columns scaled, the last a unit eigenvector (0.7071, -0.7071, 0) up to sign.
    const Vec A = {1, 2, 0, 2, 1, 0, 0, 0, 1};
    Vec V(9, kSentinel), lambda(3, kSentinel);
    tv_long m = -1;
    ASSERT_EQ(PrincipalFactor(A.data(), 3, V.data(), lambda.data(), &m), StatusOk);
    EXPECT_EQ(m, 2);
    const Vec want = {1, 1, 0, 0, 0, 1, 0.70710678118654752, -0.70710678118654752, 0};
    const Vec scaled = {std::sqrt(1.5), std::sqrt(1.5), 0, 0, 0, 1, want[6], want[7], 0};
    const double values[] = {3, 1, -1};
    for (int j = 0; j < 3; ++j) EXPECT_TRUE(within(lambda[j], values[j], tvtest::abs_tol(1e-14)));
    expect_columns(V, scaled, 3, 3, 1e-14, false);
}

// Bad input: sizes <= 0 and sizes whose square leaves 32 bits return at once
// (only *m = 0 is written); NaN data and a constant variable (its row and
// column of the correlation matrix are 0) run through and stay in bounds.
TEST(PrincipalFactor, BadInput) {
    struct Row {
        const char* what;
        tv_long p;
        tv_long status;
    };
    for (const Row& r : std::vector<Row>{{"p = 0", 0, StatusDegenerate},
                                         {"p < 0", -4, StatusDegenerate},
                                         {"p * p beyond 32 bits", kHuge, StatusNoMemory}}) {
        SCOPED_TRACE(r.what);
        Guarded<double> R(4, 1.0, kSentinel), V(4, kSentinel, kSentinel), lambda(2, kSentinel, kSentinel);
        tv_long m = -1;
        EXPECT_EQ(PrincipalFactor(R.data(), r.p, V.data(), lambda.data(), &m), r.status);
        EXPECT_EQ(m, 0);
        for (int q = 0; q < 4; ++q) EXPECT_BITS(V[q], kSentinel);
        EXPECT_TRUE(V.intact() && lambda.intact() && R.intact());
    }

    // Three observations of a constant and two varying variables.
    const Vec X = {2, 2, 2, 1, 4, 3, 0.5, -1, 2};
    Vec C(9);
    CorrelationMatrix(X.data(), C.data(), 3, 3);
    Vec withNaN = kAbility;
    withNaN[7] = kNaN;
    withNaN[12] = kNaN;
    for (const Vec* R : {&C, &withNaN}) {
        const tv_long p = R == &C ? 3 : 6;
        Guarded<double> V(p * p, kSentinel, kSentinel), lambda(p, kSentinel, kSentinel);
        tv_long m = -1;
        const tv_long status = PrincipalFactor(R->data(), p, V.data(), lambda.data(), &m);
        EXPECT_TRUE(status == StatusOk || status == StatusNotConverged) << status;
        EXPECT_TRUE(m >= 0 && m <= p);
        EXPECT_TRUE(V.intact() && lambda.intact());
    }
}

// pct = colSums(L^2) / (sum(diag(R)) / 100) for L the first three principal
// factors of Harman23.cor$cov; for principal factors of a correlation matrix
// that is 100 lambda_j / p.
TEST(PercentOfVariance, AgreesWithRAndWithTheEigenvalues) {
    const tv_long p = 8;
    Vec V(p * p), lambda(p);
    tv_long q = 0;
    ASSERT_EQ(PrincipalFactor(kHarman23.data(), p, V.data(), lambda.data(), &q), StatusOk);
    Guarded<double> pct(3, kSentinel, kSentinel);
    PercentOfVariance(kHarman23.data(), p, V.data(), pct.data(), 3);
    EXPECT_TRUE(pct.intact());
    const double want[] = {58.410994974597642, 22.137285560853062, 6.0129436309699447};
    for (int j = 0; j < 3; ++j) {
        EXPECT_TRUE(within(pct[j], want[j], rel(1e-13))) << j;
        EXPECT_TRUE(within(pct[j], 100 * lambda[j] / p, rel(1e-13))) << j;
    }

    // m <= 0 writes nothing; p <= 0 or p*p beyond 32 bits gives NaN.
    Guarded<double> none(1, kSentinel, kSentinel);
    PercentOfVariance(kHarman23.data(), p, V.data(), none.data(), 0);
    EXPECT_BITS(none[0], kSentinel);
    for (tv_long bad : {tv_long{0}, tv_long{-1}, kHuge}) {
        Guarded<double> out(2, kSentinel, kSentinel);
        PercentOfVariance(kHarman23.data(), bad, V.data(), out.data(), 2);
        EXPECT_TRUE(std::isnan(out[0]) && std::isnan(out[1]) && out.intact()) << bad;
    }
}

// ---- Reduction ----

// A <- abs(R); diag(A) <- 0 on R <- Harman23.cor$cov; p <- 8, then the diagonal:
//   1: apply(A, 1, max)            2: 1 - 1/diag(solve(R))
//   3: rowSums(A)/(p - 1)
//   triad: sapply(1:p, function(j) { x <- A[j, ]; k <- which.max(x); x[k] <- 0;
//                                    l <- which.max(x); A[j, k] * A[j, l] / abs(R[k, l]) })
struct ReductionCase {
    tv_long method;
    Vec diagonal;
    tvtest::Tolerance tol;
};

TEST(Reduction, DiagonalsAgreeWithRAndTheRestIsACopy) {
    const Vec triad = {0.87979903147699756, 0.92587080745341599, 0.83830378250591031, 0.83869267139479908,
                       0.95413379073756432, 0.60855616438356164, 0.55851706036745397, 0.47629002624671907};
    const std::vector<ReductionCase> cases = {
        {0, {1, 1, 1, 1, 1, 1, 1, 1}, tvtest::exact()},
        {1, {0.859, 0.881, 0.881, 0.859, 0.762, 0.762, 0.730, 0.629}, tvtest::exact()},
        {2,
         {0.81620091121946048, 0.84931371129111688, 0.80057816166953, 0.78843663013602328, 0.74883067622905697,
          0.60414882770787515, 0.56219059204441979, 0.47779203101073298},
         rel(1e-13)},
        {3,
         {0.58057142857142863, 0.56385714285714283, 0.53828571428571437, 0.56328571428571428, 0.54085714285714281,
          0.47057142857142858, 0.42771428571428566, 0.46457142857142852},
         rel(1e-15)},
        {4, triad, rel(1e-15)},
        {-1, triad, rel(1e-15)},
        {1000, triad, rel(1e-15)},
    };
    const tv_long p = 8;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        Guarded<double> Rh(p * p, kSentinel, kSentinel);
        ASSERT_EQ(Reduction(kHarman23.data(), Rh.data(), p, c.method), StatusOk);
        EXPECT_TRUE(Rh.intact());
        for (tv_long j = 0; j < p; ++j)
            for (tv_long i = 0; i < p; ++i) {
                const double got = Rh[i + j * p];
                if (i == j) {
                    EXPECT_TRUE(within(got, c.diagonal[j], c.tol)) << j;
                } else {
                    EXPECT_BITS(got, kHarman23[i + j * p]);
                }
            }
    }
}

TEST(Reduction, SingularAndSmallMatricesKeepTheirDiagonal) {
    // A singular R (variables 1 and 2 equal): the squared multiple
    // correlations keep the diagonal and report success.
    const Vec singular = {1, 0.5, 0.5, 0.5, 1, 1, 0.5, 1, 1};
    Vec Rh(9, kSentinel);
    EXPECT_EQ(Reduction(singular.data(), Rh.data(), 3, 2), StatusOk);
    EXPECT_EQ(Rh, singular);

    // The triad needs three variables; with two, Rh holds the copy.
    const Vec two = {1, 0.3, 0.3, 1};
    Vec Rh2(4, kSentinel);
    EXPECT_EQ(Reduction(two.data(), Rh2.data(), 2, 5), StatusDegenerate);
    EXPECT_EQ(Rh2, two);
    EXPECT_EQ(Reduction(two.data(), Rh2.data(), 2, 1), StatusOk);  // the other methods take p = 2
    EXPECT_EQ(Rh2, (Vec{0.3, 0.3, 0.3, 0.3}));

    // r_12 = 0: variable 0's triad |r_01| |r_02| / |r_12| has the divisor 0,
    // so its diagonal stays.  Variables 1 and 2 have one non-zero correlation
    // each: the second maximum is 0 (at position l = 0, r_kl = r_00 = 1), and
    // so is their triad.
    const Vec R3 = {1, 0.6, 0.4, 0.6, 1, 0, 0.4, 0, 1};
    Vec Rh3(9, kSentinel);
    EXPECT_EQ(Reduction(R3.data(), Rh3.data(), 3, 5), StatusOk);
    EXPECT_BITS(Rh3[0], 1.0);
    EXPECT_BITS(Rh3[4], 0.0);
    EXPECT_BITS(Rh3[8], 0.0);
    for (int q : {1, 2, 3, 5, 6, 7}) EXPECT_BITS(Rh3[q], R3[q]);
}

TEST(Reduction, BadInput) {
    struct Row {
        const char* what;
        tv_long p, method, status;
    };
    const Vec R(4, 0.5);
    for (const Row& r : std::vector<Row>{{"p = 0", 0, 1, StatusDegenerate},
                                         {"p < 0", -2, 2, StatusDegenerate},
                                         {"p * p beyond 32 bits", kHuge, 3, StatusNoMemory}}) {
        SCOPED_TRACE(r.what);
        Guarded<double> Rh(4, kSentinel, kSentinel);
        EXPECT_EQ(Reduction(R.data(), Rh.data(), r.p, r.method), r.status);
        for (int q = 0; q < 4; ++q) EXPECT_BITS(Rh[q], kSentinel);
        EXPECT_TRUE(Rh.intact());
    }
    // NaN data: every method returns and writes only Rh.
    Vec withNaN = kHarman23;
    withNaN[1] = withNaN[8] = kNaN;
    for (tv_long method = 0; method <= 5; ++method) {
        Guarded<double> Rh(64, kSentinel, kSentinel);
        EXPECT_EQ(Reduction(withNaN.data(), Rh.data(), 8, method), StatusOk) << method;
        EXPECT_TRUE(Rh.intact());
    }
}

// ---- MaximumLikelihood ----

// The pass loop written out: U = diag(1 - h) with h the diagonal of the full
// product A A', R W - I as a difference of full matrices.
struct MlResult {
    tv_long status = 0, m = -1;
    Vec L, h;
};

MlResult literal_maximum_likelihood(const Vec& R, tv_long p, tv_long mreq) {
    MlResult r;
    r.L.assign(static_cast<std::size_t>(p) * p, kSentinel);
    r.h.assign(p, kSentinel);
    tv_long q = 0;
    r.status = PrincipalFactor(R.data(), p, r.L.data(), r.h.data(), &q);
    if (r.status != StatusOk) return r;
    const tv_long m = mreq > 0 && mreq < q ? mreq : q;
    r.m = m;
    const std::size_t pm = static_cast<std::size_t>(p) * m, pp = static_cast<std::size_t>(p) * p,
                      mm = static_cast<std::size_t>(m) * m;
    Vec A(r.L.begin(), r.L.begin() + static_cast<std::ptrdiff_t>(pm)), AAt(pp), U(pp), W(pp), AtW(pm), M(mm), V(mm),
        D(mm), RW(pp), T(pm), A_new(pm);
    for (int pass = 0; pass < 10000; ++pass) {
        MatrixMultiplyMatrixT(A.data(), A.data(), AAt.data(), p, m, p);
        for (tv_long i = 0; i < p; ++i) r.h[i] = AAt[i + static_cast<std::size_t>(i) * p];
        for (auto& u : U) u = 0.0;
        for (tv_long i = 0; i < p; ++i) U[i + static_cast<std::size_t>(i) * p] = 1.0 - r.h[i];
        if ((r.status = InverseMatrix(U.data(), W.data(), p)) != StatusOk) return r;
        MatrixTMultiplyMatrix(A.data(), W.data(), AtW.data(), m, p, p);
        MatrixMultiplyMatrix(AtW.data(), A.data(), M.data(), m, p, m);
        tv_long rotations = 0;
        if ((r.status = Jacobi(M.data(), m, 1e-6, &rotations, V.data())) != StatusOk) return r;
        MatrixMultiplyMatrix(A.data(), V.data(), r.L.data(), p, m, m);
        if ((r.status = InverseMatrix(M.data(), D.data(), m)) != StatusOk) return r;
        Vec I(pp);
        MatrixUnit(I.data(), p);
        MatrixMultiplyMatrix(R.data(), W.data(), RW.data(), p, p, p);
        MatrixMinusMatrix(RW.data(), I.data(), static_cast<tv_long>(pp));
        MatrixMultiplyMatrix(RW.data(), r.L.data(), T.data(), p, p, m);
        MatrixMultiplyMatrix(T.data(), D.data(), A_new.data(), p, m, m);
        double change = 0.0;
        for (std::size_t k = 0; k < pm; ++k) change += std::fabs(A_new[k] - A[k]);
        if (change < 0.001) return r;
        A = A_new;
    }
    r.status = StatusNotConverged;
    return r;
}

MlResult maximum_likelihood(const Vec& R, tv_long p, tv_long mreq) {
    MlResult r;
    Guarded<double> L(static_cast<std::size_t>(p) * p, kSentinel, kSentinel), h(p, kSentinel, kSentinel);
    r.status = MaximumLikelihood(R.data(), p, L.data(), h.data(), mreq, &r.m);
    EXPECT_TRUE(L.intact() && h.intact());
    r.L.assign(L.data(), L.data() + L.size());
    r.h.assign(h.data(), h.data() + h.size());
    return r;
}

// R: factanal(factors = m, covmat = R, n.obs = 112, rotation = "none",
//             control = list(opt = list(factr = 1))) on the ability matrix;
// f$loadings[, ] and f$uniquenesses.  The passes stop once the loadings move
// by less than 0.001 in all, which leaves them a few thousandths from the
// maximum-likelihood solution.
TEST(MaximumLikelihood, SettlesOnTheFactanalSolution) {
    struct Case {
        tv_long m;
        Vec loadings, uniquenesses;
    };
    const std::vector<Case> cases = {
        {1,
         {0.68220310748373414, 0.38395442543506364, 0.50181107184314977, 0.29978691032111077, 0.87651805098906443,
          0.84868067320352902},
         {0.53459891406450089, 0.85257900424352306, 0.74818564239194829, 0.91012780490449829, 0.23171610454963532,
          0.27974111399567597}},
        {2,
         {0.64752635784638757, 0.34743157598444141, 0.47108160520587289, 0.25302056775589926, 0.96405849479769012,
          0.815401018925072, 0.35423924652908473, 0.53847853562684489, 0.7482663703436836, 0.4081165828097813,
          -0.13468282088239322, -0.039151547871240984},
         {0.45522417233411089, 0.58933216482536022, 0.21817956022897028, 0.76942144482187536, 0.05245175637262342,
          0.33358833531632598}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m);
        const MlResult r = maximum_likelihood(kAbility, 6, c.m);
        ASSERT_EQ(r.status, StatusOk);
        ASSERT_EQ(r.m, c.m);
        expect_columns(r.L, c.loadings, 6, c.m, 5e-3, true);
        for (int i = 0; i < 6; ++i) EXPECT_TRUE(within(1 - r.h[i], c.uniquenesses[i], tvtest::abs_tol(2e-3))) << i;
    }
}

TEST(MaximumLikelihood, FactorCountsSingularUniquenessesAndThePassLimit) {
    struct Case {
        const char* what;
        const Vec* R;
        tv_long p, mreq, m, status;
    };
    Vec withNaN = kAbility, withInf = kAbility;
    withNaN[7] = withNaN[12] = kNaN;
    withInf[20] = withInf[25] = tvtest::kInf;
    // Harman23 has q = 8 scaled principal factors; with all eight the
    // communalities are 1, the uniquenesses 0, and the first inversion fails.
    // Three factors of the ability tests are a Heywood case: one uniqueness
    // drifts through 0 and the passes never settle.
    const std::vector<Case> cases = {
        {"mreq = 0 takes all q", &kHarman23, 8, 0, 8, StatusDegenerate},
        {"negative mreq takes all q", &kHarman23, 8, -3, 8, StatusDegenerate},
        {"mreq = q", &kHarman23, 8, 8, 8, StatusDegenerate},
        {"mreq > q", &kHarman23, 8, 12, 8, StatusDegenerate},
        {"0 < mreq < q", &kHarman23, 8, 2, 2, StatusOk},
        {"Heywood case reaches the pass limit", &kAbility, 6, 3, 3, StatusNotConverged},
        {"NaN data", &withNaN, 6, 2, 2, StatusNotConverged},
        {"infinite data", &withInf, 6, 2, 2, StatusNotConverged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const MlResult got = maximum_likelihood(*c.R, c.p, c.mreq);
        const MlResult want = literal_maximum_likelihood(*c.R, c.p, c.mreq);
        EXPECT_EQ(got.status, c.status);
        EXPECT_EQ(got.m, c.m);
        EXPECT_EQ(want.status, c.status);
        for (std::size_t k = 0; k < got.L.size(); ++k) EXPECT_BITS(got.L[k], want.L[k]);
        for (std::size_t k = 0; k < got.h.size(); ++k) EXPECT_BITS(got.h[k], want.h[k]);
    }
    // After the failed inversion L still holds the principal factors and h
    // the communalities of that pass (1 within Jacobi's accuracy).
    const MlResult all = maximum_likelihood(kHarman23, 8, 0);
    Vec V(64), lambda(8);
    tv_long q = 0;
    ASSERT_EQ(PrincipalFactor(kHarman23.data(), 8, V.data(), lambda.data(), &q), StatusOk);
    EXPECT_EQ(all.L, V);
    for (double h : all.h) EXPECT_TRUE(within(h, 1.0, tvtest::abs_tol(1e-6)));
}

TEST(MaximumLikelihood, MatchesThePassLoopAsWrittenOnRandomCorrelationMatrices) {
    tvtest::Lcg r(0xFAC70001ull);
    int settled = 0;
    for (int trial = 0; trial < 40; ++trial) {
        const tv_long p = r.count(2, 8), n = p + r.count(1, 30);
        Vec X(static_cast<std::size_t>(n) * p), R(static_cast<std::size_t>(p) * p);
        for (auto& x : X) x = r.in(-1, 1);
        // A common factor in the first half of the variables.
        for (tv_long i = 0; i < n; ++i) {
            const double f = r.in(-1, 1);
            for (tv_long j = 0; j < p / 2 + 1; ++j) X[i + static_cast<std::size_t>(j) * n] += f;
        }
        CorrelationMatrix(X.data(), R.data(), n, p);
        const tv_long mreq = r.count(-1, p);
        SCOPED_TRACE(testing::Message() << "trial " << trial << " p=" << p << " mreq=" << mreq);
        const MlResult got = maximum_likelihood(R, p, mreq), want = literal_maximum_likelihood(R, p, mreq);
        ASSERT_EQ(got.status, want.status);
        EXPECT_EQ(got.m, want.m);
        settled += got.status == StatusOk;
        for (std::size_t k = 0; k < got.L.size(); ++k) EXPECT_BITS(got.L[k], want.L[k]);
        for (std::size_t k = 0; k < got.h.size(); ++k) EXPECT_BITS(got.h[k], want.h[k]);
    }
    EXPECT_GE(settled, 5);  // many draws take all q factors, whose uniquenesses are 0
}

TEST(MaximumLikelihood, BadInput) {
    // Sizes: PrincipalFactor's status, with *m and the arrays untouched.
    for (tv_long p : {tv_long{0}, tv_long{-1}, kHuge}) {
        Guarded<double> R(4, 1.0, kSentinel), L(4, kSentinel, kSentinel), h(2, kSentinel, kSentinel);
        tv_long m = -7;
        EXPECT_EQ(MaximumLikelihood(R.data(), p, L.data(), h.data(), 1, &m), p == kHuge ? StatusNoMemory : StatusDegenerate);
        EXPECT_EQ(m, -7);
        for (int q = 0; q < 4; ++q) EXPECT_BITS(L[q], kSentinel);
        EXPECT_TRUE(L.intact() && h.intact() && R.intact());
    }
    // NaN data never settle: the passes run to their limit.
    Vec withNaN = kAbility;
    withNaN[7] = withNaN[12] = kNaN;
    const MlResult nan = maximum_likelihood(withNaN, 6, 2);
    EXPECT_EQ(nan.status, StatusNotConverged);
    EXPECT_EQ(nan.m, 2);
    // A negative definite matrix has no scaled factor: m = 0, communalities 0.
    const Vec negative = {-1, 0.5, 0.5, -1};
    const MlResult none = maximum_likelihood(negative, 2, 1);
    EXPECT_EQ(none.status, StatusOk);
    EXPECT_EQ(none.m, 0);
    EXPECT_EQ(none.h, (Vec{0.0, 0.0}));
}

// ---- Wilks ----

// S <- R; diag(S) <- dg for the ability matrix R, then
// pchisq(112 * log(det(R) / det(S)), (6 - m) * (6 - m + 1) / 2, lower.tail = FALSE)
// (the unit-diagonal copy of S is R).
TEST(Wilks, AgreesWithTheChiSquareTailFromR) {
    struct Case {
        double diagonal;
        tv_long m;
        double probability;
    };
    const std::vector<Case> cases = {
        {0.99, 0, 0.85023572093913069},  {0.99, 1, 0.49288496217447569},   {0.99, 2, 0.1540911096729139},
        {0.99, 3, 0.025144541538235563}, {0.99, 5, 0.00014514164780795227}, {0.98, 0, 0.10539361316992638},
        {0.98, 1, 0.014406479011604209}, {0.98, 2, 0.0010851403209789614},  {0.98, 4, 1.8721155404800677e-06},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.diagonal << " " << c.m);
        Guarded<double> S(kAbility, kSentinel);
        for (int i = 0; i < 6; ++i) S[i * 7] = c.diagonal;
        Vec crout(S.data(), S.data() + 36);
        const double det = Krauth(crout.data(), 6, 1e-9);
        EXPECT_TRUE(within(Wilks(S.data(), 6, c.m, 112), c.probability, rel(1e-9)));
        EXPECT_TRUE(S.intact());
        ASSERT_GT(det, 0.0);
        EXPECT_EQ(Vec(S.data(), S.data() + 36), crout);  // S holds its Crout factors
    }
}

TEST(Wilks, NoTestCasesAndBadInput) {
    struct Case {
        const char* what;
        Vec S;
        tv_long p, m, n;
        double result;
        bool unchanged;
    };
    Vec indefinite = kAbility;  // the unit-diagonal copy has a negative determinant
    indefinite[1] = indefinite[6] = 0.99;
    indefinite[2] = indefinite[12] = -0.99;
    // S of 3 observations on 4 variables is singular: d = 0, the statistic is
    // infinite and its upper tail 0.
    const Vec X = {1, 2, 4, 3, 1, 2, 0, 5, 1, 2, 2, 7};
    Vec few(16);
    CovMatrix(X.data(), few.data(), 3, 4);
    Vec nan = kAbility;
    nan[0] = kNaN;
    const std::vector<Case> cases = {
        {"m = p", kAbility, 6, 6, 112, 0.0, true},
        {"m > p", kAbility, 6, 9, 112, 0.0, true},
        {"unit-diagonal copy not positive", indefinite, 6, 1, 112, 0.0, true},
        {"fewer observations than variables", few, 4, 1, 3, 0.0, false},
        {"NaN data", nan, 6, 1, 112, kNaN, false},
        {"p = 0", kAbility, 0, 0, 112, kNaN, true},
        {"p < 0", kAbility, -6, 0, 112, kNaN, true},
        {"m < 0", kAbility, 6, -1, 112, kNaN, true},
        {"n = 0", kAbility, 6, 1, 0, kNaN, true},
        {"n < 0", kAbility, 6, 1, -5, kNaN, true},
        {"p * p beyond 32 bits", kAbility, kHuge, 1, 112, kNaN, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Guarded<double> S(c.S, kSentinel);
        EXPECT_BITS(Wilks(S.data(), c.p, c.m, c.n), c.result);
        EXPECT_TRUE(S.intact());
        if (c.unchanged) {
            EXPECT_EQ(Vec(S.data(), S.data() + c.S.size()), c.S);
        }
    }
}

// ---- Varimax ----

// The sweep as written: u and v stored, each sum its own loop.
tv_long literal_varimax(Vec& L, tv_long p, tv_long m) {
    Vec h(p), u(p), v(p);
    auto at = [&](tv_long i, tv_long j) -> double& { return L[i + static_cast<std::size_t>(j) * p]; };
    for (tv_long i = 0; i < p; ++i) {
        double s = 0.0;
        for (tv_long j = 0; j < m; ++j) s += at(i, j) * at(i, j);
        h[i] = std::sqrt(s);
    }
    for (tv_long j = 0; j < m; ++j)
        for (tv_long i = 0; i < p; ++i) {
            if (h[i] == 0.0) return StatusDegenerate;
            at(i, j) = at(i, j) / h[i];
        }
    double previous = 0.0, criterion = 0.0;
    int sweeps = 0;
    do {
        previous = criterion;
        for (tv_long i = 0; i < m; ++i)
            for (tv_long j = i + 1; j < m; ++j) {
                for (tv_long r = 0; r < p; ++r) {
                    u[r] = at(r, i) * at(r, i) - at(r, j) * at(r, j);
                    v[r] = 2.0 * at(r, i) * at(r, j);
                }
                double A = 0, B = 0, Cs = 0, Ds = 0;
                for (tv_long r = 0; r < p; ++r) A += u[r];
                for (tv_long r = 0; r < p; ++r) B += v[r];
                for (tv_long r = 0; r < p; ++r) Cs += u[r] * u[r] - v[r] * v[r];
                for (tv_long r = 0; r < p; ++r) Ds += u[r] * v[r];
                const double num = 2.0 * (Ds - A * B / p), den = Cs - (A * A - B * B) / p;
                double angle = tv::internal::atan(num / den);
                if (num / den > 0 && num < 0) angle -= 3.141592653589793;
                if (num / den < 0 && num > 0) angle += 3.141592653589793;
                const double phi = angle / 4.0;
                if (!(std::fabs(phi) >= 1e-6)) continue;
                const double c = tv::internal::cos(phi), s = tv::internal::sin(phi);
                for (tv_long r = 0; r < p; ++r) {
                    const double x = at(r, i), y = at(r, j);
                    at(r, i) = x * c + y * s;
                    at(r, j) = -x * s + y * c;
                }
            }
        criterion = 0.0;
        for (tv_long j = 0; j < m; ++j) {
            double s4 = 0.0, s2 = 0.0;
            for (tv_long r = 0; r < p; ++r) s4 += (at(r, j) * at(r, j)) * (at(r, j) * at(r, j));
            for (tv_long r = 0; r < p; ++r) s2 += at(r, j) * at(r, j);
            criterion += p * s4 - s2 * s2;
        }
        ++sweeps;
    } while (std::fabs(previous - criterion) > 1e-6 && sweeps < 100);
    for (tv_long j = 0; j < m; ++j)
        for (tv_long i = 0; i < p; ++i) at(i, j) = at(i, j) * h[i];
    return std::fabs(previous - criterion) > 1e-6 ? StatusNotConverged : StatusOk;
}

// R: varimax(L, normalize = TRUE, eps = 1e-14)$loadings on
//   the first three principal factors of Harman23.cor$cov
//     (e <- eigen(R, symmetric = TRUE); e$vectors[, 1:3] %*% diag(sqrt(e$values[1:3])))
//   the two maximum-likelihood factors of the ability tests
//     (factanal(factors = 2, covmat = R, n.obs = 112, rotation = "none",
//               control = list(opt = list(factr = 1)))$loadings).
// R maximises the same criterion by its own iteration; the sweeps stop once
// the criterion moves by at most 1e-6, within a few 1e-6 of R's optimum.
TEST(Varimax, AgreesWithRNormalisedVarimax) {
    struct Case {
        const char* what;
        tv_long p, m;
        Vec L, want;
    };
    const std::vector<Case> cases = {
        {"Harman23, three principal factors", 8, 3,
         {-0.85943733917022014, -0.84158659559853444, -0.81313935301024076, -0.8395764676895674, -0.75803117498776484,
          -0.67424621853490962, -0.61721925951044831, -0.67060865475484666, -0.37227388067143552, -0.44104831576671094,
          -0.4585937194348092, -0.39533129741021289, 0.52465074614402363, 0.53326852445985007, 0.58011318129285272,
          0.41846304957731584, -0.070314903206299614, 0.078473868065770003, 0.010586055641234925, -0.10055014730806007,
          -0.14793337477286475, -0.050793040983703137, -0.2919093929168603, 0.59163793838851952},
         {-0.9023307439907019, -0.92341573700842161, -0.91672689663464402, -0.90350509018336866, -0.258831211883712,
          -0.18306121467215258, -0.12379621693533326, -0.21485515019728721, 0.24505170529490627, 0.12592448576408038,
          0.12427400298147126, 0.22924687408335023, 0.86627082917604414, 0.78636620165797411, 0.88418915347529081,
          0.44501670025331896, 0.088957619034655433, 0.20098796787676923, 0.1256329600963898, 0.049094140888315971,
          0.23309913197598792, 0.29946619838197031, 0.07473987317743358, 0.85478660656541572}},
        {"ability, two maximum-likelihood factors", 6, 2,
         {0.64752635784638757, 0.34743157598444141, 0.47108160520587289, 0.25302056775589926, 0.96405849479769012,
          0.815401018925072, 0.35423924652908473, 0.53847853562684489, 0.7482663703436836, 0.4081165828097813,
          -0.13468282088239322, -0.039151547871240984},
         {0.50113772217714148, 0.15801385239404975, 0.20847652085989665, 0.10999502352018112, 0.95680178296523866,
          0.78547184775261369, 0.54188265454654272, 0.62104706405670684, 0.85927759193453057, 0.46741806519714818,
          0.17910497409889825, 0.22236375998092528}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Guarded<double> L(c.L, kSentinel);
        ASSERT_EQ(Varimax(L.data(), c.p, c.m), StatusOk);
        EXPECT_TRUE(L.intact());
        const Vec got(L.data(), L.data() + L.size());
        expect_columns(got, c.want, c.p, c.m, 5e-6, true);
        Vec literal = c.L;
        EXPECT_EQ(literal_varimax(literal, c.p, c.m), StatusOk);
        for (std::size_t q = 0; q < got.size(); ++q) EXPECT_BITS(got[q], literal[q]);
    }
}

TEST(Varimax, MatchesTheSweepAsWrittenOnRandomLoadings) {
    tvtest::Lcg r(0xFAC70002ull);
    for (int trial = 0; trial < 200; ++trial) {
        const tv_long p = r.count(1, 30), m = r.count(1, 6);
        Vec L(static_cast<std::size_t>(p) * m);
        const int kind = trial % 4;
        for (auto& x : L) {
            const double u = r.next();
            x = kind == 1 ? std::floor(u * 5) - 2 : (kind == 2 ? (u - 0.5) * 1e6 : u * 2 - 1);
        }
        if (kind == 3 && p > 1) L[r.below(static_cast<int>(L.size()))] = -0.0;
        SCOPED_TRACE(testing::Message() << "trial " << trial << " p=" << p << " m=" << m);
        Vec got = L, want = L;
        ASSERT_EQ(Varimax(got.data(), p, m), literal_varimax(want, p, m));
        for (std::size_t q = 0; q < got.size(); ++q) EXPECT_BITS(got[q], want[q]);
    }
}

// Rows evenly spread on the unit circle: the criterion is the same for every
// rotation, so each angle comes from rounding noise.  With 400000 rows that
// noise moves the criterion by more than 1e-6 from sweep to sweep, and the
// sweeps run to their limit; the rows are scaled back all the same (100
// rotations leave their lengths within a few ulps of 1).
TEST(Varimax, FlatCriterionReachesTheSweepLimit) {
    const tv_long p = 400000;
    Vec L(2 * static_cast<std::size_t>(p));
    for (tv_long i = 0; i < p; ++i) {
        const double t = 6.283185307179586 * i / p;
        L[i] = tv::internal::cos(t);
        L[i + p] = tv::internal::sin(t);
    }
    Vec literal = L;
    ASSERT_EQ(Varimax(L.data(), p, 2), StatusNotConverged);
    ASSERT_EQ(literal_varimax(literal, p, 2), StatusNotConverged);
    for (std::size_t q = 0; q < L.size(); ++q) ASSERT_EQ(tvtest::bits(L[q]), tvtest::bits(literal[q])) << q;
    for (tv_long i = 0; i < p; i += 997) EXPECT_TRUE(within(std::hypot(L[i], L[i + p]), 1.0, tvtest::abs_tol(1e-13)));
}

TEST(Varimax, OneFactorZeroRowsAndBadInput) {
    // One factor: no pair to rotate, and dividing by h_i = |L_i| and
    // multiplying back is exact.
    const Vec one = {0.3, -0.7, 1e-3, 12.5, -0.0625};
    Vec L1 = one;
    EXPECT_EQ(Varimax(L1.data(), 5, 1), StatusOk);
    EXPECT_EQ(L1, one);

    // A zero row (row 2 of 4) stops the normalisation at column 0, row 2:
    // rows 0 and 1 of column 0 are divided, everything else is untouched.
    const Vec zero_row = {3, 0, 0, 1, 4, 2, 0, 1};
    Guarded<double> L(zero_row, kSentinel);
    EXPECT_EQ(Varimax(L.data(), 4, 2), StatusDegenerate);
    EXPECT_TRUE(L.intact());
    const Vec partial = {0.6, 0, 0, 1, 4, 2, 0, 1};
    for (int q = 0; q < 8; ++q) EXPECT_BITS(L[q], partial[q]);

    struct Row {
        const char* what;
        tv_long p, m, status;
    };
    for (const Row& r : std::vector<Row>{{"p = 0", 0, 2, StatusDegenerate},
                                         {"p < 0", -3, 2, StatusDegenerate},
                                         {"m = 0", 4, 0, StatusDegenerate},
                                         {"m < 0", 4, -2, StatusDegenerate},
                                         {"p * m beyond 32 bits", 1 << 16, 1 << 15, StatusNoMemory}}) {
        SCOPED_TRACE(r.what);
        Guarded<double> G(zero_row, kSentinel);
        EXPECT_EQ(Varimax(G.data(), r.p, r.m), r.status);
        EXPECT_EQ(Vec(G.data(), G.data() + 8), zero_row);
        EXPECT_TRUE(G.intact());
    }
    // NaN loadings: the criterion is NaN after one sweep, which ends the sweeps.
    Guarded<double> N({0.5, kNaN, 0.25, 0.75, 0.1, -0.4}, kSentinel);
    EXPECT_EQ(Varimax(N.data(), 3, 2), StatusOk);
    EXPECT_TRUE(N.intact());
}

}  // namespace
