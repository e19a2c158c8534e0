// Tests of Fisher's classification functions, canonical discriminant
// analysis, the per-class normal model, their classifiers and the covariance
// or correlation matrix of a table.
#include "support/check.hpp"
#include "support/lcg.hpp"
#include "tavrel.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using tvtest::abs_tol;
using tvtest::Guarded;
using tvtest::kNaN;
using tvtest::rel;
using tvtest::within;
using Vec = std::vector<double>;
using Ints = std::vector<tv_long>;

constexpr double kSentinel = -777.0;

// Rows 1:10, 51:60 and 101:110 of R's iris (the three species), variables
// Sepal.Length, Sepal.Width, Petal.Length, Petal.Width; 30 x 4, column-major.
const Vec kIris = {
    5.1, 4.9, 4.7, 4.6, 5, 5.4, 4.6, 5, 4.4, 4.9, 7, 6.4, 6.9, 5.5, 6.5, 5.7, 6.3, 4.9, 6.6, 5.2,
    6.3, 5.8, 7.1, 6.3, 6.5, 7.6, 4.9, 7.3, 6.7, 7.2,
    3.5, 3, 3.2, 3.1, 3.6, 3.9, 3.4, 3.4, 2.9, 3.1, 3.2, 3.2, 3.1, 2.3, 2.8, 2.8, 3.3, 2.4, 2.9, 2.7,
    3.3, 2.7, 3, 2.9, 3, 3, 2.5, 2.9, 2.5, 3.6,
    1.4, 1.4, 1.3, 1.5, 1.4, 1.7, 1.4, 1.5, 1.4, 1.5, 4.7, 4.5, 4.9, 4, 4.6, 4.5, 4.7, 3.3, 4.6, 3.9,
    6, 5.1, 5.9, 5.6, 5.8, 6.6, 4.5, 6.3, 5.8, 6.1,
    0.2, 0.2, 0.2, 0.2, 0.2, 0.4, 0.3, 0.2, 0.2, 0.1, 1.4, 1.5, 1.5, 1.3, 1.5, 1.3, 1.6, 1, 1.3, 1.4,
    2.5, 1.9, 2.1, 1.8, 2.2, 2.1, 1.7, 1.8, 1.8, 2.5};
const Ints kSizes = {10, 10, 10};

Ints one_to(tv_long n) {
    Ints r(static_cast<size_t>(n));
    for (tv_long i = 0; i < n; ++i) r[i] = i + 1;
    return r;
}

// Two new flowers: x clearly versicolor, x2 between versicolor and virginica.
const Vec kX = {6.0, 2.9, 4.5, 1.5};
const Vec kX2 = {6.3, 2.8, 5.1, 1.5};

// R reference (Rscript, data as above, cl <- rep(1:3, each=10)):
//   mus[[j]] <- colMeans(X[cl==j,]); covs[[j]] <- cov(X[cl==j,])
//   W <- sum of 9*covs[[j]]; S <- W/27; Si <- solve(S)
//   FDA: w_j <- Si %*% mus[[j]]; c0_j <- -0.5*t(mus[[j]]) %*% Si %*% mus[[j]]
//   scores s_j <- c0_j + t(w_j) %*% x; prob <- 1/sum(exp(s - max(s)))
const Vec kFdaCoef = {
    -113.23547791034059, 23.907390632287072, 51.754001323835865, -34.641901675376317, -49.063407294704568,
    -53.898190058488751, 0.51103412253301883, 15.652078170461493, 15.209568000877397, -4.8610177851686274,
    -94.143564041445728, -14.7296361116273, 4.981955283916804, 42.51148604627862, 12.315007016931361};

TEST(DiscriminantLikeness, CovarianceAndCorrelationAgainstR) {
    // Rscript: cov(X); cor(X) on the table above (first column shown).
    Vec T = kIris;
    Guarded<double> cov(16, 0.0, kSentinel), cor(16, 0.0, kSentinel);
    ASSERT_EQ(Likeness(T.data(), cov.data(), 30, 4, 1), StatusOk);
    ASSERT_EQ(Likeness(T.data(), cor.data(), 30, 4, 0), StatusOk);
    const Vec cov0 = {0.9294367816091952950, -0.0066206896551724284, 1.5899195402298849089, 0.6131954022988505004};
    const Vec cor0 = {1.0, -0.018417557753821735, 0.876567665413503172, 0.806107986311899172};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(within(cov[i], cov0[i], rel(1e-13))) << i;
        EXPECT_TRUE(within(cor[i], cor0[i], rel(1e-13))) << i;
    }
    EXPECT_TRUE(within(cov[15], 0.622574712643678141, rel(1e-13)));
    EXPECT_TRUE(within(cor[2 * 4 + 3], 0.97455592425057436, rel(1e-13)));
    EXPECT_TRUE(cov.intact() && cor.intact());
}

