// Tests of the dissimilarity matrix under its twelve measures, the Gower
// similarity, the mixed-kind correlation matrix and canonical correlation.
#include "support/check.hpp"
#include "tavrel.h"

#include <cmath>
#include <vector>

namespace {

using tvtest::abs_tol;
using tvtest::Guarded;
using tvtest::kNaN;
using tvtest::rel;
using tvtest::ulps;
using tvtest::within;
using Vec = std::vector<double>;
using Codes = std::vector<tv_long>;

constexpr double kSentinel = -777.0;

// Five points on three coordinates, point i's coordinate l at i + 5l.
const Vec kPoints = {1.5, 2, 0.3, 4, 2.2, 3, 1, 2.5, 0, 1.1, -1, 0.5, 2, 3, 1.7};
const Vec kWeights = {2, 0.5, 0.1, 0.5, 1, 0.2, 0.1, 0.2, 1.5};

Vec likeness(const Vec& X, tv_long m, tv_long p, tv_long code, tv_long expected_status = StatusOk) {
    Vec D(static_cast<size_t>(m * m), kSentinel);
    EXPECT_EQ(LikenessMatrix(X.data(), D.data(), kWeights.data(), m, p, code), expected_status) << code;
    return D;
}

TEST(LikenessMatrixTest, DistancesAndCorrelationsAgainstR) {
    // Rscript: X <- matrix(c(1.5,2,0.3,4,2.2, 3,1,2.5,0,1.1, -1,0.5,2,3,1.7), 5, 3)
    //   as.matrix(dist(X)), dist(X, "manhattan"), dist(X, "maximum"), 1 - cor(t(X)),
    //   1 - cor(t(X), method = "spearman"), 1 - cor(t(X), method = "kendall"),
    //   W <- matrix(c(2,.5,.1, .5,1,.2, .1,.2,1.5), 3); sqrt(mahalanobis(X[j,], X[k,], W, inverted = TRUE))
    // (no point has tied coordinates, so both rank coefficients are the classic ones)
    struct Case {
        tv_long code;
        Vec expected;
        tvtest::Tolerance tol;
    };
    const std::vector<Case> cases = {
        {0, {0, 2.5495097567963922, 3.2695565448543631, 5.5901699437494745, 3.3749074061372411, 2.5495097567963922, 0,
             2.7184554438136375, 3.3541019662496847, 1.2206555615733703, 3.2695565448543631, 2.7184554438136375, 0,
             4.57602447545902, 2.3790754506740637, 5.5901699437494745, 3.3541019662496847, 4.57602447545902, 0,
             2.4779023386727732, 3.3749074061372411, 1.2206555615733703, 2.3790754506740637, 2.4779023386727732, 0},
         ulps(2)},
        {1, {0, 4, 4.7000000000000002, 9.5, 5.3000000000000007, 4, 0, 4.7000000000000002, 5.5, 1.5000000000000002,
             4.7000000000000002, 4.7000000000000002, 0, 7.2000000000000002, 3.5999999999999996, 9.5, 5.5,
             7.2000000000000002, 0, 4.2000000000000002, 5.3000000000000007, 1.5000000000000002, 3.5999999999999996,
             4.2000000000000002, 0},
         ulps(2)},
        {2, {0, 2.4135036772294338, 3.9887341350358261, 5.9329587896765306, 3.5385025081240231, 2.4135036772294338, 0,
             3.0405591591021541, 4.0466035140596617, 1.5381807436059003, 3.9887341350358261, 3.0405591591021541, 0,
             5.0616202939375059, 2.5901737393464557, 5.9329587896765306, 4.0466035140596617, 5.0616202939375059, 0,
             2.8532437680646918, 3.5385025081240231, 1.5381807436059003, 2.5901737393464557, 2.8532437680646918, 0},
         rel(1e-14)},
        {3, {0, 2, 3, 4, 2.7000000000000002, 2, 0, 1.7, 2.5, 1.2, 3, 1.7, 0, 3.7000000000000002, 1.9000000000000001, 4,
             2.5, 3.7000000000000002, 0, 1.7999999999999998, 2.7000000000000002, 1.2, 1.9000000000000001,
             1.7999999999999998, 0},
         ulps(0)},
        {4, {0, 0.54104313991736697, 0.92490607385173618, 1.6141323601065038, 1.4193139346887671, 0.54104313991736697,
             0, 1.8514850866846708, 0.58068606531123268, 0.38586763989349626, 0.92490607385173618, 1.8514850866846708, 0,
             1.8330923113952962, 1.9367659069225724, 1.6141323601065038, 0.58068606531123268, 1.8330923113952962, 0,
             0.026014627245453004, 1.4193139346887671, 0.38586763989349626, 1.9367659069225724, 0.026014627245453004, 0},
         abs_tol(1e-15)},
        {5, {0, 0.5, 0.5, 1.5, 1.5, 0.5, 0, 1.5, 0.5, 0.5, 0.5, 1.5, 0, 2, 2, 1.5, 0.5, 2, 0, 0, 1.5, 0.5, 2, 0, 0},
         abs_tol(1e-15)},
        {6, {0, 2.0 / 3, 2.0 / 3, 4.0 / 3, 4.0 / 3, 2.0 / 3, 0, 4.0 / 3, 2.0 / 3, 2.0 / 3, 2.0 / 3, 4.0 / 3, 0, 2, 2,
             4.0 / 3, 2.0 / 3, 2, 0, 0, 4.0 / 3, 2.0 / 3, 2, 0, 0},
         abs_tol(1e-15)},
    };
    for (const Case& c : cases) {
        const Vec D = likeness(kPoints, 5, 3, c.code);
        for (size_t q = 0; q < 25; ++q) EXPECT_TRUE(within(D[q], c.expected[q], c.tol)) << c.code << " " << q;
    }
}

// The measure of one code on copies of u and v, by the library's routines.
double measure(tv_long code, Vec u, Vec v, const double* W) {
    const tv_long p = static_cast<tv_long>(u.size());
    double c = 0.0;
    switch (code) {
        case 0: return Euclid(u.data(), v.data(), p);
        case 1: return CityBlock(u.data(), v.data(), p);
        case 2: return Mahalanobis(u.data(), v.data(), W, p);
        case 3: return Sup(u.data(), v.data(), p);
        case 4: return 1.0 - Pearson(u.data(), v.data(), p);
        case 5: EXPECT_EQ(Spearman(u.data(), v.data(), p, &c), StatusOk); return 1.0 - c;
        case 6: EXPECT_EQ(Kendall(u.data(), v.data(), p, &c), StatusOk); return 1.0 - c;
        case 7: return 1.0 - Jaccard(u.data(), v.data(), p);
        case 8: return 1.0 - Rao(u.data(), v.data(), p);
        case 9: return 1.0 - Bravais(u.data(), v.data(), p);
        case 10: return 1.0 - Yule(u.data(), v.data(), p);
        default: return Likeness(u.data(), v.data(), p);
    }
}

TEST(LikenessMatrixTest, EveryEntryIsItsMeasureOnCopiesOfTheTwoPoints) {
    // Binary-looking and tied coordinates so that every measure has work to do;
    // every code outside 0..10, negative ones included, is the Kemeny distance.
    const Vec X = {1, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 2, 1, 0, 1, 0, 1, 1, 0, 3};
    const Vec W = {1, 0.5, 0, 0, 0.5, 2, 0.25, 0, 0, 0.25, 1, 0.1, 0, 0, 0.1, 3};
    const tv_long m = 5, p = 4;
    const Codes codes = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, -1, 1 << 30};
    for (tv_long code : codes) {
        Vec D(25, kSentinel);
        ASSERT_EQ(LikenessMatrix(X.data(), D.data(), W.data(), m, p, code), StatusOk);
        for (tv_long j = 0; j < m; ++j)
            for (tv_long k = 0; k < m; ++k) {
                Vec u(p), v(p);
                for (tv_long l = 0; l < p; ++l) {
                    u[l] = X[j + l * m];
                    v[l] = X[k + l * m];
                }
                EXPECT_BITS(D[j * m + k], measure(code, u, v, W.data())) << code << " " << j << " " << k;
            }
    }
}

