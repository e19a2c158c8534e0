// Tests of the power iteration, the leading singular vectors, the double
// centring, classical (Torgerson) scaling and Kruskal's iterative scaling.
#include "support/check.hpp"
#include "support/lcg.hpp"
#include "tavrel.h"

#include <cmath>
#include <vector>

namespace {

using tvtest::abs_tol;
using tvtest::Guarded;
using tvtest::kNaN;
using tvtest::within;
using Vec = std::vector<double>;

constexpr double kSentinel = -777.0;

#define ASSERT_SAME_BITS(got, want, trial, i) \
    ASSERT_TRUE(within((got), (want), tvtest::exact())) << "trial " << (trial) << " at " << (i)

// Compares a vector with a reference that is fixed only up to its sign.
::testing::AssertionResult same_up_to_sign(const double* got, const Vec& want, double tol) {
    double sign = 0.0;
    for (size_t i = 0; i < want.size() && sign == 0.0; ++i)
        if (std::fabs(want[i]) > 10 * tol) sign = (got[i] > 0.0) == (want[i] > 0.0) ? 1.0 : -1.0;
    for (size_t i = 0; i < want.size(); ++i) {
        auto r = within(sign * got[i], want[i], abs_tol(tol));
        if (!r) return r << " at " << i;
    }
    return ::testing::AssertionSuccess();
}

// ---- Thurstone27 ----

TEST(ScalingThurstone27, DominantEigenvectorAgainstR) {
    // Rscript: A <- matrix(c(4,1,2, 1,3,0, 2,0,5),3); eigen(A)$vectors[,1]
    const Vec A = {4, 1, 2, 1, 3, 0, 2, 0, 5};
    Guarded<double> v(3, 0.0, kSentinel);
    ASSERT_EQ(Thurstone27(A.data(), 3, v.data()), StatusOk);
    // The last change is at most 1e-6, and the error of a power iterate is
    // about the change times lambda2/(lambda1 - lambda2).
    EXPECT_TRUE(same_up_to_sign(v.data(), {0.63117896877648327, 0.17202653679290814, 0.75632002486599104}, 2e-6));
    EXPECT_TRUE(v.intact());
}

TEST(ScalingThurstone27, StatusAndIterateTable) {
    const double r = 1.0 / std::sqrt(2.0);
    struct Row {
        const char* what;
        tv_long n;
        Vec A;
        tv_long status;
        Vec v;  // expected contents (empty: not checked)
    };
    const Row rows[] = {
        // Pass 1 gives (1, 1)/sqrt 2 with change sqrt 2 - 1, pass 2 a change of 0.
        {"identity", 2, {1, 0, 0, 1}, StatusOk, {r, r}},
        {"zero matrix leaves the start vector", 3, Vec(9, 0.0), StatusDegenerate, {1, 1, 1}},
        // The iterates alternate; pass 301 (odd) gives (1, -1)/sqrt 2.
        {"sign flip never settles", 2, {1, 0, 0, -1}, StatusNotConverged, {r, -r}},
        {"NaN runs to the pass limit", 2, {1, kNaN, 0, 1}, StatusNotConverged, {kNaN, kNaN}},
        {"1 x 1", 1, {2.5}, StatusOk, {1.0}},
        {"1 x 1 negative alternates", 1, {-2.5}, StatusNotConverged, {-1.0}},
        {"n = 0", 0, {}, StatusDegenerate, {}},
        {"n < 0", -4, {}, StatusDegenerate, {}},
        {"n*n beyond 32 bits", 50000, {}, StatusNoMemory, {}},
    };
    for (const Row& row : rows) {
        const size_t len = row.v.empty() ? 2 : row.v.size();
        Guarded<double> v(len, kSentinel, kSentinel);
        Vec A = row.A.empty() ? Vec(1, 0.0) : row.A;
        EXPECT_EQ(Thurstone27(A.data(), row.n, v.data()), row.status) << row.what;
        for (size_t i = 0; i < row.v.size(); ++i) EXPECT_TRUE(within(v[i], row.v[i], tvtest::ulps(1))) << row.what;
        if (row.v.empty()) EXPECT_EQ(v[0], kSentinel) << row.what;
        EXPECT_TRUE(v.intact()) << row.what;
    }
}

// ---- Thurstone ----

TEST(ScalingThurstone, LeadingSingularVectorsAgainstR) {
    // Rscript: X <- matrix(c(2,1,0,3, -1,4,2,1, 0.5,2,5,-2),4); s <- svd(X); s$u[,1]; s$v[,1]
    const Vec X = {2, 1, 0, 3, -1, 4, 2, 1, 0.5, 2, 5, -2};
    Guarded<double> u(4, 0.0, kSentinel), w(3, 0.0, kSentinel);
    ASSERT_EQ(Thurstone(X.data(), 4, 3, u.data(), w.data()), StatusOk);
    // Jacobi stops at an off-diagonal norm of 1e-6; its last rotations
    // converge quadratically, and the vectors agree to 1e-10.
    EXPECT_TRUE(same_up_to_sign(u.data(), {0.020907634166240158, -0.595085829911482844, -0.788689706067227103,
                                           0.152984552866370749}, 1e-9));
    EXPECT_TRUE(same_up_to_sign(w.data(), {0.01419946264934787, 0.57595312310084479, 0.81735939173098959}, 1e-9));
    EXPECT_TRUE(u.intact() && w.intact());
}

TEST(ScalingThurstone, BadSizesWriteNothing) {
    struct Row {
        tv_long k, m, status;
    };
    for (const Row& row : {Row{0, 3, StatusDegenerate}, Row{3, -1, StatusDegenerate},
                           Row{50000, 1, StatusNoMemory}, Row{1, 50000, StatusNoMemory}}) {
        Vec X(4, 1.0);
        Guarded<double> u(1, kSentinel, kSentinel), w(1, kSentinel, kSentinel);
        EXPECT_EQ(Thurstone(X.data(), row.k, row.m, u.data(), w.data()), row.status) << row.k << " " << row.m;
        EXPECT_EQ(u[0], kSentinel);
        EXPECT_EQ(w[0], kSentinel);
        EXPECT_TRUE(u.intact() && w.intact());
    }
}

// ---- ScalarMatrix ----

// The double centring as written: every element recomputes its row and
// column sums of squares.
Vec literal_scalar_matrix(const Vec& D, int n) {
    double total = 0.0;
    for (double d : D) total += d * d;
    const double G = total / n / n;
    Vec B(D.size());
    for (int j = 0; j < n; ++j)
        for (int k = 0; k < n; ++k) {
            double R = 0.0, Q = 0.0;
            for (int l = 0; l < n; ++l) R += D[j + l * n] * D[j + l * n];
            for (int l = 0; l < n; ++l) Q += D[k * n + l] * D[k * n + l];
            const double d = D[j * n + k];
            B[j * n + k] = -(d * d - R / n - Q / n + G) / 2;
        }
    return B;
}

TEST(ScalingScalarMatrix, ClassicalCentringAgainstR) {
    // Points 0, 1, 2 on a line: B = ((1, 0, -1), (0, 0, 0), (-1, 0, 1)).
    const Vec line = {0, 1, 2, 1, 0, 1, 2, 1, 0};
    const Vec line_B = {1, 0, -1, 0, 0, 0, -1, 0, 1};
    Guarded<double> B(9, 0.0, kSentinel);
    ScalarMatrix(line.data(), B.data(), 3);
    for (int i = 0; i < 9; ++i) EXPECT_TRUE(within(B[i], line_B[i], abs_tol(1e-15))) << i;
    EXPECT_TRUE(B.intact());

    // Rscript: P <- matrix(c(0,0, 3,0, 0,4, 1,1, 5,2, 2,6), ncol=2, byrow=TRUE)
    //   D <- as.matrix(dist(P)); J <- diag(6)-1/6; B <- -0.5*J%*%(D^2)%*%J
    // (the entries are multiples of 1/18; shown here as fractions).
    const Vec P = {0, 0, 3, 0, 0, 4, 1, 1, 5, 2, 2, 6};
    Vec D(36);
    DifferenceMatrix(P.data(), D.data(), 2, 6, 1);
    const double col0[6] = {145, 46, -11, 73, -98, -155};
    const double col4[6] = {-98, 73, -110, -44, 181, -2};
    Vec B6(36);
    ScalarMatrix(D.data(), B6.data(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(within(B6[i], col0[i] / 18, abs_tol(1e-13))) << i;
        EXPECT_TRUE(within(B6[4 * 6 + i], col4[i] / 18, abs_tol(1e-13))) << i;
    }
}

TEST(ScalingScalarMatrix, SameBitsAsPerElementSums) {
    // Asymmetric matrices too (row and column sums then differ), with NaN,
    // infinities and signed zeros.
    tvtest::Lcg r(0x5CA1AB1Eull);
    for (int trial = 0; trial < 60; ++trial) {
        const int n = static_cast<int>(r.count(1, 12));
        Vec D(static_cast<size_t>(n * n));
        for (auto& d : D) {
            const double u = r.next();
            d = u < 0.03 ? kNaN : u < 0.05 ? tvtest::kInf : u < 0.08 ? -0.0 : r.in(-5, 5);
        }
        Vec B(D.size());
        ScalarMatrix(D.data(), B.data(), n);
        const Vec want = literal_scalar_matrix(D, n);
        for (size_t i = 0; i < D.size(); ++i) ASSERT_SAME_BITS(B[i], want[i], trial, i);
    }
}

TEST(ScalingScalarMatrix, BadSizesWriteNothing) {
    for (tv_long n : {0, -3, 50000}) {
        Vec D(4, 1.0);
        Guarded<double> B(4, kSentinel, kSentinel);
        ScalarMatrix(D.data(), B.data(), n);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(B[i], kSentinel) << n;
        EXPECT_TRUE(B.intact());
    }
}

// ---- Torgerson ----

TEST(ScalingTorgerson, ClassicalScalingAgainstCmdscale) {
    // Rscript: P as above; cm <- cmdscale(dist(P), k=2, eig=TRUE); cm$points; cm$eig
    const Vec P = {0, 0, 3, 0, 0, 4, 1, 1, 5, 2, 2, 6};
    Vec D(36), B(36);
    DifferenceMatrix(P.data(), D.data(), 2, 6, 1);
    ScalarMatrix(D.data(), B.data(), 6);
    Guarded<double> coords(36, 0.0, kSentinel), ev(6, 0.0, kSentinel);
    tv_long dim = -1;
    ASSERT_EQ(Torgerson(B.data(), 6, coords.data(), ev.data(), &dim), StatusOk);
    const Vec x1 = {2.00806982356542374, 2.25551141820008771, -1.97830088055343922,
                    1.09395767908059605, 0.42728712923042961, -3.80652516952309794};
    const Vec x2 = {-2.00579439106840773, 0.98398363702074043, -1.67587226488884733,
                    -0.92672118349380128, 3.14213005216995223, 0.48227415026036441};
    EXPECT_TRUE(within(ev[0], 2.8902302108581804e+01, abs_tol(1e-12)));
    EXPECT_TRUE(within(ev[1], 1.8764364558084775e+01, abs_tol(1e-12)));
    // The four zero eigenvalues of a planar configuration, cleaned to 0 or
    // left as tiny negatives that end the dimension count.
    for (int i = 2; i < 6; ++i) EXPECT_LT(std::fabs(ev[i]), 1e-6) << i;
    EXPECT_GE(dim, 2);
    // Coordinates agree to 6e-10 (Jacobi's 1e-6 stop on the off-diagonal norm).
    EXPECT_TRUE(same_up_to_sign(coords.data(), x1, 5e-9));
    EXPECT_TRUE(same_up_to_sign(coords.data() + 6, x2, 5e-9));
    EXPECT_TRUE(coords.intact() && ev.intact());
}

TEST(ScalingTorgerson, EigenvalueCleaningAndDimensionCount) {
    struct Row {
        const char* what;
        Vec B;
        Vec ev;
        tv_long dim;
    };
    const Row rows[] = {
        // The line's B: eigenvalues 2, 0, 0 after cleaning; zeros count.
        {"line", {1, 0, -1, 0, 0, 0, -1, 0, 1}, {2, 0, 0}, 3},
        {"negative eigenvalue ends the count", {3, 0, 0, 0, -2, 0, 0, 0, 1}, {3, 1, -2}, 2},
        {"values below 1e-6 become 0", {5e-7, 0, 0, 0, -5e-7, 0, 0, 0, 1}, {1, 0, 0}, 3},
        {"all negative", {-1, 0, 0, -4}, {-1, -4}, 0},
    };
    for (const Row& row : rows) {
        const tv_long n = static_cast<tv_long>(row.ev.size());
        Vec coords(row.B.size()), ev(row.ev.size());
        tv_long dim = -1;
        ASSERT_EQ(Torgerson(row.B.data(), n, coords.data(), ev.data(), &dim), StatusOk) << row.what;
        EXPECT_EQ(dim, row.dim) << row.what;
        for (tv_long i = 0; i < n; ++i) EXPECT_TRUE(within(ev[i], row.ev[i], abs_tol(1e-14))) << row.what << i;
        // Counted columns are scaled by sqrt(ev); the others keep unit length.
        for (tv_long c = 0; c < n; ++c) {
            const double len = EuclidNormaVector(coords.data() + c * n, n);
            const double want = c < row.dim ? std::sqrt(row.ev[c]) : 1.0;
            EXPECT_TRUE(within(len, want, abs_tol(1e-12))) << row.what << " column " << c;
        }
    }
    // The line: the first coordinate column is (1, 0, -1) up to sign.
    const Vec B = {1, 0, -1, 0, 0, 0, -1, 0, 1};
    Vec coords(9), ev(3);
    tv_long dim = 0;
    ASSERT_EQ(Torgerson(B.data(), 3, coords.data(), ev.data(), &dim), StatusOk);
    EXPECT_TRUE(same_up_to_sign(coords.data(), {1, 0, -1}, 1e-12));
}

TEST(ScalingTorgerson, BadSizesLeaveOnlyDimZero) {
    for (auto [n, status] : {std::pair<tv_long, tv_long>{0, StatusDegenerate}, {-2, StatusDegenerate},
                             {50000, StatusNoMemory}}) {
        Vec B(4, 1.0);
        Guarded<double> coords(4, kSentinel, kSentinel), ev(2, kSentinel, kSentinel);
        tv_long dim = 7;
        EXPECT_EQ(Torgerson(B.data(), n, coords.data(), ev.data(), &dim), status) << n;
        EXPECT_EQ(dim, 0);
        EXPECT_EQ(coords[0], kSentinel);
        EXPECT_EQ(ev[0], kSentinel);
        EXPECT_TRUE(coords.intact() && ev.intact());
    }
}

// ---- Kruskal ----

// Seven points in three dimensions, scaled to two.
const Vec kSeven = {0, 0, 1, 3, 0, 0.5, 0, 4, -1, 1, 1, 2, 5, 2, 0, 2, 6, 1, -1, 3, -2};

struct KruskalRun {
    tv_long status = 0, iter = -1;
    Vec X, coords, ev, stress;
};

KruskalRun kruskal(Vec X, tv_long a, tv_long q, tv_long metric, tv_long maxit, double step, double tol) {
    KruskalRun r;
    const tv_long n = static_cast<tv_long>(X.size()) / a;
    r.coords.assign(static_cast<size_t>(n * n), kSentinel);
    r.ev.assign(static_cast<size_t>(n), kSentinel);
    r.stress.assign(static_cast<size_t>(maxit > 0 ? maxit : 1), kSentinel);
    r.status = Kruskal(X.data(), a, n, q, r.coords.data(), r.ev.data(), metric, maxit, &r.iter, r.stress.data(),
                       step, tol);
    r.X = X;
    return r;
}

TEST(ScalingKruskal, OnePassAgainstItsDefinitionInR) {
    // Rscript (ref: one pass from the definition):
    //   D <- as.matrix(dist(X, method)); B <- -0.5*J%*%(D^2)%*%J; e <- eigen(B)
    //   Y <- e$vectors[,1:2] %*% diag(sqrt(e$values[1:2])); Dh <- as.matrix(dist(Y, method))
    //   stress <- sqrt(sum((Dh-D)^2)/sum(D^2)); H[i,] += (X[i,]-X[o,])*(1-D/Dh) (euclidean)
    //   or sign(X[i,]-X[o,]; 0 -> -1)*(D-Dh) (manhattan) over Dh != 0; X + 2*0.5*H/sum(D^2)
    struct Row {
        tv_long metric;
        double stress0;
        Vec first_point, last_point;
    };
    const Row rows[] = {
        {1, 0.10234866393263127, {0.00069865621947391026, 0.00086533524477710728, 0.99961878129380987712},
         {-0.99861098147215022, 2.99982121480503139, -1.99787360483382437}},
        {2, 0.22088614494688258, {0.0021264099068927646, 0.0028952777821421600, 0.9975645220602682439},
         {-0.9976285421562040, 2.9994957574929058, -1.9976285421562039}},
    };
    for (const Row& row : rows) {
        const KruskalRun r = kruskal(kSeven, 3, 2, row.metric, 1, 0.5, 1e-9);
        EXPECT_EQ(r.status, StatusNotConverged);
        EXPECT_EQ(r.iter, 1);
        // Jacobi's 1e-6 stop on the off-diagonal norm bounds the agreement
        // (measured: stress 6e-10, coordinates 7e-11).
        EXPECT_TRUE(within(r.stress[0], row.stress0, abs_tol(5e-9))) << row.metric;
        for (int g = 0; g < 3; ++g) {
            EXPECT_TRUE(within(r.X[g], row.first_point[g], abs_tol(1e-9))) << row.metric << " " << g;
            EXPECT_TRUE(within(r.X[18 + g], row.last_point[g], abs_tol(1e-9))) << row.metric << " " << g;
        }
    }
    // R's second pass from the moved configuration: 0.10216699308012496.
    const KruskalRun two = kruskal(kSeven, 3, 2, 1, 2, 0.5, 1e-9);
    EXPECT_TRUE(within(two.stress[1], 0.10216699308012496, abs_tol(5e-9)));
}

// The iteration as written, from the exported pieces, one step at a time.
KruskalRun literal_kruskal(Vec X, tv_long a, tv_long q, tv_long metric, tv_long maxit, double step, double tol) {
    KruskalRun r;
    const int n = static_cast<int>(X.size()) / a;
    Vec D(n * n), B(n * n), Y(n * q), Dh(n * n);
    r.coords.assign(n * n, 0.0);
    r.ev.assign(n, 0.0);
    r.stress.assign(maxit, kSentinel);
    for (int p = 0; p < maxit; ++p) {
        r.iter = p;
        DifferenceMatrix(X.data(), D.data(), a, n, metric);
        ScalarMatrix(D.data(), B.data(), n);
        tv_long dim = 0;
        r.status = Torgerson(B.data(), n, r.coords.data(), r.ev.data(), &dim);
        if (r.status != StatusOk) break;
        for (int j = 0; j < n; ++j)
            for (int g = 0; g < q; ++g) Y[j * q + g] = r.coords[j + g * n];
        DifferenceMatrix(Y.data(), Dh.data(), q, n, metric);
        double S0 = 0.0, S = 0.0;
        for (int i = 0; i < n * n; ++i) S0 += D[i] * D[i];
        for (int i = 0; i < n * n; ++i) S += (Dh[i] - D[i]) * (Dh[i] - D[i]);
        r.stress[p] = std::sqrt(S / S0);
        if (p > 0 && r.stress[p] > r.stress[p - 1]) {
            r.status = StatusStressIncreased;
            break;
        }
        if (p > 0 && tol > std::fabs(1 - r.stress[p] / r.stress[p - 1])) {
            r.status = StatusOk;
            break;
        }
        Vec next(X.size());
        for (int i = 0; i < n; ++i)
            for (int g = 0; g < a; ++g) {
                double h = 0.0;
                for (int o = 0; o < n; ++o) {
                    if (Dh[i * n + o] == 0) continue;
                    const double t = X[i * a + g] - X[o * a + g];
                    if (metric == 1)
                        h += t * (1 - D[i * n + o] / Dh[i * n + o]);
                    else
                        h += (t > 0 ? 1.0 : -1.0) * (D[i * n + o] - Dh[i * n + o]);
                }
                next[i * a + g] = X[i * a + g] + 2 * step * h / S0;
            }
        X = next;
        r.iter = p + 1;
        r.status = StatusNotConverged;
    }
    r.X = X;
    return r;
}

TEST(ScalingKruskal, SameBitsAsTheWrittenIteration) {
    tvtest::Lcg r(0xC0FFEE17ull);
    for (int trial = 0; trial < 24; ++trial) {
        const tv_long n = r.count(3, 9);
        const tv_long a = r.count(1, 4);
        const tv_long q = r.count(1, a < n ? a : n);
        const tv_long metric = r.count(1, 2);
        const tv_long maxit = r.count(1, 12);
        const double step = r.in(0.05, 3.0);
        const double tol = trial % 3 == 0 ? 0.0 : 1e-4;
        Vec X(static_cast<size_t>(n * a));
        for (auto& x : X) x = r.in(-3, 3);
        const KruskalRun got = kruskal(X, a, q, metric, maxit, step, tol);
        const KruskalRun want = literal_kruskal(X, a, q, metric, maxit, step, tol);
        ASSERT_EQ(got.status, want.status) << trial;
        ASSERT_EQ(got.iter, want.iter) << trial;
        for (size_t i = 0; i < X.size(); ++i) ASSERT_SAME_BITS(got.X[i], want.X[i], trial, i);
        for (tv_long p = 0; p <= got.iter && p < maxit; ++p) ASSERT_SAME_BITS(got.stress[p], want.stress[p], trial, p);
        for (size_t i = 0; i < got.ev.size(); ++i) ASSERT_SAME_BITS(got.ev[i], want.ev[i], trial, i);
    }
}

TEST(ScalingKruskal, EndsOfTheIteration) {
    // maxit = 1: one step, only stress[0] written.
    KruskalRun one = kruskal(kSeven, 3, 2, 1, 3, 0.5, 1e-9);
    {
        Vec X = kSeven;
        Vec coords(49), ev(7);
        Guarded<double> stress(3, kSentinel, kSentinel);
        tv_long iter = -1;
        EXPECT_EQ(Kruskal(X.data(), 3, 7, 2, coords.data(), ev.data(), 1, 1, &iter, stress.data(), 0.5, 1e-9),
                  StatusNotConverged);
        EXPECT_EQ(iter, 1);
        EXPECT_NE(stress[0], kSentinel);
        EXPECT_EQ(stress[1], kSentinel);
        EXPECT_TRUE(stress.intact());
        EXPECT_BITS(stress[0], one.stress[0]);
    }
    // maxit <= 0: nothing happens.
    for (tv_long maxit : {0, -5}) {
        const KruskalRun none = kruskal(kSeven, 3, 2, 1, maxit, 0.5, 1e-9);
        EXPECT_EQ(none.status, StatusNotConverged);
        EXPECT_EQ(none.iter, 0);
        EXPECT_EQ(none.X, kSeven);
        EXPECT_EQ(none.stress[0], kSentinel);
        EXPECT_EQ(none.ev[0], kSentinel);
    }
    // Convergence: the second stress is 0.18% below the first, under a
    // tolerance of 1%; the one step taken stays in X.
    const KruskalRun conv = kruskal(kSeven, 3, 2, 1, 500, 0.5, 1e-2);
    ASSERT_EQ(conv.status, StatusOk);
    ASSERT_EQ(conv.iter, 1);
    EXPECT_LE(conv.stress[1], conv.stress[0]);
    EXPECT_LT(std::fabs(1 - conv.stress[1] / conv.stress[0]), 1e-2);
    EXPECT_EQ(conv.stress[2], kSentinel);
    const KruskalRun single = kruskal(kSeven, 3, 2, 1, 1, 0.5, 1e-2);
    for (size_t i = 0; i < kSeven.size(); ++i) EXPECT_BITS(conv.X[i], single.X[i]);
    // A shrinking third dimension takes the stress down geometrically: its
    // relative change never falls below 1e-3 and the limit is reached.
    const KruskalRun slow = kruskal(kSeven, 3, 2, 1, 200, 0.5, 1e-3);
    EXPECT_EQ(slow.status, StatusNotConverged);
    EXPECT_EQ(slow.iter, 200);
    EXPECT_LT(slow.stress[199], slow.stress[0]);
    // A step so long that the stress rises: returned at once, without the
    // step, so X is the configuration measured in that pass.
    const KruskalRun rise = kruskal(kSeven, 3, 2, 1, 50, 400.0, 0.0);
    ASSERT_EQ(rise.status, StatusStressIncreased);
    const tv_long p = rise.iter;
    ASSERT_GT(p, 0);
    EXPECT_GT(rise.stress[p], rise.stress[p - 1]);
    const KruskalRun before = kruskal(kSeven, 3, 2, 1, p, 400.0, 0.0);
    EXPECT_EQ(before.status, StatusNotConverged);
    for (size_t i = 0; i < kSeven.size(); ++i) EXPECT_BITS(rise.X[i], before.X[i]);
}

TEST(ScalingKruskal, BadInputTable) {
    struct Row {
        const char* what;
        Vec X;
        tv_long a, n, q, status;
    };
    Vec same(12, 2.5);
    Vec nan_point = kSeven;
    nan_point[4] = kNaN;
    Vec inf_point = kSeven;
    inf_point[0] = tvtest::kInf;
    const Row rows[] = {
        {"n = 0", kSeven, 3, 0, 2, StatusDegenerate},
        {"n < 0", kSeven, 3, -7, 2, StatusDegenerate},
        {"a = 0", kSeven, 0, 7, 1, StatusDegenerate},
        {"q = 0", kSeven, 3, 7, 0, StatusDegenerate},
        {"q > a", kSeven, 3, 7, 4, StatusDegenerate},
        {"q > n", kSeven, 3, 2, 3, StatusDegenerate},
        {"coincident points", same, 3, 4, 2, StatusDegenerate},
        {"NaN coordinate", nan_point, 3, 7, 2, StatusDegenerate},
        {"infinite coordinate", inf_point, 3, 7, 2, StatusDegenerate},
        {"n*n beyond 32 bits", kSeven, 3, 50000, 2, StatusNoMemory},
        {"n*a beyond 32 bits", kSeven, 100000, 30000, 2, StatusNoMemory},
    };
    for (const Row& row : rows) {
        Vec X = row.X;
        Guarded<double> coords(4, kSentinel, kSentinel), ev(2, kSentinel, kSentinel), stress(2, kSentinel, kSentinel);
        tv_long iter = 9;
        EXPECT_EQ(Kruskal(X.data(), row.a, row.n, row.q, coords.data(), ev.data(), 1, 2, &iter, stress.data(), 0.5,
                          1e-6),
                  row.status)
            << row.what;
        EXPECT_EQ(iter, 0) << row.what;
        for (size_t i = 0; i < X.size(); ++i) EXPECT_BITS(X[i], row.X[i]);
        EXPECT_EQ(coords[0], kSentinel) << row.what;
        EXPECT_EQ(ev[0], kSentinel) << row.what;
        EXPECT_EQ(stress[0], kSentinel) << row.what;
        EXPECT_TRUE(coords.intact() && ev.intact() && stress.intact()) << row.what;
    }
}

}  // namespace