TEST(DiscriminantLikeness, SameBitsAsEveryPairFromCovAndPearson) {
    // The pair loop as written, over random tables with NaN, infinities,
    // signed zeros and constant columns.
    tvtest::Lcg r(0x11CE5E55ull);
    for (int trial = 0; trial < 60; ++trial) {
        const tv_long n = r.count(1, 15), p = r.count(1, 6);
        Vec T(static_cast<size_t>(n * p));
        for (tv_long l = 0; l < p; ++l) {
            const bool constant = r.next() < 0.15;
            for (tv_long i = 0; i < n; ++i) {
                const double u = r.next();
                T[i + l * n] = constant ? 2.5 : u < 0.03 ? kNaN : u < 0.05 ? -tvtest::kInf : u < 0.1 ? -0.0 : r.in(-4, 9);
            }
        }
        for (tv_long flag : {0, 1}) {
            Vec out(static_cast<size_t>(p * p));
            ASSERT_EQ(Likeness(T.data(), out.data(), n, p, flag), StatusOk);
            for (tv_long j = 0; j < p; ++j)
                for (tv_long m = 0; m < p; ++m) {
                    Vec cj(T.begin() + j * n, T.begin() + (j + 1) * n), cm(T.begin() + m * n, T.begin() + (m + 1) * n);
                    const double want = flag ? Cov(cj.data(), cm.data(), n) : Pearson(cj.data(), cm.data(), n);
                    ASSERT_TRUE(within(out[j * p + m], want, tvtest::exact())) << trial << " " << flag << " " << j << m;
                }
        }
    }
}

TEST(DiscriminantLikeness, ConstantVariableAndBadSizes) {
    // A constant second variable: correlation 0 on and off its diagonal,
    // variance 0; the first variable keeps a correlation of 1 with itself.
    Vec T = {1, 2, 4, 3, 3, 3};
    Vec cor(4), cov(4);
    ASSERT_EQ(Likeness(T.data(), cor.data(), 3, 2, 0), StatusOk);
    ASSERT_EQ(Likeness(T.data(), cov.data(), 3, 2, 7), StatusOk);  // any non-zero flag: covariance
    EXPECT_EQ(cor, (Vec{1, 0, 0, 0}));
    EXPECT_TRUE(within(cov[0], 7.0 / 3, tvtest::ulps(1)));
    EXPECT_EQ(cov[1], 0.0);
    EXPECT_EQ(cov[3], 0.0);

    struct Row {
        tv_long n, p, status;
    };
    for (const Row& row : {Row{0, 2, StatusDegenerate}, Row{-1, 2, StatusDegenerate}, Row{3, 0, StatusDegenerate},
                           Row{70000, 40000, StatusNoMemory}, Row{2, 50000, StatusNoMemory}}) {
        Guarded<double> out(4, kSentinel, kSentinel);
        EXPECT_EQ(Likeness(T.data(), out.data(), row.n, row.p, 1), row.status) << row.n << " " << row.p;
        EXPECT_EQ(out[0], kSentinel);
        EXPECT_TRUE(out.intact());
    }
}

TEST(DiscriminantFDA, ClassificationFunctionsAgainstR) {
    const Ints idx = one_to(30);
    Guarded<double> coef(15, 0.0, kSentinel);
    ASSERT_EQ(FDA(kIris.data(), 30, 4, kSizes.data(), 3, idx.data(), coef.data()), StatusOk);
    for (int i = 0; i < 15; ++i) EXPECT_TRUE(within(coef[i], kFdaCoef[i], rel(1e-12))) << i;
    EXPECT_TRUE(coef.intact());

    // scores -49.188198758744463 55.710570697243028 41.700487345800042 -> class 2, prob 0.9999991768144243
    // scores2 -67.976522706667694 63.424413917483221 62.290292611687335 -> class 2, prob 0.75659866931079156
    struct Row {
        const Vec* x;
        tv_long cls;
        double prob;
    };
    for (const Row& row : {Row{&kX, 2, 0.9999991768144243}, Row{&kX2, 2, 0.75659866931079156}}) {
        tv_long cls = 0;
        double prob = 0;
        ASSERT_EQ(FDAClass(row.x->data(), coef.data(), 4, 3, &cls, &prob), StatusOk);
        EXPECT_EQ(cls, row.cls);
        EXPECT_TRUE(within(prob, row.prob, rel(1e-12)));
    }
}