TEST(LikenessMatrixTest, SymmetryDiagonalAndTheKemenyDefault) {
    const Vec D0 = likeness(kPoints, 5, 3, 0);
    for (int j = 0; j < 5; ++j) {
        EXPECT_EQ(D0[j * 5 + j], 0.0);
        for (int k = 0; k < 5; ++k) EXPECT_BITS(D0[j * 5 + k], D0[k * 5 + j]);
    }
    // Points (1, 2, 3) and (3, 2, 1) are 12 apart, (1, 1, 2) and (1, 2, 3) 2 apart.
    const Vec X = {1, 3, 1, 1, 2, 2, 1, 2, 3, 1, 2, 3};
    for (tv_long code : {12, -1, 11, -2147483647 - 1}) {
        const Vec D = likeness(X, 4, 3, code);
        EXPECT_EQ(D[0 * 4 + 1], 12.0) << code;
        EXPECT_EQ(D[2 * 4 + 3], 2.0) << code;
        EXPECT_EQ(D[3 * 4 + 3], 0.0) << code;
    }
    // Kendall counts a pair tied in its first vector as +1, so with ties code 6
    // need not be symmetric: (1, 1, 2) against (2, 1, 3) and the reverse.
    const Vec T = {1, 2, 1, 1, 2, 3};
    const Vec D6 = likeness(T, 2, 3, 6);
    EXPECT_NE(D6[0 * 2 + 1], D6[1 * 2 + 0]);
}

