// Choleski, QRDecomposition, SingularValueDecomposition, PseudoInverseMatrix,
// Solves and Gram: the written cases, R's chol, qr, svd and a minimum-norm
// solution, partial results on failure, size guards and storage failures.
#include "foundations/linear_algebra_support.hpp"
#include "support/check.hpp"
#include "tavrel.h"

#include <cmath>
#include <random>
#include <vector>

namespace {

using latest::by_rows;
using tvtest::Guarded;
using tvtest::kInf;
using tvtest::kNaN;

std::vector<double> hilbert(int n) {
    std::vector<double> h(n * n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) h[i + j * n] = 1.0 / (i + j + 1);
    return h;
}

std::vector<double> transpose(const std::vector<double>& a, int rows, int cols) {
    std::vector<double> t(a.size());
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) t[j + i * cols] = a[i + j * rows];
    return t;
}

// ---- Choleski ----

TEST(Choleski, WrittenCases) {
    const double nan = kNaN;
    struct Row {
        const char* what;
        int n;
        std::vector<double> a_rows;
        tv_long status;
        std::vector<double> l_rows;  // empty: not checked
    };
    const std::vector<Row> rows = {
        {"((4, 2), (2, 3))", 2, {4, 2, 2, 3}, StatusOk, {2, 0, 1, std::sqrt(2.0)}},
        {"singular ((1, 1), (1, 1)): a zero last diagonal passes", 2, {1, 1, 1, 1}, StatusOk, {1, 0, 1, 0}},
        {"negative diagonal", 2, {-1, 0, 0, 1}, StatusDegenerate, {}},
        {"negative radicand later", 2, {1, 2, 2, 1}, StatusDegenerate, {}},
        {"zero divisor in a later row", 3, {1, 1, 0, 1, 1, 0, 0, 1, 1}, StatusDegenerate, {}},
        // Only the lower triangle is read: the NaNs above change nothing.
        {"upper triangle ignored", 2, {4, nan, 2, 3}, StatusOk, {2, 0, 1, std::sqrt(2.0)}},
        {"1 x 1", 1, {9}, StatusOk, {3}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Guarded<double> a(by_rows(r.n, r.n, r.a_rows), -77.0), l(r.n * r.n, 5.0, -77.0);
        EXPECT_EQ(Choleski(a.data(), l.data(), r.n), r.status);
        EXPECT_TRUE(a.intact() && l.intact());
        if (!r.l_rows.empty()) {
            const auto want = by_rows(r.n, r.n, r.l_rows);
            for (int q = 0; q < r.n * r.n; ++q) EXPECT_BITS(l[q], want[q]) << q;
        }
    }
    for (tv_long n : {0, -2}) {
        Guarded<double> a(0, 0.0, -77.0), l(0, 0.0, -77.0);
        EXPECT_EQ(Choleski(a.data(), l.data(), n), StatusOk);
        EXPECT_TRUE(a.intact() && l.intact());
    }
}

// Rscript -e 'M1 <- matrix(c(4,1,2, 1,5,3, 2,3,6), 3, byrow=TRUE); H5 <- 1/(outer(1:5,1:5,"+")-1);
//   cat(sprintf("%.17g", chol(M1)), "\n", sprintf("%.17g", chol(H5)))'   (upper R = L', column-major)
TEST(Choleski, SizesBeyond32BitsTouchNothing) {
    for (tv_long n : {46341, 65536, 2147483647}) {
        Guarded<double> a(4, 1.0, -77.0), l(4, 2.0, -77.0);
        EXPECT_EQ(Choleski(a.data(), l.data(), n), StatusNoMemory) << n;
        EXPECT_TRUE(a.intact() && l.intact());
        EXPECT_BITS(l[0], 2.0);
    }
}

TEST(Choleski, AgreesWithR) {
    const std::vector<double> r_m1 = {2, 0, 0, 0.5, 2.179449471770337, 0, 1, 1.1470786693528088, 1.9194297398747862};
    const std::vector<double> r_h5 = {
        1, 0, 0, 0, 0, 0.5, 0.28867513459481287, 0, 0, 0, 0.33333333333333331, 0.28867513459481292,
        0.074535599249992854, 0, 0, 0.25, 0.25980762113533162, 0.11180339887498929, 0.018898223650462211, 0,
        0.20000000000000001, 0.23094010767585027, 0.12777531299998812, 0.037796447300921479, 0.0047619047619112086};
    // The Hilbert factor's last elements carry its condition (about 5e5):
    // R's LAPACK sums in another order, so they agree to about 1e-12.
    struct Row { const char* what; int n; std::vector<double> a, r_upper; tvtest::Tolerance tol; };
    const Row rows[] = {{"M1", 3, by_rows(3, 3, {4, 1, 2, 1, 5, 3, 2, 3, 6}), r_m1, tvtest::abs_tol(4e-16)},
                        {"Hilbert 5", 5, hilbert(5), r_h5, tvtest::abs_tol(1e-14)}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<double> l(r.n * r.n);
        ASSERT_EQ(Choleski(r.a.data(), l.data(), r.n), StatusOk);
        const auto want = transpose(r.r_upper, r.n, r.n);
        for (int q = 0; q < r.n * r.n; ++q) EXPECT_TRUE(tvtest::within(l[q], want[q], r.tol)) << q;
    }
}

// ---- QRDecomposition ----

TEST(QRDecomposition, ZeroColumns) {
    {
        SCOPED_TRACE("first column zero: nothing written");
        Guarded<double> a(by_rows(2, 2, {0, 1, 0, 2}), -77.0), q(4, 5.0, -77.0), r(4, 6.0, -77.0);
        EXPECT_EQ(QRDecomposition(a.data(), q.data(), r.data(), 2, 2), StatusDegenerate);
        for (int k = 0; k < 4; ++k) {
            EXPECT_BITS(q[k], 5.0);
            EXPECT_BITS(r[k], 6.0);
        }
        EXPECT_TRUE(a.intact() && q.intact() && r.intact());
    }
    {
        SCOPED_TRACE("columns (1, 0) and (1, 0): fails at column 1, column 0 complete");
        Guarded<double> a(by_rows(2, 2, {1, 1, 0, 0}), -77.0), q(4, 5.0, -77.0), r(4, 6.0, -77.0);
        EXPECT_EQ(QRDecomposition(a.data(), q.data(), r.data(), 2, 2), StatusDegenerate);
        EXPECT_BITS(q[0], 1.0);
        EXPECT_BITS(q[1], 0.0);
        EXPECT_BITS(q[2], 5.0);  // column 1 of Q not written
        EXPECT_BITS(r[0], 1.0);
        EXPECT_BITS(r[1], 0.0);
        EXPECT_BITS(r[2], 1.0);  // R(0, 1) is written before the norm test
        EXPECT_BITS(r[3], 6.0);
        EXPECT_TRUE(a.intact() && q.intact() && r.intact());
    }
    {
        SCOPED_TRACE("no rows, no columns");
        Guarded<double> a(0, 0.0, -77.0), q(0, 0.0, -77.0), r(4, 6.0, -77.0);
        EXPECT_EQ(QRDecomposition(a.data(), q.data(), r.data(), 0, 2), StatusDegenerate);
        EXPECT_EQ(QRDecomposition(a.data(), q.data(), r.data(), 3, 0), StatusOk);
        EXPECT_EQ(QRDecomposition(a.data(), q.data(), r.data(), -1, -1), StatusOk);
        EXPECT_BITS(r[0], 6.0);
        EXPECT_TRUE(a.intact() && q.intact() && r.intact());
    }
    {
        // One row of 46341 columns fits 32 bits, its 46341 x 46341 R does not:
        // refused before anything is written.
        SCOPED_TRACE("R beyond 32 bits");
        Guarded<double> a(46341, 1.0, -77.0), q(46341, 5.0, -77.0), r(0, 0.0, -77.0);
        EXPECT_EQ(QRDecomposition(a.data(), q.data(), r.data(), 1, 46341), StatusNoMemory);
        EXPECT_BITS(q[0], 5.0);
        EXPECT_TRUE(a.intact() && q.intact() && r.intact());
    }
}

// Classical Gram-Schmidt: R(d, k) is the dot product of A's own column k with
// Q's column d (summed in row order), not of the partly orthogonalised vector.
TEST(QRDecomposition, ProjectsTheOriginalColumns) {
    std::mt19937_64 rng(17);
    const int m = 9, n = 6;
    std::vector<double> a = latest::random_matrix(m, n, rng);
    for (int i = 0; i < m; ++i) a[i + 5 * m] = a[i + 4 * m] + 1e-7 * a[i];  // nearly dependent columns
    std::vector<double> q(m * n), r(n * n, 9.0);
    ASSERT_EQ(QRDecomposition(a.data(), q.data(), r.data(), m, n), StatusOk);
    for (int k = 0; k < n; ++k) {
        for (int d = 0; d < k; ++d) {
            double dot = 0.0;
            for (int i = 0; i < m; ++i) dot += a[i + k * m] * q[i + d * m];
            EXPECT_BITS(r[d + k * n], dot) << d << "," << k;
        }
        for (int d = k + 1; d < n; ++d) EXPECT_BITS(r[d + k * n], 0.0);
        EXPECT_GT(r[k + k * n], 0.0);
    }
}

// Rscript -e 'X <- matrix(c(1,2,3, 4,5,6, 7,8,10, 2,-1,1, 0,3,-2), 5, byrow=TRUE); q <- qr(X);
//   cat(sprintf("%.17g", qr.R(q)), "\n", sprintf("%.17g", qr.Q(q)))'
// R's Householder factors may differ from Gram-Schmidt's in the sign of each
// column of Q (and row of R); Gram-Schmidt's diagonal of R is positive.
TEST(QRDecomposition, AgreesWithR) {
    const int m = 5, n = 3;
    const auto x = by_rows(m, n, {1, 2, 3, 4, 5, 6, 7, 8, 10, 2, -1, 1, 0, 3, -2});
    const std::vector<double> r_ref = {-8.3666002653407556, 0, 0, -9.0837374309413921, -4.5261147009012364, 0,
                                       -11.832763232410498, -0.33456635864402484, 3.1422570928200586};
    const std::vector<double> q_ref = {
        -0.11952286093343933, -0.47809144373375745, -0.83666002653407556, -0.23904572186687872, 0,
        -0.20200232974733559, -0.14518917450589749, -0.088376019264459177, 0.7006955813110699, -0.66282014448344451,
        0.48313395656962133, 0.093652976422774259, 0.022414574925830044, -0.50732394337076425, -0.70705777934350622};
    std::vector<double> q(m * n), r(n * n);
    ASSERT_EQ(QRDecomposition(x.data(), q.data(), r.data(), m, n), StatusOk);
    for (int k = 0; k < n; ++k) {
        const double sign = r_ref[k + k * n] < 0 ? -1.0 : 1.0;
        for (int i = 0; i < m; ++i)
            EXPECT_TRUE(tvtest::within(q[i + k * m], sign * q_ref[i + k * m], tvtest::abs_tol(1e-15))) << i << "," << k;
        for (int j = 0; j < n; ++j)
            EXPECT_TRUE(tvtest::within(r[k + j * n], sign * r_ref[k + j * n], tvtest::abs_tol(1e-14))) << k << "," << j;
    }
}

// ---- SingularValueDecomposition ----

TEST(SingularValueDecomposition, DiagonalCase) {
    // diag(1, 3): S = diag(3, 1), V's columns exchanged, U = ((0, 1), (1, 0)).
    const auto a = by_rows(2, 2, {1, 0, 0, 3});
    Guarded<double> u(4, 5.0, -77.0), s(4, 5.0, -77.0), v(4, 5.0, -77.0);
    ASSERT_EQ(SingularValueDecomposition(a.data(), 2, 2, u.data(), s.data(), v.data()), StatusOk);
    const auto swap = by_rows(2, 2, {0, 1, 1, 0});
    EXPECT_TRUE(tvtest::within(s[0], 3.0, tvtest::ulps(2)));
    EXPECT_TRUE(tvtest::within(s[3], 1.0, tvtest::ulps(2)));
    EXPECT_BITS(s[1], 0.0);  // the gathered eigenvalue's place is cleared
    EXPECT_LE(std::fabs(s[2]), 1e-6);
    for (int q = 0; q < 4; ++q) {
        EXPECT_TRUE(tvtest::within(std::fabs(v[q]), swap[q], tvtest::abs_tol(1e-12))) << q;
        EXPECT_TRUE(tvtest::within(std::fabs(u[q]), swap[q], tvtest::abs_tol(1e-12))) << q;
    }
    EXPECT_TRUE(u.intact() && s.intact() && v.intact());
}

// Rscript -e 'X <- matrix(c(1,2,3, 4,5,6, 7,8,10, 2,-1,1, 0,3,-2), 5, byrow=TRUE); s <- svd(X);
//   cat(sprintf("%.17g", s$d), "\n", sprintf("%.17g", s$u), "\n", sprintf("%.17g", s$v), "\n");
//   cat(sprintf("%.17g", s$v %*% diag(1/s$d) %*% t(s$u)))'
struct SvdReference {
    std::vector<double> x, d, u, v, pinv;
};

SvdReference svd_reference() {
    return {by_rows(5, 3, {1, 2, 3, 4, 5, 6, 7, 8, 10, 2, -1, 1, 0, 3, -2}),
            {17.447699570832619, 3.9491046233035791, 1.7269488585854054},
            {-0.20867801944470099, -0.50277819909048727, -0.83642071065863066, -0.06184456735399281,
             -0.015595223309460032, 0.031990728238962124, -0.04839464013741851, 0.0052619210989348041,
             0.44026184938614998, -0.89597788380860544, -0.49390196700059841, -0.057395524941177521,
             0.093195712979715573, 0.77964061707485643, 0.36910929004700821},
            {-0.46988572286230718, -0.55064874215545578, -0.68992272771143104, 0.19137738455809758,
             -0.82653973180865326, 0.52934560395018049, 0.86173203731198789, -0.11669633457951295,
             -0.49376093543924382},
            {-0.23928243520022613, 0.033265061091885074, 0.15375379617204604, -0.017444734797655279,
             0.029874991171692931, 0.029804364715022291, 0.069284553993926162, 0.018998516844409917,
             0.007133272123737544, 0.41203474821668218, -0.14287732184476329, -0.16145207994914884,
             0.14118228688466694, 0.16307648845257439, -0.22501589095275087}};
}

TEST(SingularValueDecomposition, AgreesWithR) {
    const SvdReference ref = svd_reference();
    const int m = 5, n = 3;
    std::vector<double> u(m * n), s(n * n), v(n * n);
    ASSERT_EQ(SingularValueDecomposition(ref.x.data(), m, n, u.data(), s.data(), v.data()), StatusOk);
    for (int j = 0; j < n; ++j) {
        EXPECT_TRUE(tvtest::within(s[j + j * n], ref.d[j], tvtest::rel(1e-14))) << "d " << j;
        const double sign = v[0 + j * n] * ref.v[0 + j * n] < 0 ? -1.0 : 1.0;  // a column pair's sign
        for (int i = 0; i < n; ++i)
            EXPECT_TRUE(tvtest::within(sign * v[i + j * n], ref.v[i + j * n], tvtest::abs_tol(1e-9))) << "v " << i << "," << j;
        for (int i = 0; i < m; ++i)
            EXPECT_TRUE(tvtest::within(sign * u[i + j * m], ref.u[i + j * m], tvtest::abs_tol(1e-9))) << "u " << i << "," << j;
    }
}

TEST(SingularValueDecomposition, ShapeAndSizeGuards) {
    Guarded<double> a(6, 1.0, -77.0), u(6, 5.0, -77.0), s(9, 5.0, -77.0), v(9, 5.0, -77.0);
    // Fewer rows than columns: refused, nothing written.
    EXPECT_EQ(SingularValueDecomposition(a.data(), 2, 3, u.data(), s.data(), v.data()), StatusDegenerate);
    EXPECT_EQ(SingularValueDecomposition(a.data(), 0, 3, u.data(), s.data(), v.data()), StatusDegenerate);
    EXPECT_EQ(SingularValueDecomposition(a.data(), 3, 0, u.data(), s.data(), v.data()), StatusOk);
    EXPECT_EQ(SingularValueDecomposition(a.data(), 2147483647, 46341, u.data(), s.data(), v.data()), StatusNoMemory);
    EXPECT_EQ(SingularValueDecomposition(a.data(), 2147483647, 2, u.data(), s.data(), v.data()), StatusNoMemory);
    EXPECT_BITS(u[0], 5.0);
    EXPECT_BITS(s[0], 5.0);
    EXPECT_BITS(v[0], 5.0);
    EXPECT_TRUE(a.intact() && u.intact() && s.intact() && v.intact());
}

TEST(SingularValueDecomposition, RankDeficientFailsAtTheInverse) {
    // Two equal columns: S V' is singular and InverseMatrix reports it; S and
    // V are written, U is not.
    const auto a = by_rows(3, 2, {1, 1, 2, 2, 3, 3});
    Guarded<double> u(6, 5.0, -77.0), s(4, 5.0, -77.0), v(4, 5.0, -77.0);
    EXPECT_EQ(SingularValueDecomposition(a.data(), 3, 2, u.data(), s.data(), v.data()), StatusDegenerate);
    for (int q = 0; q < 6; ++q) EXPECT_BITS(u[q], 5.0);
    EXPECT_TRUE(tvtest::within(s[0], std::sqrt(28.0), tvtest::rel(1e-12)));
    EXPECT_TRUE(u.intact() && s.intact() && v.intact());
}

// A dependent column leaves A'A singular; rounding makes its smallest
// eigenvalue a little positive or a little negative.  Either way the
// decomposition reports StatusDegenerate and leaves U unwritten (a negative
// eigenvalue's square root is a NaN, which would otherwise pass the inverse's
// final-pivot test and come back as success).
TEST(SingularValueDecomposition, DependentColumnsAreReportedWhateverTheRounding) {
    std::mt19937_64 rng(21);
    int negative_seen = 0;
    for (int rep = 0; rep < 40; ++rep) {
        SCOPED_TRACE(rep);
        const int m = 6, n = 4;
        std::vector<double> a = latest::random_matrix(m, n, rng);
        for (int i = 0; i < m; ++i) a[i + 3 * m] = a[i] + a[i + m];
        Guarded<double> u(m * n, 5.0, -77.0), s(n * n, 5.0, -77.0), v(n * n, 5.0, -77.0);
        EXPECT_EQ(SingularValueDecomposition(a.data(), m, n, u.data(), s.data(), v.data()), StatusDegenerate);
        for (int q = 0; q < m * n; ++q) EXPECT_BITS(u[q], 5.0);
        if (std::isnan(s[n * n - 1])) ++negative_seen;
        EXPECT_TRUE(u.intact() && s.intact() && v.intact());
    }
    EXPECT_GT(negative_seen, 0);  // the NaN road is among the cases
}

// ---- PseudoInverseMatrix ----

TEST(PseudoInverseMatrix, AgreesWithRAndInvertsSquareMatrices) {
    const SvdReference ref = svd_reference();
    std::vector<double> p(15);
    ASSERT_EQ(PseudoInverseMatrix(ref.x.data(), p.data(), 5, 3), StatusOk);
    for (int q = 0; q < 15; ++q) EXPECT_TRUE(tvtest::within(p[q], ref.pinv[q], tvtest::abs_tol(1e-9))) << q;

    // Rscript -e 'M3 <- matrix(c(2,-1,0,3, 1,4,2,-1, 0,3,5,2, 4,1,-2,6), 4, byrow=TRUE);
    //   cat(sprintf("%.17g", solve(M3)))'
    const auto m3 = by_rows(4, 4, {2, -1, 0, 3, 1, 4, 2, -1, 0, 3, 5, 2, 4, 1, -2, 6});
    const std::vector<double> inv = {
        0.69696969696969713, -0.42424242424242437, 0.3636363636363637, -0.27272727272727276, 0.40606060606060612,
        0.048484848484848443, 0.072727272727272751, -0.25454545454545457, -0.24242424242424243, 0.060606060606060629,
        0.090909090909090898, 0.18181818181818182, -0.19999999999999996, 0.19999999999999993, -0.19999999999999996,
        0.19999999999999998};
    // The eigenvectors of M3'M3 carry Jacobi's absolute 1e-6 over the
    // eigenvalue gaps, so the inverse comes out to about 1e-8.
    std::vector<double> pm(16);
    ASSERT_EQ(PseudoInverseMatrix(m3.data(), pm.data(), 4, 4), StatusOk);
    for (int q = 0; q < 16; ++q) EXPECT_TRUE(tvtest::within(pm[q], inv[q], tvtest::abs_tol(2e-8))) << q;
}

TEST(PseudoInverseMatrix, FailuresWriteNothing) {
    const auto a = by_rows(3, 2, {1, 1, 2, 2, 3, 3});
    Guarded<double> p(6, 5.0, -77.0);
    EXPECT_EQ(PseudoInverseMatrix(a.data(), p.data(), 3, 2), StatusDegenerate);  // from the SVD's inverse
    EXPECT_EQ(PseudoInverseMatrix(a.data(), p.data(), 2, 3), StatusDegenerate);  // fewer rows than columns
    EXPECT_EQ(PseudoInverseMatrix(a.data(), p.data(), 46341, 46341), StatusNoMemory);
    EXPECT_EQ(PseudoInverseMatrix(a.data(), p.data(), 3, 0), StatusOk);
    for (int q = 0; q < 6; ++q) EXPECT_BITS(p[q], 5.0);
    EXPECT_TRUE(p.intact());
}

// ---- Solves ----

TEST(Solves, MinimumNormSolutionAgreesWithR) {
    // Rscript -e 'A <- matrix(c(1,2,3,1, 0,1,-1,2), 2, byrow=TRUE); b <- c(3, 1);
    //   cat(sprintf("%.17g", t(A) %*% solve(A %*% t(A), b)))'
    const double x[] = {0.19101123595505617, 0.51685393258426959, 0.4382022471910112, 0.4606741573033708};
    Guarded<double> a(by_rows(2, 4, {1, 2, 3, 1, 0, 1, -1, 2}), -77.0);
    Guarded<double> b(std::vector<double>{3, 1, 8, 8}, -77.0);  // room for k = 4 values
    ASSERT_EQ(Solves(a.data(), b.data(), 4, 2), StatusOk);
    for (int q = 0; q < 4; ++q) EXPECT_TRUE(tvtest::within(b[q], x[q], tvtest::abs_tol(1e-9))) << q;
    EXPECT_TRUE(a.intact() && b.intact());
}

TEST(Solves, FailuresChangeNeitherAnorB) {
    struct Row { const char* what; int rows, k; std::vector<double> a_rows; tv_long status; };
    const std::vector<Row> rows = {
        {"dependent rows", 2, 3, {1, 2, 3, 2, 4, 6}, StatusDegenerate},
        {"more equations than unknowns", 3, 2, {1, 0, 0, 1, 1, 1}, StatusDegenerate},
        {"no equations", 0, 2, {}, StatusDegenerate},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const auto a0 = by_rows(r.rows, r.k, r.a_rows);
        Guarded<double> a(a0, -77.0), b(std::vector<double>{1, 2, 3}, -77.0);
        EXPECT_EQ(Solves(a.data(), b.data(), r.k, r.rows), r.status);
        for (std::size_t q = 0; q < a0.size(); ++q) EXPECT_BITS(a[q], a0[q]);
        EXPECT_BITS(b[0], 1.0);
        EXPECT_BITS(b[1], 2.0);
        EXPECT_TRUE(a.intact() && b.intact());
    }
    Guarded<double> a(4, 1.0, -77.0), b(4, 2.0, -77.0);
    EXPECT_EQ(Solves(a.data(), b.data(), 0, 0), StatusOk);
    EXPECT_EQ(Solves(a.data(), b.data(), 2147483647, 2), StatusNoMemory);
    EXPECT_BITS(b[0], 2.0);
    EXPECT_TRUE(a.intact() && b.intact());
}

// ---- Gram ----

TEST(Gram, WrittenCases) {
    struct Row { const char* what; int n; std::vector<double> rows; tv_long status; };
    const std::vector<Row> rows = {
        {"((1, 2), (2, 1)): determinant -3", 2, {1, 2, 2, 1}, StatusDegenerate},
        {"((1, 1), (1, 1)): the singular block reports 0.0 and passes", 2, {1, 1, 1, 1}, StatusOk},
        {"asymmetric", 2, {1, 0.5, 0.25, 1}, StatusDegenerate},
        {"asymmetric by one ulp", 2, {1, 0.1, std::nextafter(0.1, 1.0), 1}, StatusDegenerate},
        {"NaN on the diagonal", 2, {kNaN, 0, 0, 1}, StatusDegenerate},
        {"positive definite", 3, {4, 1, 2, 1, 5, 3, 2, 3, 6}, StatusOk},
        {"indefinite: trailing block of determinant -4", 4, {1, 2, 3, 4, 2, -1, 0, 1, 3, 0, 2, -2, 4, 1, -2, 3},
         StatusDegenerate},
        // Without pivoting Krauth stops at the zero leading element and reports
        // 0.0, so this indefinite matrix passes.
        {"zero leading elements hide an indefinite block", 3, {2, 0, 0, 0, 0, 1, 0, 1, 0}, StatusOk},
        {"negative 1 x 1 block", 2, {1, 0, 0, -1}, StatusDegenerate},
        {"infinite entries pass the symmetry test", 2, {kInf, 1, 1, 1}, StatusOk},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const auto g0 = by_rows(r.n, r.n, r.rows);
        Guarded<double> g(g0, -77.0);
        EXPECT_EQ(Gram(g.data(), r.n), r.status);
        for (std::size_t q = 0; q < g0.size(); ++q) EXPECT_BITS(g[q], g0[q]);
        EXPECT_TRUE(g.intact());
    }
    Guarded<double> g(4, 1.0, -77.0);
    EXPECT_EQ(Gram(g.data(), 0), StatusOk);
    EXPECT_EQ(Gram(g.data(), -1), StatusOk);
    EXPECT_EQ(Gram(g.data(), 46341), StatusNoMemory);
    if (sizeof(void*) == 4) {
        EXPECT_EQ(Gram(g.data(), 40000), StatusNoMemory);  // 12.8 GB of working storage
    }
    EXPECT_TRUE(g.intact());
}

TEST(QRDecomposition, StorageFailure) {
    Guarded<double> a(4, 1.0, -77.0), q(4, 5.0, -77.0), r(4, 6.0, -77.0);
    EXPECT_EQ(QRDecomposition(a.data(), q.data(), r.data(), 46341, 46341), StatusNoMemory);
    // In tavrel32 the working column of 2^31 - 1 values cannot be obtained.
    if (sizeof(void*) == 4) {
        EXPECT_EQ(QRDecomposition(a.data(), q.data(), r.data(), 2147483647, 1), StatusNoMemory);
    }
    EXPECT_BITS(q[0], 5.0);
    EXPECT_BITS(r[0], 6.0);
    EXPECT_TRUE(a.intact() && q.intact() && r.intact());
}

}  // namespace