TEST(DiscriminantCDA, CanonicalFunctionsAgainstR) {
    // Rscript: T <- 29*cov(X); B <- T - W; L <- t(chol(W)); Li <- solve(L)
    //   eh <- eigen(Li %*% B %*% t(Li), symmetric=TRUE)      # 76.532, 0.20978, ~0, ~0
    //   V <- t(Li) %*% eh$vectors * sqrt(27); gm <- mean of the class means
    //   a <- -t(V) %*% gm; centroids a + t(V) %*% mus[[j]]
    // Functions 3 and 4 belong to zero eigenvalues and are not unique, so
    // only the first two are compared (each up to its sign).
    const Ints idx = one_to(30);
    Guarded<double> coef(20, 0.0, kSentinel), centroids(12, 0.0, kSentinel);
    ASSERT_EQ(CDA(kIris.data(), 30, 4, kSizes.data(), 3, idx.data(), coef.data(), centroids.data()), StatusOk);
    const Vec fn[2] = {
        {-0.19165063678124161, -1.9079777058779881, -2.3995159207489456, 3.8461535534662215, 3.112216100808169},
        {3.5635785193458109, 3.0467941065858879, -4.5754955477108297, -2.7572709979336962, 2.633036817221496}};
    const Vec cent[2] = {{-11.145209790323454, 2.3856239125762166, 8.7595858777472362},
                         {-0.19266723278474851, 0.60166689438505694, -0.40899966160031864}};
    // Jacobi stops at an off-diagonal norm of 1e-6: function 1 (gap 76)
    // agrees to 2e-11, function 2 (gap 0.21) to 7e-6.
    const double tol[2] = {1e-9, 2e-5};
    for (int l = 0; l < 2; ++l) {
        const double sign = (coef[l * 5 + 1] > 0) == (fn[l][1] > 0) ? 1.0 : -1.0;
        for (int i = 0; i < 5; ++i) EXPECT_TRUE(within(sign * coef[l * 5 + i], fn[l][i], abs_tol(tol[l]))) << l << i;
        for (int j = 0; j < 3; ++j) EXPECT_TRUE(within(sign * centroids[j * 4 + l], cent[l][j], abs_tol(tol[l])));
    }
    EXPECT_TRUE(coef.intact() && centroids.intact());

    // Rscript: which.min of the squared distances from a + t(V) %*% x to the
    // centroids: 2 for both flowers.
    for (const Vec* x : {&kX, &kX2}) {
        tv_long cls = 0;
        ASSERT_EQ(CDAClass(x->data(), centroids.data(), coef.data(), 4, 3, &cls), StatusOk);
        EXPECT_EQ(cls, 2);
    }
    // Each training mean lands on its own centroid.
    for (int j = 0; j < 3; ++j) {
        Vec mu(4);
        for (int l = 0; l < 4; ++l) mu[l] = VectorSum(kIris.data() + l * 30 + j * 10, 10) / 10;
        tv_long cls = 0;
        ASSERT_EQ(CDAClass(mu.data(), centroids.data(), coef.data(), 4, 3, &cls), StatusOk);
        EXPECT_EQ(cls, j + 1);
    }
}

// The iris table in millimetres: the determinants of the class covariances
// (5.3e-8, 7.2e-6 and 2.2e-5 in centimetres) grow by 10^8, clear of the 1e-6
// threshold; Mahalanobis distances and posteriors do not change.
Vec iris_mm() {
    Vec X = kIris;
    for (double& x : X) x *= 10;
    return X;
}