TEST(LikenessMatrixTest, BadInput) {
    struct Case {
        const char* what;
        tv_long m, p, status;
    };
    const std::vector<Case> cases = {
        {"m = 0", 0, 3, StatusOk},
        {"negative m", -2, 3, StatusDegenerate},
        {"negative p", 2, -1, StatusDegenerate},
        {"m*m beyond 32 bits", 46341, 1, StatusNoMemory},
        {"m*p beyond 32 bits", 2, 1 << 30, StatusNoMemory},
    };
    for (const Case& c : cases) {
        Guarded<double> D(4, kSentinel, kSentinel);
        EXPECT_EQ(LikenessMatrix(kPoints.data(), D.data(), kWeights.data(), c.m, c.p, 0), c.status) << c.what;
        for (int q = 0; q < 4; ++q) EXPECT_EQ(D[q], kSentinel) << c.what;
        EXPECT_TRUE(D.intact()) << c.what;
    }
    // A NaN coordinate: NaN in its point's row and column under Euclid, the
    // other pairs as without it.
    Vec X = kPoints;
    X[1 + 5 * 2] = kNaN;
    const Vec D = likeness(X, 5, 3, 0), D0 = likeness(kPoints, 5, 3, 0);
    for (int j = 0; j < 5; ++j)
        for (int k = 0; k < 5; ++k) {
            if (j == 1 || k == 1) EXPECT_TRUE(std::isnan(D[j * 5 + k])) << j << " " << k;
            else EXPECT_BITS(D[j * 5 + k], D0[j * 5 + k]);
        }
}

// ---- Gower ----

// Five objects on five variables (object i's variable l at i*5 + l):
// quantitative, nominal, binary, quantitative, binary.
const Vec kObjects = {1.0, 1, 1, 10, 0, 4.0, 2, 0, 12, 1, 2.5, 1, 1, 15, 1, 7.0, 3, 0, 11, 0, 5.5, 2, 0, 20, 1};
const Codes kGowerTypes = {0, 1, 2, 0, 2};