namespace {

// A NaN in the data is not a failure the routines report: it flows through the
// arithmetic into the outputs, and nothing outside them is written.
TEST(Decompositions, NaNFlowsIntoTheOutputsOnly) {
    const auto a = by_rows(3, 2, {1, 2, kNaN, 4, 5, 7});
    {
        SCOPED_TRACE("Choleski");
        Guarded<double> s(by_rows(2, 2, {4, 0, kNaN, 3}), -77.0), l(4, 5.0, -77.0);
        EXPECT_EQ(Choleski(s.data(), l.data(), 2), StatusOk);  // d < 0 is false for a NaN
        EXPECT_TRUE(std::isnan(l[1]) && std::isnan(l[3]));
        EXPECT_TRUE(s.intact() && l.intact());
    }
    {
        SCOPED_TRACE("QRDecomposition");
        Guarded<double> x(a, -77.0), q(6, 5.0, -77.0), r(4, 6.0, -77.0);
        EXPECT_EQ(QRDecomposition(x.data(), q.data(), r.data(), 3, 2), StatusOk);  // a NaN norm is not 0
        EXPECT_TRUE(std::isnan(q[0]) && std::isnan(r[0]));
        EXPECT_TRUE(x.intact() && q.intact() && r.intact());
    }
    {
        SCOPED_TRACE("SingularValueDecomposition and PseudoInverseMatrix");
        Guarded<double> x(a, -77.0), u(6, 5.0, -77.0), s(4, 5.0, -77.0), v(4, 5.0, -77.0), p(6, 5.0, -77.0);
        EXPECT_EQ(SingularValueDecomposition(x.data(), 3, 2, u.data(), s.data(), v.data()), StatusOk);
        EXPECT_TRUE(std::isnan(u[0]));
        EXPECT_EQ(PseudoInverseMatrix(x.data(), p.data(), 3, 2), StatusOk);
        EXPECT_TRUE(std::isnan(p[0]));
        EXPECT_TRUE(x.intact() && u.intact() && s.intact() && v.intact() && p.intact());
    }
    {
        SCOPED_TRACE("Solves");
        Guarded<double> m(by_rows(2, 3, {1, kNaN, 0, 0, 1, 1}), -77.0), b(std::vector<double>{1, 2, 0}, -77.0);
        EXPECT_EQ(Solves(m.data(), b.data(), 3, 2), StatusOk);
        EXPECT_TRUE(std::isnan(b[0]));
        EXPECT_TRUE(m.intact() && b.intact());
    }
}

}  // namespace