TEST(DiscriminantLDA, ClassModelsAgainstR) {
    // Rscript: sqrt(det(covs[[j]])); f_j <- exp(-0.5*mahalanobis(x, mus[[j]], covs[[j]]))/sqrtdet_j
    //   class which.max(f), prob max(f)/sum(f)   (on the data in centimetres;
    //   in millimetres sqrtdet is 1e4 times larger, covariances 100 times)
    const Ints idx = one_to(30);
    const Vec X = iris_mm();
    Guarded<double> covs(48, 0.0, kSentinel), means(12, 0.0, kSentinel), sqrtdet(3, 0.0, kSentinel);
    ASSERT_EQ(LDA(X.data(), 30, 4, kSizes.data(), 3, idx.data(), covs.data(), means.data(), sqrtdet.data()),
              StatusOk);
    const Vec sd = {0.00022985254015326083, 0.0026856498533665849, 0.0046768226088854887};
    for (int j = 0; j < 3; ++j) EXPECT_TRUE(within(sqrtdet[j], 1e4 * sd[j], rel(1e-13))) << j;
    // cov(X[cl==2,]), first column.
    const Vec cov2 = {0.528888888888888742, 0.193333333333333357, 0.323333333333333361, 0.079999999999999988};
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(within(covs[16 + i], 100 * cov2[i], rel(1e-13))) << i;
    EXPECT_TRUE(within(means[4 + 2], 43.7, rel(1e-15)));
    EXPECT_TRUE(covs.intact() && means.intact() && sqrtdet.intact());

    // In centimetres the first class already fails the determinant test.
    Guarded<double> cm_covs(48, kSentinel, kSentinel), cm_means(12, kSentinel, kSentinel),
        cm_sqrtdet(3, kSentinel, kSentinel);
    EXPECT_EQ(LDA(kIris.data(), 30, 4, kSizes.data(), 3, idx.data(), cm_covs.data(), cm_means.data(),
                  cm_sqrtdet.data()),
              StatusDegenerate);
    EXPECT_TRUE(within(cm_sqrtdet[0], sd[0] * sd[0], rel(1e-11)));
    EXPECT_EQ(cm_sqrtdet[1], kSentinel);

    // f = 1.086549352613828e-295 190.30778698860451 5.5926613197447899e-06 -> 2, 0.99999997061254697
    // f2 = 0 0.49767217611807946 0.10892280567807369 -> 2, 0.82043569606271938
    struct Row {
        const Vec* x;
        double prob;
    };
    for (const Row& row : {Row{&kX, 0.99999997061254697}, Row{&kX2, 0.82043569606271938}}) {
        tv_long cls = 0;
        double prob = 0;
        Vec x_mm = *row.x;
        for (double& v : x_mm) v *= 10;
        ASSERT_EQ(LDAClass(x_mm.data(), covs.data(), means.data(), sqrtdet.data(), 4, 3, &cls, &prob), StatusOk);
        EXPECT_EQ(cls, 2);
        EXPECT_TRUE(within(prob, row.prob, rel(1e-13)));
    }
}

// The three fits of one grouping, each into fresh guarded outputs.
struct Fits {
    tv_long fda, cda, lda;
    Guarded<double> coef, ccoef, centroids, covs, means, sqrtdet;
    Fits(const Vec& X, tv_long Nall, tv_long p, const Ints& sizes, tv_long k, const Ints& idx, size_t room)
        : coef(room, kSentinel, kSentinel), ccoef(room, kSentinel, kSentinel), centroids(room, kSentinel, kSentinel),
          covs(room, kSentinel, kSentinel), means(room, kSentinel, kSentinel), sqrtdet(room, kSentinel, kSentinel) {
        fda = FDA(X.data(), Nall, p, sizes.data(), k, idx.data(), coef.data());
        cda = CDA(X.data(), Nall, p, sizes.data(), k, idx.data(), ccoef.data(), centroids.data());
        lda = LDA(X.data(), Nall, p, sizes.data(), k, idx.data(), covs.data(), means.data(), sqrtdet.data());
    }
    bool intact() const {
        return coef.intact() && ccoef.intact() && centroids.intact() && covs.intact() && means.intact() &&
               sqrtdet.intact();
    }
};

bool untouched(Guarded<double>& g) {
    for (size_t i = 0; i < g.size(); ++i)
        if (g[i] != kSentinel) return false;
    return true;
}