TEST(GowerTest, AgainstDaisyAndTheDefinition) {
    // Rscript: library(cluster); v1 <- c(1,4,2.5,7,5.5); v2 <- c(1,2,1,3,2); v3 <- c(1,0,1,0,0)
    //   v4 <- c(10,12,15,11,20); v5 <- c(0,1,1,0,1)
    //   1 - as.matrix(daisy(data.frame(v1, v2 = factor(v2), v3, v4, v5), metric = "gower",
    //                       type = list(asymm = c("v3", "v5"))))
    // (daisy's asymmetric binary rule is the binary type's: a 0-0 pair does not count)
    const Vec expected = {1, 0.26, 0.65, 0.225, 0.05, 0.26, 1, 0.49, 0.35, 0.7375, 0.65, 0.49, 1, 0.17, 0.4,
                          0.225, 0.35, 0.17, 1, 0.2125, 0.05, 0.7375, 0.4, 0.2125, 1};
    Guarded<double> S(25, kSentinel, kSentinel);
    ASSERT_EQ(Gower(kObjects.data(), 5, 5, kGowerTypes.data(), S.data()), StatusOk);
    for (int q = 0; q < 25; ++q) EXPECT_TRUE(within(S[q], expected[q], abs_tol(2e-16))) << q;
    EXPECT_TRUE(S.intact());
}

TEST(GowerTest, SmallCases) {
    struct Case {
        const char* what;
        Vec X;
        tv_long m, p;
        Codes type;
        tv_long status;
        Vec S;  // expected, kSentinel where the entry stays unwritten
    };
    const double u = kSentinel;
    const std::vector<Case> cases = {
        {"range 10, values 0 5 10", {0, 5, 10}, 3, 1, {0}, StatusOk, {1, 0.5, 0, 0.5, 1, 0.5, 0, 0.5, 1}},
        {"nominal that differs", {1, 2}, 2, 1, {1}, StatusOk, {1, 0, 0, 1}},
        {"nominal that agrees", {3, 3, 2, 3}, 2, 2, {1, 1}, StatusOk, {1, 0.5, 0.5, 1}},
        {"binary 1-0 counts, 0-0 does not", {1, 0, 0, 0}, 2, 2, {2, 2}, StatusOk, {1, 0, 0, 1}},
        {"binary only, all 0.0", {0, 0, 0, 0}, 2, 2, {2, 2}, StatusDegenerate, {u, u, u, u}},
        {"degenerate third pair", {1, 0, 0}, 3, 1, {2}, StatusDegenerate, {u, 0, 0, 0, u, u, 0, u, u}},
        {"code 3", {1, 2, 3, 4}, 2, 2, {0, 3}, StatusBadTypeCode, {u, u, u, u}},
        {"negative code", {1, 2}, 2, 1, {-1}, StatusBadTypeCode, {u, u, u, u}},
        {"m = 1 ignores the codes", {4, 5}, 1, 2, {7, 9}, StatusOk, {1}},
        {"constant quantitative: 0/0", {2, 2}, 2, 1, {0}, StatusOk, {1, kNaN, kNaN, 1}},
        {"m = 0", {}, 0, 1, {0}, StatusOk, {}},
        {"negative m", {1}, -1, 1, {0}, StatusDegenerate, {}},
        {"negative p", {1}, 1, -1, {0}, StatusDegenerate, {u}},
        {"m*m beyond 32 bits", {1}, 46341, 0, {0}, StatusNoMemory, {}},
    };
    for (const Case& c : cases) {
        const size_t cells = c.S.size();
        Guarded<double> S(cells, kSentinel, kSentinel);
        EXPECT_EQ(Gower(c.X.data(), c.m, c.p, c.type.data(), S.data()), c.status) << c.what;
        for (size_t q = 0; q < cells; ++q) EXPECT_TRUE(within(S[q], c.S[q], tvtest::exact())) << c.what << " " << q;
        EXPECT_TRUE(S.intact()) << c.what;
    }
}

// ---- LikenessMatrixMixed ----