TEST(DiscriminantFits, RowsNotListedTakeNoPart) {
    // The iris rows with NaN rows between them, listed by their new numbers.
    const Vec mm = iris_mm();
    Vec X;
    Ints idx;
    const tv_long Nall = 36;
    for (int l = 0; l < 4; ++l)
        for (int r = 0; r < Nall; ++r) X.push_back(r % 6 == 5 ? kNaN : mm[l * 30 + (r - r / 6)]);
    for (tv_long r = 0; r < Nall; ++r)
        if (r % 6 != 5) idx.push_back(r + 1);
    const Ints plain_idx = one_to(30);
    Fits with(X, Nall, 4, kSizes, 3, idx, 48), plain(mm, 30, 4, kSizes, 3, plain_idx, 48);
    ASSERT_EQ(with.fda, StatusOk);
    ASSERT_EQ(with.cda, StatusOk);
    ASSERT_EQ(with.lda, StatusOk);
    for (size_t i = 0; i < 48; ++i) {
        EXPECT_BITS(with.coef[i], plain.coef[i]);
        EXPECT_BITS(with.ccoef[i], plain.ccoef[i]);
        EXPECT_BITS(with.centroids[i], plain.centroids[i]);
        EXPECT_BITS(with.covs[i], plain.covs[i]);
        EXPECT_BITS(with.means[i], plain.means[i]);
        EXPECT_BITS(with.sqrtdet[i], plain.sqrtdet[i]);
    }
}

TEST(DiscriminantFits, BadGroupingsWriteNothing) {
    const Ints idx = one_to(30);
    Ints bad_low = idx, bad_high = idx;
    bad_low[12] = 0;
    bad_high[29] = 31;
    struct Row {
        const char* what;
        tv_long Nall, p;
        Ints sizes;
        tv_long k;
        const Ints* idx;
        tv_long status;
    };
    const Row rows[] = {
        {"p = 0", 30, 0, kSizes, 3, &idx, StatusDegenerate},
        {"k = 0", 30, 4, kSizes, 0, &idx, StatusDegenerate},
        {"Nall = 0", 0, 4, kSizes, 3, &idx, StatusDegenerate},
        {"negative p", 30, -4, kSizes, 3, &idx, StatusDegenerate},
        {"class of one member", 30, 4, {10, 1, 19}, 3, &idx, StatusDegenerate},
        {"empty class", 30, 4, {10, 0, 20}, 3, &idx, StatusDegenerate},
        {"negative class size", 30, 4, {10, -10, 30}, 3, &idx, StatusDegenerate},
        {"row number 0", 30, 4, kSizes, 3, &bad_low, StatusDegenerate},
        {"row number past the table", 30, 4, kSizes, 3, &bad_high, StatusDegenerate},
        {"Nall*p beyond 32 bits", 70000, 40000, kSizes, 3, &idx, StatusNoMemory},
        {"p*p beyond 32 bits", 2, 50000, kSizes, 3, &idx, StatusNoMemory},
        {"class sizes beyond 32 bits", 30, 4, {2000000000, 2000000000, 10}, 3, &idx, StatusNoMemory},
        {"N*p beyond 32 bits", 30, 4, {600000000, 10, 10}, 3, &idx, StatusNoMemory},
    };
    for (const Row& row : rows) {
        Fits f(kIris, row.Nall, row.p, row.sizes, row.k, *row.idx, 48);
        EXPECT_EQ(f.fda, row.status) << row.what;
        EXPECT_EQ(f.cda, row.status) << row.what;
        EXPECT_EQ(f.lda, row.status) << row.what;
        EXPECT_TRUE(untouched(f.coef) && untouched(f.ccoef) && untouched(f.centroids) && untouched(f.covs) &&
                    untouched(f.means) && untouched(f.sqrtdet))
            << row.what;
        EXPECT_TRUE(f.intact()) << row.what;
    }
}