TEST(LikenessMatrixMixedTest, CoefficientsByKindAgainstR) {
    // Rscript: x1 <- c(2.1,3.4,1.9,5,4.2,3.3); x2 <- c(1,3,2,6,5,4); g <- c(0,1,0,1,1,0)
    //   cor(x1, x2); cor(x1, x2, method = "kendall"); cor(g, x1); cor(g, x2)
    // (the point-biserial coefficient is Pearson's with the 0/1 group; x2 has no ties)
    const Vec X = {2.1, 3.4, 1.9, 5, 4.2, 3.3, 1, 3, 2, 6, 5, 4, 0, 1, 0, 1, 1, 0};
    struct Case {
        Codes type;
        double r01, r02, r12;
    };
    const double pearson = 0.95487536901771852, kendall = 0.73333333333333328;
    const double point_x1 = 0.81155199902888808, point_x2 = 0.68313005106397329;
    const std::vector<Case> cases = {
        {{0, 0, 2}, pearson, point_x1, point_x2},
        {{1, 0, 2}, kendall, point_x1, point_x2},
        {{0, 1, 2}, kendall, point_x1, point_x2},
        {{7, 1, 2}, kendall, point_x1, point_x2},
    };
    for (const Case& c : cases) {
        Guarded<double> R(9, kSentinel, kSentinel);
        ASSERT_EQ(LikenessMatrixMixed(X.data(), 3, 6, c.type.data(), R.data()), StatusOk);
        EXPECT_TRUE(within(R[0 * 3 + 1], c.r01, rel(1e-14))) << c.type[0] << c.type[1];
        EXPECT_TRUE(within(R[0 * 3 + 2], c.r02, rel(1e-14)));
        EXPECT_TRUE(within(R[1 * 3 + 2], c.r12, rel(1e-14)));
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(R[j * 3 + j], 1.0);
            for (int l = 0; l < 3; ++l) EXPECT_BITS(R[j * 3 + l], R[l * 3 + j]);
        }
        EXPECT_TRUE(R.intact());
    }
    // Two dichotomous variables take the two-group phi of the library.
    const Vec G = {0, 1, 0, 1, 1, 0, 1, 1, 0, 0, 1, 0};
    const Codes two = {2, 2};
    Vec R(4);
    ASSERT_EQ(LikenessMatrixMixed(G.data(), 2, 6, two.data(), R.data()), StatusOk);
    Vec a(G.begin(), G.begin() + 6), b(G.begin() + 6, G.end());
    EXPECT_BITS(R[1], Bravais(a.data(), 6, b.data(), 6));
}

TEST(LikenessMatrixMixedTest, RejectionsAndEarlyReturns) {
    const double u = kSentinel;
    const Vec X = {2.1, 3.4, 1.9, 5, 1, 0, 1, 0, 4, 4, 4, 4};
    struct Case {
        const char* what;
        tv_long q, n;
        Codes type;
        tv_long status;
        Vec R;
    };
    const std::vector<Case> cases = {
        {"metric beside code 7", 2, 4, {0, 7}, StatusBadTypeCode, {u, u, u, u}},
        {"two codes outside 0..2", 2, 4, {3, -1}, StatusBadTypeCode, {u, u, u, u}},
        {"q = 0", 0, 4, {}, StatusOk, {}},
        {"negative q", -1, 4, {0}, StatusDegenerate, {}},
        {"negative n", 2, -4, {0, 0}, StatusDegenerate, {u, u, u, u}},
        {"q*n beyond 32 bits", 2, 1 << 30, {0, 0}, StatusNoMemory, {u, u, u, u}},
    };
    for (const Case& c : cases) {
        Guarded<double> R(c.R.size(), kSentinel, kSentinel);
        EXPECT_EQ(LikenessMatrixMixed(X.data(), c.q, c.n, c.type.data(), R.data()), c.status) << c.what;
        for (size_t q = 0; q < c.R.size(); ++q) EXPECT_TRUE(within(R[q], c.R[q], abs_tol(1e-15))) << c.what << q;
        EXPECT_TRUE(R.intact()) << c.what;
    }
    // A constant variable beside a dichotomous one: Point's StatusDegenerate at
    // the pair (1, 2), after the pairs (0, 1) and (0, 2); the diagonal unwritten.
    const Codes type = {0, 2, 0};
    Guarded<double> R(9, kSentinel, kSentinel);
    EXPECT_EQ(LikenessMatrixMixed(X.data(), 3, 4, type.data(), R.data()), StatusDegenerate);
    double point = 0.0;
    ASSERT_EQ(Point(&X[4], &X[0], 4, &point), StatusOk);
    const double constant = Pearson(&X[0], &X[8], 4);  // the library's value for a constant variable
    const Vec expected = {u, point, constant, point, u, u, constant, u, u};
    for (int q = 0; q < 9; ++q) EXPECT_TRUE(within(R[q], expected[q], tvtest::exact())) << q;
    EXPECT_TRUE(R.intact());
}

// ---- CanonicalCorrelationAnalysis ----

const Vec kX = {2.1, 3.4, 1.9, 5.0, 4.2, 3.3, 2.8, 4.9, 3.7, 1.5, 0.5, 1.7, 0.2, 2.4, 1.1, 1.9, 0.8, 2.9, 1.4, 0.3};
const Vec kY = {1.2, 2.2, 0.9, 3.1, 2.9, 1.8, 1.5, 3.3, 2.0, 1.1, 7, 5, 8, 3, 4, 6, 7, 2, 5, 9,
                0.3, 0.1, 0.6, 0.2, 0.9, 0.4, 0.8, 0.5, 0.7, 0.2};

struct Canonical {
    Vec r, B, A, chi, df;
    tv_long status;
    Canonical(const Vec& X, const Vec& Y, tv_long p, tv_long q, tv_long n, tv_long code)
        : r(q, kSentinel), B(q * q, kSentinel), A(p * q, kSentinel), chi(q, kSentinel), df(q, kSentinel) {
        status = CanonicalCorrelationAnalysis(X.data(), Y.data(), p, q, n, code, r.data(), B.data(), A.data(),
                                              chi.data(), df.data());
    }
};

TEST(CanonicalCorrelationTest, PearsonAgainstCancor) {
    // Rscript: x1 <- c(2.1,3.4,1.9,5.0,4.2,3.3,2.8,4.9,3.7,1.5); x2 <- c(0.5,1.7,0.2,2.4,1.1,1.9,0.8,2.9,1.4,0.3)
    //   y1 <- c(1.2,2.2,0.9,3.1,2.9,1.8,1.5,3.3,2.0,1.1); y2 <- c(7,5,8,3,4,6,7,2,5,9)
    //   y3 <- c(0.3,0.1,0.6,0.2,0.9,0.4,0.8,0.5,0.7,0.2)
    //   r <- c(cancor(cbind(x1,x2), cbind(y1,y2,y3))$cor, 0); sapply(1:3, function(m) -7*log(prod(1 - r[m:3])))
    // With p = 2 the third root is 0 up to the Jacobi tolerance; h = 3, h - n = -7.
    const Canonical c(kX, kY, 2, 3, 10, 0);
    ASSERT_EQ(c.status, StatusOk);
    EXPECT_TRUE(within(c.r[0], 0.98338706702177314, rel(1e-9)));
    EXPECT_TRUE(within(c.r[1], 0.69175982241476996, rel(1e-9)));
    EXPECT_TRUE(within(c.r[2], 0.0, abs_tol(1e-4)));
    EXPECT_TRUE(within(c.chi[0], 36.921148560944658, rel(1e-6)));
    EXPECT_TRUE(within(c.chi[1], 8.2381320177653592, rel(1e-4)));
    EXPECT_TRUE(within(c.chi[2], 0.0, abs_tol(1e-3)));
    const Vec df = {6, 2, 0};
    for (int m = 0; m < 3; ++m) EXPECT_EQ(c.df[m], df[m]);
    // chi[m] is -7 ln of the product of (1 - r_g) over the trailing roots.
    EXPECT_TRUE(within(c.chi[1], -7 * std::log((1 - c.r[1]) * (1 - c.r[2])), rel(1e-12)));
}