TEST(DiscriminantFits, SingularMatrices) {
    const Ints idx = one_to(30);
    // A constant fourth variable: W, T and every class covariance singular.
    Vec constant = kIris;
    for (int r = 0; r < 30; ++r) constant[90 + r] = 1.0;
    {
        Fits f(constant, 30, 4, kSizes, 3, idx, 48);
        EXPECT_EQ(f.fda, StatusDegenerate);
        EXPECT_EQ(f.cda, StatusDegenerate);
        EXPECT_EQ(f.lda, StatusDegenerate);
        EXPECT_TRUE(untouched(f.coef) && untouched(f.ccoef) && untouched(f.centroids));
        // LDA stops at class 0: its mean and covariance written, its
        // determinant (a pivot below 1e-9 gives 0) left unrooted, nothing more.
        for (int i = 0; i < 4; ++i) EXPECT_NE(f.means[i], kSentinel);
        for (int i = 4; i < 48; ++i) EXPECT_EQ(f.means[i], kSentinel) << i;
        for (int i = 0; i < 16; ++i) EXPECT_NE(f.covs[i], kSentinel);
        for (int i = 16; i < 48; ++i) EXPECT_EQ(f.covs[i], kSentinel);
        EXPECT_EQ(f.sqrtdet[0], 0.0);
        EXPECT_EQ(f.sqrtdet[1], kSentinel);
        EXPECT_TRUE(f.intact());
    }
    // Fewer observations than variables: two classes of two rows in four
    // dimensions, N - k = 2 < p.
    {
        const Ints small_sizes = {2, 2};
        const Ints small_idx = {1, 2, 11, 12};
        Fits f(kIris, 30, 4, small_sizes, 2, small_idx, 48);
        EXPECT_EQ(f.fda, StatusDegenerate);
        EXPECT_EQ(f.cda, StatusDegenerate);
        EXPECT_EQ(f.lda, StatusDegenerate);
        EXPECT_TRUE(untouched(f.coef) && untouched(f.ccoef) && untouched(f.centroids));
        EXPECT_EQ(f.sqrtdet[1], kSentinel);
        EXPECT_TRUE(f.intact());
    }
    // LDA: class 1's members on a line in the plane.  Class 0 is written in
    // full, class 1 up to its unrooted determinant, class 2 not at all.
    {
        const Vec X = {0, 1, 0, 2, 1, 2, 3, 9, 8, 9, 7,
                       0, 0, 1, 1, 1, 2, 3, 9, 9, 8, 7};
        const Ints sizes = {4, 3, 4};
        const Ints rows = one_to(11);
        Fits f(X, 11, 2, sizes, 3, rows, 12);
        EXPECT_EQ(f.lda, StatusDegenerate);
        EXPECT_TRUE(within(f.sqrtdet[0], std::sqrt(Krauth(std::vector<double>(f.covs.data(), f.covs.data() + 4).data(), 2, 1e-9)), tvtest::exact()));
        EXPECT_LE(std::fabs(f.sqrtdet[1]), 1e-6);
        EXPECT_EQ(f.sqrtdet[2], kSentinel);
        EXPECT_TRUE(within(f.means[2], 2.0, rel(1e-15)));
        EXPECT_TRUE(within(f.means[3], 2.0, rel(1e-15)));
        EXPECT_EQ(f.means[4], kSentinel);
        EXPECT_EQ(f.covs[8], kSentinel);
        EXPECT_TRUE(f.intact());
    }
}

TEST(DiscriminantFits, NaNDataRunThrough) {
    // No guard: a NaN in a listed row reaches the results as IEEE arithmetic
    // takes it, and the status is whatever the linear algebra reports.
    const Ints idx = one_to(30);
    Vec X = kIris;
    X[33] = kNaN;  // row 4, Sepal.Width
    Fits f(X, 30, 4, kSizes, 3, idx, 48);
    EXPECT_EQ(f.fda, StatusOk);
    EXPECT_TRUE(std::isnan(f.coef[0]));
    EXPECT_EQ(f.lda, StatusOk);
    EXPECT_TRUE(std::isnan(f.sqrtdet[0]));
    EXPECT_FALSE(std::isnan(f.sqrtdet[1]));
    EXPECT_EQ(f.cda, StatusOk);
    EXPECT_TRUE(std::isnan(f.centroids[0]));
    EXPECT_TRUE(f.intact());
}

TEST(DiscriminantClassifiers, ChoiceAndProbabilityTable) {
    // One variable (p = 1), coefficients chosen by hand.
    struct Row {
        const char* what;
        Vec coef;  // FDA layout: c0, w per class
        tv_long k;
        double x;
        tv_long cls;
        double prob;
    };
    const double e = std::exp(-1.0);
    const Row rows[] = {
        // s = -5, -3, -4: the largest negative score wins; prob 1/(1 + e^-1 + e^-2).
        {"all scores negative", {-5, 0, -3, 0, -4, 0}, 3, 2.0, 2, 1 / (1 + e + e * e)},
        {"tie keeps the first", {1, 1, 0, 2, -9, 0}, 3, 1.0, 1, 1 / (2 + std::exp(-11.0))},
        {"one class", {-100, 3}, 1, 7.0, 1, 1.0},
    };
    for (const Row& row : rows) {
        tv_long cls = 0;
        double prob = 0;
        ASSERT_EQ(FDAClass(&row.x, row.coef.data(), 1, row.k, &cls, &prob), StatusOk) << row.what;
        EXPECT_EQ(cls, row.cls) << row.what;
        EXPECT_TRUE(within(prob, row.prob, rel(1e-15))) << row.what;
        EXPECT_GT(prob, 0.0);
        EXPECT_LE(prob, 1.0);
    }

    // CDAClass with one identity function: centroids at -1 and 1 are equally
    // near 0 (the lower class wins); one class is always class 1.
    const Vec cda_coef = {0.0, 1.0};
    const Vec cents = {-1.0, 1.0};
    tv_long cls = 0;
    const double zero = 0.0, near_two = 0.9;
    ASSERT_EQ(CDAClass(&zero, cents.data(), cda_coef.data(), 1, 2, &cls), StatusOk);
    EXPECT_EQ(cls, 1);
    ASSERT_EQ(CDAClass(&near_two, cents.data(), cda_coef.data(), 1, 2, &cls), StatusOk);
    EXPECT_EQ(cls, 2);
    ASSERT_EQ(CDAClass(&near_two, cents.data(), cda_coef.data(), 1, 1, &cls), StatusOk);
    EXPECT_EQ(cls, 1);

    // LDAClass with 1 x 1 covariances.
    struct LdaRow {
        const char* what;
        Vec covs, means, sqrtdet;
        tv_long k;
        double x;
        tv_long cls;
        double prob;
    };
    const LdaRow lda_rows[] = {
        {"equal densities keep the first", {1, 1}, {-1, 1}, {1, 1}, 2, 0.0, 1, 0.5},
        {"one class", {4}, {3}, {2}, 1, 5.0, 1, 1.0},
        {"every density underflows", {1, 1}, {0, 1}, {1, 1}, 2, 1e3, 1, kNaN},
        {"nearer mean, wider spread", {1, 4}, {0, 3}, {1, 2}, 2, 2.0, 2,
         // f1 = exp(-2), f2 = exp(-1/8)/2
         std::exp(-0.125) / 2 / (std::exp(-2.0) + std::exp(-0.125) / 2)},
    };
    for (const LdaRow& row : lda_rows) {
        tv_long c = 0;
        double prob = 0;
        ASSERT_EQ(LDAClass(&row.x, row.covs.data(), row.means.data(), row.sqrtdet.data(), 1, row.k, &c, &prob),
                  StatusOk)
            << row.what;
        EXPECT_EQ(c, row.cls) << row.what;
        EXPECT_TRUE(within(prob, row.prob, rel(1e-13))) << row.what;
    }
}

TEST(DiscriminantClassifiers, FailuresWriteNothing) {
    const Vec x = {1.0, 2.0};
    const Vec coef(12, 1.0);
    // A singular class covariance fails the last-pivot test of the inversion.
    const Vec covs = {1, 0, 0, 1, 1, 1, 1, 1};
    const Vec means = {0, 0, 1, 1};
    const Vec sqrtdet = {1, 1};
    tv_long cls = 99;
    double prob = kSentinel;
    EXPECT_EQ(LDAClass(x.data(), covs.data(), means.data(), sqrtdet.data(), 2, 2, &cls, &prob), StatusDegenerate);
    EXPECT_EQ(cls, 99);
    EXPECT_EQ(prob, kSentinel);

    struct Row {
        tv_long p, k, status;
    };
    for (const Row& row : {Row{0, 2, StatusDegenerate}, Row{2, 0, StatusDegenerate}, Row{-1, 2, StatusDegenerate},
                           Row{2, -3, StatusDegenerate}, Row{50000, 50000, StatusNoMemory},
                           Row{2, 2000000000, StatusNoMemory}}) {
        const std::string what = std::to_string(row.p) + " " + std::to_string(row.k);
        cls = 99;
        prob = kSentinel;
        // The model arrays k*(p + 1), p*(p + 1) with k*p, and k*p*p.
        EXPECT_EQ(FDAClass(x.data(), coef.data(), row.p, row.k, &cls, &prob), row.status) << what;
        EXPECT_EQ(LDAClass(x.data(), covs.data(), means.data(), sqrtdet.data(), row.p, row.k, &cls, &prob),
                  row.status)
            << what;
        EXPECT_EQ(CDAClass(x.data(), coef.data(), coef.data(), row.p, row.k, &cls), row.status) << what;
        EXPECT_EQ(cls, 99) << what;
        EXPECT_EQ(prob, kSentinel) << what;
    }
}

}  // namespace