TEST(CanonicalCorrelationTest, WeightsSolveTheEigenproblem) {
    // Column g of B solves R12' R11^-1 R12 b = r_g^2 R22 b, and column g of A is
    // R11^-1 R12 b_g / r_g, so R12' A_g = r_g R22 B_g.
    // Eigen stops its rotations at 1e-6, so the identity holds to about 1e-8.
    const Canonical c(kX, kY, 2, 3, 10, 0);
    ASSERT_EQ(c.status, StatusOk);
    auto cor = [](const Vec& T1, int a, const Vec& T2, int b) { return Pearson(&T1[a * 10], &T2[b * 10], 10); };
    for (int g = 0; g < 2; ++g)
        for (int k = 0; k < 3; ++k) {
            double lhs = 0.0, rhs = 0.0;
            for (int i = 0; i < 2; ++i) lhs += cor(kX, i, kY, k) * c.A[i + g * 2];
            for (int j = 0; j < 3; ++j) rhs += cor(kY, k, kY, j) * c.B[j + g * 3];
            EXPECT_TRUE(within(lhs, c.r[g] * rhs, abs_tol(1e-7))) << g << " " << k;
        }
    EXPECT_GE(c.r[0], c.r[1]);
    EXPECT_GE(c.r[1], c.r[2]);
}

TEST(CanonicalCorrelationTest, CodesOutsideTheListTakeTheTwoGroupPhi) {
    // Binary variables, so that the two-group phi has a value.
    const Vec X = {0, 1, 0, 1, 1, 0, 1, 0, 0, 1, 1, 0, 1, 1, 0, 0, 0, 1, 1, 0};
    const Vec Y = {1, 1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 1, 1, 0, 1, 1, 0};
    const Canonical five(X, Y, 2, 2, 10, 5);
    for (tv_long code : {6, 99, -1}) {
        const Canonical other(X, Y, 2, 2, 10, code);
        EXPECT_EQ(other.status, five.status) << code;
        for (int g = 0; g < 2; ++g) {
            EXPECT_BITS(other.r[g], five.r[g]);
            EXPECT_BITS(other.chi[g], five.chi[g]);
        }
    }
    for (tv_long code : {1, 2, 3, 4}) EXPECT_NE(Canonical(kX, kY, 2, 3, 10, code).status, StatusNoMemory) << code;
}

TEST(CanonicalCorrelationTest, FailuresLeaveTheResultsUnwritten) {
    Vec X = kX, C = kX;
    for (int i = 0; i < 10; ++i) X[10 + i] = 2 * X[i];  // the two X variables are collinear
    for (int i = 0; i < 10; ++i) C[10 + i] = 3.0;       // the second X variable is constant
    struct Case {
        const char* what;
        const Vec* X;
        tv_long p, q, n, status;
    };
    const std::vector<Case> cases = {
        {"singular X block", &X, 2, 3, 10, StatusDegenerate},
        {"constant X variable", &C, 2, 3, 10, StatusDegenerate},
        {"p = 0", &kX, 0, 3, 10, StatusDegenerate},
        {"q = 0", &kX, 2, 0, 10, StatusDegenerate},
        {"n = 0", &kX, 2, 3, 0, StatusDegenerate},
        {"negative n", &kX, 2, 3, -10, StatusDegenerate},
        {"max(p, q)^2 beyond 32 bits", &kX, 46341, 1, 1, StatusNoMemory},
        {"n*q beyond 32 bits", &kX, 2, 3, 1 << 30, StatusNoMemory},
    };
    for (const Case& c : cases) {
        Guarded<double> r(3, kSentinel, kSentinel), chi(3, kSentinel, kSentinel), df(3, kSentinel, kSentinel);
        Vec B(9), A(6);
        EXPECT_EQ(CanonicalCorrelationAnalysis(c.X->data(), kY.data(), c.p, c.q, c.n, 0, r.data(), B.data(),
                                               A.data(), chi.data(), df.data()),
                  c.status)
            << c.what;
        for (int g = 0; g < 3; ++g) EXPECT_TRUE(r[g] == kSentinel && chi[g] == kSentinel && df[g] == kSentinel);
        EXPECT_TRUE(r.intact() && chi.intact() && df.intact()) << c.what;
    }
    // A Y block that is not positive definite: Eigen's status comes back.
    Vec Y = kY;
    for (int i = 0; i < 10; ++i) Y[20 + i] = Y[i];
    EXPECT_NE(Canonical(kX, Y, 2, 3, 10, 0).status, StatusOk);
}

}  // namespace
