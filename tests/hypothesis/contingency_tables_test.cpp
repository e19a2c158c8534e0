// Statistics of r x c tables (ordinal association, the chi-square family,
// divergences, Haberman) and the tests of square tables (Stuart-Maxwell,
// Bhapkar, Bowker).  Tables are column-major: cell (i, j) at i + r*j.
#include "support/check.hpp"
#include "support/lcg.hpp"
#include "tavrel.h"

#include <cmath>
#include <vector>

namespace {

using tvtest::exact;
using tvtest::Guarded;
using tvtest::kInf;
using tvtest::kNaN;
using tvtest::rel;
using tvtest::ulps;
using tvtest::within;

// R sums in its own order (vectorised, or by solve()); ours follows the
// written loops, so they agree to the rounding of a few dozen terms.
constexpr double kSumRel = 1e-13;
// The 5% point q comes from a bisection to 1e-6; sqrt(q) carries half of its
// relative error, about 4e-8 here.
constexpr double kQuantileRel = 1e-6;

// A 3 x 4 table with all margins positive, stored column by column.
//   R: T <- matrix(c(12,5,3, 7,14,6, 2,8,17, 4,3,9), nrow = 3)
const double kTable34[] = {12, 5, 3, 7, 14, 6, 2, 8, 17, 4, 3, 9};

// ---- the chi-square family and its relatives ----

TEST(ContingencyChiSquareFamily, MatchesRDefinitionsOnAThreeByFourTable) {
    // R (T as above; e <- outer(rowSums(T), colSums(T))/sum(T); N <- sum(T)):
    //   chisq.test(T, correct = FALSE)$statistic
    //   3*4 + sum(((T - e)^2 - T)/e)                               Zelterman
    //   sqrt(X2/(N*(min(3, 4) - 1)))                                Cramer's V
    //   sqrt(X2/(X2 + N))                                           contingency coefficient
    //   2*sum(T*log(T/e))                                           G^2
    //   2/(l*(l+1))*sum(T*((T/e)^l - 1))                            Cressie-Read, l as given
    //   sum((T - e)^2/((1 - l)*sqrt(e) + l*sqrt(T))^2)              Hellinger-type, l as given
    //   (sum(1/e) - 12^2/N)/sqrt(32*(12 - 1))                       Haberman
    //   sqrt(qchisq(0.95, 6)/X2)*sum(abs(T - e)^3/e^2)/X2/3         Simonoff-Tsai
    const double* t = kTable34;
    double f = 0, x2 = 0;
    const double cramer = Cramer(t, 3, 4, &f);
    const double pearson = PearsonX(t, 3, 4, &x2);
    struct Row {
        const char* what;
        double actual, expected;
        tvtest::Tolerance tol;
    };
    const Row rows[] = {
        {"ChiSquare", ChiSquare(t, 3, 4), 26.040436507936509, rel(kSumRel)},
        {"Zelterman", Zelterman(t, 3, 4), 26.000873015873015, rel(kSumRel)},
        {"Cramer", cramer, 0.38035390324112406, rel(kSumRel)},
        {"Cramer f = 1/2/N", f, 1.0 / 2.0 / 90.0, exact()},
        {"PearsonX", pearson, 0.47371752659275862, rel(kSumRel)},
        {"PearsonX x2", x2, ChiSquare(t, 3, 4), exact()},
        {"LikelihoodRatio", LikelihoodRatio(t, 3, 4), 26.139482127797407, rel(kSumRel)},
        {"CressieRead 2/3", CressieRead(t, 3, 4, 2.0 / 3.0), 25.792606539498216, rel(kSumRel)},
        {"CressieRead -1/2", CressieRead(t, 3, 4, -0.5), 27.238553547044717, rel(kSumRel)},
        {"CressieRead 3/2", CressieRead(t, 3, 4, 1.5), 26.914505550332354, rel(kSumRel)},
        {"Hellinger 0", Hellinger(t, 3, 4, 0.0), 26.040436507936509, rel(kSumRel)},
        {"Hellinger 1/4", Hellinger(t, 3, 4, 0.25), 25.890297412125179, rel(kSumRel)},
        {"Hellinger 1/2", Hellinger(t, 3, 4, 0.5), 27.238553547044727, rel(kSumRel)},
        {"Hellinger 1", Hellinger(t, 3, 4, 1.0), 37.278773443533787, rel(kSumRel)},
        {"Haberman", Haberman(t, 3, 4), 0.0059243572074609467, rel(kSumRel)},
        {"SimonoffTsai", SimonoffTsai(t, 3, 4), 0.17282823486354804, rel(kQuantileRel)},
    };
    for (const Row& r : rows) EXPECT_TRUE(within(r.actual, r.expected, r.tol)) << r.what;
    // Cressie-Read at lambda = -1/2 is 4 sum (sqrt(o) - sqrt(e))^2, which is
    // also Hellinger at lambda = 1/2: the two routines meet there.
    EXPECT_TRUE(within(CressieRead(t, 3, 4, -0.5), Hellinger(t, 3, 4, 0.5), rel(kSumRel)));
}

TEST(ContingencyChiSquareFamily, TheTwoByTwoTableWithKnownFractions) {
    // Cells n00 = 10, n10 = 20, n01 = 30, n11 = 40: row totals 40, 60, column
    // totals 30, 70, N = 100; expected counts 12, 18, 28, 42.
    const double t[] = {10, 20, 30, 40};
    // Visited rows outer: (0,0), (0,1), (1,0), (1,1).
    const double x2 = ((4.0 / 12.0 + 4.0 / 28.0) + 4.0 / 18.0) + 4.0 / 42.0;
    EXPECT_TRUE(within(ChiSquare(t, 2, 2), 50.0 / 63.0, ulps(1)));
    EXPECT_BITS(ChiSquare(t, 2, 2), x2);
    EXPECT_TRUE(within(Zelterman(t, 2, 2), 52.0 / 63.0, ulps(2)));
    double f = 0, chi = 0;
    EXPECT_TRUE(within(Cramer(t, 2, 2, &f), std::sqrt(1.0 / 126.0), ulps(1)));
    EXPECT_BITS(f, 1.0 / 100.0);
    EXPECT_TRUE(within(PearsonX(t, 2, 2, &chi), std::sqrt(1.0 / 127.0), ulps(1)));
    EXPECT_BITS(chi, x2);
    EXPECT_TRUE(within(Hellinger(t, 2, 2, 0.0), 50.0 / 63.0, ulps(2)));
}

TEST(ContingencyChiSquareFamily, HellingerSpecialWeights) {
    // lambda = 1/2 gives 4 sum (sqrt(o) - sqrt(e))^2 and lambda = 1 Neyman's
    // sum (o - e)^2/o, both checked against the formulas over the 2x2 table.
    const double t[] = {10, 20, 30, 40};
    const double o[] = {10, 30, 20, 40}, e[] = {12, 28, 18, 42};  // rows outer
    double half = 0.0, neyman = 0.0;
    for (int k = 0; k < 4; ++k) {
        half += 4.0 * (std::sqrt(o[k]) - std::sqrt(e[k])) * (std::sqrt(o[k]) - std::sqrt(e[k]));
        neyman += (o[k] - e[k]) * (o[k] - e[k]) / o[k];
    }
    EXPECT_TRUE(within(Hellinger(t, 2, 2, 0.5), half, ulps(8)));
    EXPECT_TRUE(within(Hellinger(t, 2, 2, 1.0), neyman, ulps(4)));
}

TEST(ContingencyChiSquareFamily, ObservedEqualToExpectedGivesZero) {
    // (1, 2, 2, 4) has o = e in every cell.
    const double t[] = {1, 2, 2, 4};
    EXPECT_BITS(ChiSquare(t, 2, 2), 0.0);
    EXPECT_BITS(Zelterman(t, 2, 2), 0.0);
    EXPECT_BITS(LikelihoodRatio(t, 2, 2), 0.0);
    for (double lambda : {0.0, 0.3, 0.5, 0.99}) EXPECT_BITS(Hellinger(t, 2, 2, lambda), 0.0) << lambda;
    for (double lambda : {2.0 / 3.0, -0.5, 2.0}) EXPECT_BITS(CressieRead(t, 2, 2, lambda), 0.0) << lambda;
}

TEST(ContingencyChiSquareFamily, AnEmptyCellCountsOnlyInTheQuadraticStatistics) {
    // R: Z <- matrix(c(8,0,5, 3,6,2), nrow = 3); e <- outer(rowSums(Z), colSums(Z))/sum(Z)
    //    chisq.test(Z, correct = FALSE)$statistic; 6 + sum(((Z - e)^2 - Z)/e)
    //    p <- Z > 0; 2*sum(Z[p]*log(Z[p]/e[p])); 2/(l*(l+1))*sum(Z[p]*((Z[p]/e[p])^l - 1)), l = 2/3
    //    sum((Z - e)^2/(0.5*sqrt(e) + 0.5*sqrt(Z))^2)
    // The zero cell adds e to X^2 and 4e to the Hellinger statistic at 1/2,
    // nothing to G^2 and Cressie-Read.
    const double z[] = {8, 0, 5, 3, 6, 2};
    EXPECT_TRUE(within(ChiSquare(z, 3, 2), 9.4574516392698218, rel(kSumRel)));
    EXPECT_TRUE(within(Zelterman(z, 3, 2), 9.3958768504223045, rel(kSumRel)));
    EXPECT_TRUE(within(LikelihoodRatio(z, 3, 2), 11.837472718265563, rel(kSumRel)));
    EXPECT_TRUE(within(CressieRead(z, 3, 2, 2.0 / 3.0), 9.7634185404519069, rel(kSumRel)));
    EXPECT_TRUE(within(Hellinger(z, 3, 2, 0.5), 18.060460724964223, rel(kSumRel)));
    // Neyman's weight divides by sqrt(o) = 0 there: outside the domain, infinite.
    EXPECT_BITS(Hellinger(z, 3, 2, 1.0), kInf);
}

TEST(ContingencyChiSquareFamily, AnEmptyRowIsSkipped) {
    // R: E <- matrix(c(4,0,9, 7,0,2, 5,0,6), nrow = 3), the statistics over
    //    the cells with e > 0, Zelterman with 9 + the sum.
    const double e3[] = {4, 0, 9, 7, 0, 2, 5, 0, 6};
    EXPECT_TRUE(within(ChiSquare(e3, 3, 3), 4.7658371040723981, rel(kSumRel)));
    EXPECT_TRUE(within(Zelterman(e3, 3, 3), 7.7554675716440427, rel(kSumRel)));
    EXPECT_TRUE(within(LikelihoodRatio(e3, 3, 3), 4.9762054046901989, rel(kSumRel)));
    EXPECT_TRUE(within(CressieRead(e3, 3, 3, 2.0 / 3.0), 4.8076546565349156, rel(kSumRel)));
    EXPECT_TRUE(within(Hellinger(e3, 3, 3, 0.5), 5.1875379271914612, rel(kSumRel)));
    // The skipped cells leave the sums exactly those of the table without the row.
    const double e2[] = {4, 9, 7, 2, 5, 6};
    EXPECT_BITS(ChiSquare(e3, 3, 3), ChiSquare(e2, 2, 3));
    EXPECT_BITS(LikelihoodRatio(e3, 3, 3), LikelihoodRatio(e2, 2, 3));
    EXPECT_BITS(CressieRead(e3, 3, 3, 1.5), CressieRead(e2, 2, 3, 1.5));
    EXPECT_BITS(Hellinger(e3, 3, 3, 0.25), Hellinger(e2, 2, 3, 0.25));
    // Simonoff-Tsai keeps (r - 1)(c - 1) = 4 degrees of freedom for the 5% point.
    const double ratio = SimonoffTsai(e3, 3, 3) / SimonoffTsai(e2, 2, 3);
    EXPECT_TRUE(within(ratio, std::sqrt(InverseChiSquareDistribution(4, 0.05) /
                                         InverseChiSquareDistribution(2, 0.05)),
                       rel(1e-14)));
    // Haberman divides by the empty row's total.
    EXPECT_BITS(Haberman(e3, 3, 3), kInf);
}

TEST(ContingencyChiSquareFamily, DegenerateTables) {
    // An all-zero table: N = 0 makes every expected count 0/0 = NaN, which is
    // not skipped.
    const double zero[] = {0, 0, 0, 0, 0, 0};
    double f = 0, x2 = 0;
    EXPECT_BITS(ChiSquare(zero, 2, 3), kNaN);
    EXPECT_BITS(Zelterman(zero, 2, 3), kNaN);
    EXPECT_BITS(LikelihoodRatio(zero, 2, 3), 0.0);  // every o == 0 is skipped
    EXPECT_BITS(Cramer(zero, 2, 3, &f), kNaN);
    EXPECT_BITS(f, kInf);
    EXPECT_BITS(PearsonX(zero, 2, 3, &x2), kNaN);

    // A 1 x c table: every o equals its e, so X^2 = 0; Cramer's a = 0.
    const double one_row[] = {3, 5, 2, 7};
    EXPECT_BITS(ChiSquare(one_row, 1, 4), 0.0);
    EXPECT_BITS(Zelterman(one_row, 1, 4), 0.0);
    EXPECT_BITS(LikelihoodRatio(one_row, 1, 4), 0.0);
    EXPECT_BITS(PearsonX(one_row, 1, 4, &x2), 0.0);
    EXPECT_BITS(x2, 0.0);
    EXPECT_BITS(Cramer(one_row, 1, 4, &f), kNaN);
    EXPECT_BITS(f, kInf);
    EXPECT_BITS(SimonoffTsai(one_row, 1, 4), kNaN);  // needs X^2 != 0
    // The same table as a column (r = 4, c = 1).
    EXPECT_BITS(ChiSquare(one_row, 4, 1), 0.0);
    // Haberman from the margins only: (sum 1/C_j - 16/N)/sqrt(32*3).
    const double n = 17.0;
    double h = 0.0;
    for (double cj : one_row) h = (n / n / cj + h) - 4.0 / n;
    EXPECT_BITS(Haberman(one_row, 1, 4), h / std::sqrt(96.0));
}

TEST(ContingencyChiSquareFamily, EmptySizesReadNothing) {
    // No cell exists, so none is read: a null table is safe.
    for (tv_long r : {0, -3}) {
        EXPECT_BITS(ChiSquare(nullptr, r, 4), 0.0) << r;
        EXPECT_BITS(ChiSquare(nullptr, 4, r), 0.0) << r;
        EXPECT_BITS(LikelihoodRatio(nullptr, r, 2), 0.0) << r;
        EXPECT_BITS(CressieRead(nullptr, 2, r, 0.5), 0.0) << r;
        EXPECT_BITS(Hellinger(nullptr, r, r, 0.5), 0.0) << r;
        double d1 = -1, d2 = -1, v = -1, f = -1, x2 = -1;
        Somers(nullptr, r, 3, &d1, &d2);
        EXPECT_TRUE(std::isnan(d1) && std::isnan(d2)) << r;  // 0/0: no pairs at all
        EXPECT_TRUE(std::isnan(Kendall(nullptr, 3, r, &v))) << r;
        EXPECT_TRUE(std::isnan(Cramer(nullptr, r, 3, &f))) << r;
        EXPECT_TRUE(std::isnan(PearsonX(nullptr, r, 3, &x2))) << r;
        EXPECT_BITS(x2, 0.0);
        EXPECT_TRUE(std::isnan(Haberman(nullptr, r, 3))) << r;
    }
    EXPECT_BITS(Zelterman(nullptr, 0, 5), 0.0);
    for (tv_long k : {-2, 0, 1}) {
        EXPECT_BITS(StuartMaxwellTest(nullptr, k), 0.0) << k;
        EXPECT_BITS(BhapkarTest(nullptr, k), 0.0) << k;
        EXPECT_BITS(BowkerTest(nullptr, k), 0.0) << k;
    }
}

// Tables of more than 2^31 - 1 cells are refused before any cell is read (a
// null table proves it): NaN, and NaN in every output.
TEST(ContingencyTables, TablesBeyond32BitsAreRefused) {
    const tv_long sizes[][2] = {{46341, 46341}, {65536, 65536}, {2147483647, 2}, {3, 1073741824}};
    for (const auto& rc : sizes) {
        const tv_long r = rc[0], c = rc[1];
        EXPECT_TRUE(std::isnan(ChiSquare(nullptr, r, c))) << r << " x " << c;
        EXPECT_TRUE(std::isnan(Zelterman(nullptr, r, c))) << r << " x " << c;
        EXPECT_TRUE(std::isnan(SimonoffTsai(nullptr, r, c))) << r << " x " << c;
        EXPECT_TRUE(std::isnan(Hellinger(nullptr, r, c, 0.5))) << r << " x " << c;
        EXPECT_TRUE(std::isnan(CressieRead(nullptr, r, c, 0.5))) << r << " x " << c;
        EXPECT_TRUE(std::isnan(LikelihoodRatio(nullptr, r, c))) << r << " x " << c;
        EXPECT_TRUE(std::isnan(Haberman(nullptr, r, c))) << r << " x " << c;
        double d1 = -1, d2 = -1, v = -1, f = -1, x2 = -1;
        Somers(nullptr, r, c, &d1, &d2);
        EXPECT_TRUE(std::isnan(d1) && std::isnan(d2)) << r << " x " << c;
        EXPECT_TRUE(std::isnan(Kendall(nullptr, r, c, &v)) && std::isnan(v)) << r << " x " << c;
        EXPECT_TRUE(std::isnan(Cramer(nullptr, r, c, &f)) && std::isnan(f)) << r << " x " << c;
        EXPECT_TRUE(std::isnan(PearsonX(nullptr, r, c, &x2)) && std::isnan(x2)) << r << " x " << c;
    }
    for (tv_long k : {46341, 65536, 2147483647}) {
        EXPECT_TRUE(std::isnan(StuartMaxwellTest(nullptr, k))) << k;
        EXPECT_TRUE(std::isnan(BhapkarTest(nullptr, k))) << k;
        EXPECT_TRUE(std::isnan(BowkerTest(nullptr, k))) << k;
    }
}

// ---- ordinal association ----

TEST(ContingencyOrdinal, SomersAndTauBMatchR) {
    // R (T as above): x <- rep(row(T), T); y <- rep(col(T), T)
    //   cor(x, y, method = "kendall")                       tau-b: 0.37002530909607939
    //   P, Q by the pair loops: P = 1563, Q = 516; N = 90
    //   A0 <- N*(N-1)/2; TR <- sum(rowSums(T)*(rowSums(T)-1))/2; TC likewise
    //   (P-Q)/(A0-TR) = 0.39140186915887848, (P-Q)/(A0-TC) = 0.34981623788840627
    //   (4*N+10)/(9*N*(N-1))                                 0.0051324732972673048
    // Integer counts make P, Q and the ties exact, so only the final
    // division and square root round.
    double d1 = 0, d2 = 0, v = 0;
    Somers(kTable34, 3, 4, &d1, &d2);
    EXPECT_TRUE(within(d1, 0.39140186915887848, ulps(1)));
    EXPECT_TRUE(within(d2, 0.34981623788840627, ulps(1)));
    std::vector<double> t(kTable34, kTable34 + 12);
    EXPECT_TRUE(within(Kendall(t.data(), 3, 4, &v), 0.37002530909607939, ulps(2)));
    EXPECT_TRUE(within(v, 0.0051324732972673048, ulps(1)));
    // P - Q = 1047 over the untied pairs: d1 = 1047/(4005 - 1330).
    EXPECT_BITS(d1, 1047.0 / 2675.0);
}

TEST(ContingencyOrdinal, DiagonalAndReversedTables) {
    // The diagonal 2x2 table: one concordant pair and no ties off it.
    double diag[] = {1, 0, 0, 1};
    double d1 = 0, d2 = 0, v = 0;
    Somers(diag, 2, 2, &d1, &d2);
    EXPECT_BITS(d1, 1.0);
    EXPECT_BITS(d2, 1.0);
    EXPECT_BITS(Kendall(diag, 2, 2, &v), 1.0);
    EXPECT_BITS(v, 1.0);  // 18/18
    // The anti-diagonal table gives -1; reversing the columns of the 3 x 4
    // table swaps P and Q.
    double anti[] = {0, 1, 1, 0};
    EXPECT_BITS(Kendall(anti, 2, 2, &v), -1.0);
    double rev[12];
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 3; ++i) rev[i + 3 * j] = kTable34[i + 3 * (3 - j)];
    double e1 = 0, e2 = 0;
    Somers(kTable34, 3, 4, &d1, &d2);
    Somers(rev, 3, 4, &e1, &e2);
    EXPECT_BITS(e1, -d1);
    EXPECT_BITS(e2, -d2);
    std::vector<double> t(kTable34, kTable34 + 12);
    EXPECT_BITS(Kendall(rev, 3, 4, &v), -Kendall(t.data(), 3, 4, &v));
}

TEST(ContingencyOrdinal, OneRowHasNoUntiedPairs) {
    // Every pair of a 1 x c table is tied on the row: d1 = 0/0, d2 = 0.
    double t[] = {3, 5, 2, 7};
    double d1 = 0, d2 = 0, v = 0;
    Somers(t, 1, 4, &d1, &d2);
    EXPECT_BITS(d1, kNaN);
    EXPECT_BITS(d2, 0.0);
    EXPECT_BITS(Kendall(t, 1, 4, &v), kNaN);
    EXPECT_BITS(v, (4.0 * 17.0 + 10.0) / (9.0 * 17.0 * 16.0));
}

// ---- square tables ----

TEST(ContingencySquare, FourByFourMatchesR) {
    // R: S <- matrix(c(20,3,5,2, 6,30,4,1, 9,2,25,7, 1,5,3,18), nrow = 4)
    //    mcnemar.test(S, correct = FALSE)$statistic                      Bowker
    //    d <- (colSums(S) - rowSums(S))[1:3]
    //    V <- -(S + t(S)); diag(V) <- rowSums(S) + colSums(S) - 2*diag(S)
    //    t(d) %*% solve(V[1:3, 1:3]) %*% d                                Stuart-Maxwell
    //    the same on p <- S/sum(S) with dp %o% dp taken from V, times N   Bhapkar
    const double s[] = {20, 3, 5, 2, 6, 30, 4, 1, 9, 2, 25, 7, 1, 5, 3, 18};
    EXPECT_TRUE(within(BowkerTest(s, 4), 7.409523809523809, rel(kSumRel)));
    const double sm = StuartMaxwellTest(s, 4);
    EXPECT_TRUE(within(sm, 1.7313836988897919, rel(kSumRel)));
    EXPECT_TRUE(within(BhapkarTest(s, 4), 1.7529082145516688, rel(kSumRel)));
    // Bhapkar's W = X^2 / (1 - X^2 / N), N = 141.
    EXPECT_TRUE(within(BhapkarTest(s, 4), sm / (1.0 - sm / 141.0), rel(kSumRel)));
}

TEST(ContingencySquare, TwoByTwoReducesToMcNemar) {
    struct Row {
        double n00, n10, n01, n11;
    };
    const Row rows[] = {{5, 10, 4, 7}, {12, 3, 12, 1}, {0, 25, 14, 3}, {9, 1, 1, 9}};
    for (const Row& r : rows) {
        const double t[] = {r.n00, r.n10, r.n01, r.n11};
        const double b = r.n01, c = r.n10, n = r.n00 + r.n10 + r.n01 + r.n11;
        const double mcnemar = (b - c) * (b - c) / (b + c);
        EXPECT_BITS(BowkerTest(t, 2), (b - c) * (b - c) / (c + b)) << b;
        EXPECT_TRUE(within(StuartMaxwellTest(t, 2), mcnemar, ulps(2))) << b;
        EXPECT_TRUE(within(BhapkarTest(t, 2), (b - c) * (b - c) / ((b + c) - (b - c) * (b - c) / n), rel(1e-14)))
            << b;
    }
}

TEST(ContingencySquare, NoOffDiagonalCountsAndEmptyPairs) {
    // With all off-diagonal cells 0, V is the zero matrix: both marginal
    // tests report 0, and Bowker has no pair with a defined term.
    const double diag[] = {7, 0, 0, 0, 4, 0, 0, 0, 9};
    EXPECT_BITS(StuartMaxwellTest(diag, 3), 0.0);
    EXPECT_BITS(BhapkarTest(diag, 3), 0.0);
    EXPECT_BITS(BowkerTest(diag, 3), 0.0);
    // Our choice: a pair whose cells are both 0 is left out of Bowker's sum.
    // R: B <- matrix(c(10,4,0, 2,12,6, 0,1,9), nrow = 3); x <- B + t(B); y <- B - t(B)
    //    u <- upper.tri(B) & x > 0; sum(y[u]^2/x[u])   (mcnemar.test gives NaN)
    const double b[] = {10, 4, 0, 2, 12, 6, 0, 1, 9};
    EXPECT_BITS(BowkerTest(b, 3), 4.0 / 6.0 + 25.0 / 7.0);
    EXPECT_TRUE(within(BowkerTest(b, 3), 4.2380952380952381, ulps(1)));
}

TEST(ContingencySquare, ASingularVWhoseFirstPivotIsZero) {
    // Category 0 has no off-diagonal counts, so V = [[0, 0], [0, 5]]: the
    // inversion's first pivot is 0 and its last one NaN, which it does not
    // report.  V is singular all the same, and both tests give 0.
    const double t[] = {4, 0, 0, 0, 6, 3, 0, 2, 8};
    EXPECT_BITS(StuartMaxwellTest(t, 3), 0.0);
    EXPECT_BITS(BhapkarTest(t, 3), 0.0);
    EXPECT_BITS(BowkerTest(t, 3), 1.0 / 5.0);
    // The all-zero table: V = 0 for Stuart-Maxwell, singular; Bhapkar's
    // proportions are 0/0, so its V is NaN, not singular.
    const double zero[9] = {};
    EXPECT_BITS(StuartMaxwellTest(zero, 3), 0.0);
    EXPECT_BITS(BhapkarTest(zero, 3), kNaN);
    EXPECT_BITS(BowkerTest(zero, 3), 0.0);
    // A NaN count is not a singular V: it stays NaN.
    const double n[] = {4, 1, 2, kNaN, 6, 3, 5, 2, 8};
    EXPECT_BITS(StuartMaxwellTest(n, 3), kNaN);
    EXPECT_BITS(BhapkarTest(n, 3), kNaN);
}

TEST(ContingencySquare, SingularMarginsWithOffDiagonalCounts) {
    // Only the pair (0, 2)/(2, 0) is off the diagonal: V restricted to the
    // first two categories is [[n02 + n20, 0], [0, 0]], singular.
    const double t[] = {5, 0, 3, 0, 6, 0, 2, 0, 8};
    EXPECT_BITS(StuartMaxwellTest(t, 3), 0.0);
    EXPECT_BITS(BhapkarTest(t, 3), 0.0);
    EXPECT_BITS(BowkerTest(t, 3), 1.0 / 5.0);
}

// ---- the caller's arrays ----

TEST(ContingencyTables, ReadOnlyTheTableAndWriteOnlyTheOutputs) {
    const std::vector<double> cells(kTable34, kTable34 + 12);
    Guarded<double> t(cells, -7.0);
    Guarded<double> a(1, 0.0, -9.0), b(1, 0.0, -9.0);
    Somers(t.data(), 3, 4, a.data(), b.data());
    Kendall(t.data(), 3, 4, a.data());
    Cramer(t.data(), 3, 4, a.data());
    PearsonX(t.data(), 3, 4, b.data());
    ChiSquare(t.data(), 3, 4);
    Zelterman(t.data(), 3, 4);
    SimonoffTsai(t.data(), 3, 4);
    Hellinger(t.data(), 3, 4, 0.5);
    CressieRead(t.data(), 3, 4, 0.5);
    LikelihoodRatio(t.data(), 3, 4);
    Haberman(t.data(), 3, 4);
    // The first 9 cells as a 3 x 3 square table.
    StuartMaxwellTest(t.data(), 3);
    BhapkarTest(t.data(), 3);
    BowkerTest(t.data(), 3);
    EXPECT_TRUE(t.intact());
    EXPECT_TRUE(a.intact());
    EXPECT_TRUE(b.intact());
    for (std::size_t k = 0; k < cells.size(); ++k) EXPECT_BITS(t[k], cells[k]);
}

}  // namespace

namespace {

// The pair loops as written: P over columns j, rows i, each inner sum over
// the later columns and, within each, the later rows; Q likewise over the
// earlier columns.  Returns d1, d2, tau-b and v as the routines form them.
struct OrdinalReference {
    double d1, d2, tau, v;
};

OrdinalReference literal_ordinal(const std::vector<double>& t, int r, int c) {
    auto cell = [&](int i, int j) { return t[static_cast<std::size_t>(i + r * j)]; };
    double p = 0.0, q = 0.0;
    for (int j = 0; j <= c - 2; ++j)
        for (int i = 0; i <= r - 2; ++i) {
            double s = 0.0;
            for (int jj = j + 1; jj < c; ++jj)
                for (int ii = i + 1; ii < r; ++ii) s += cell(ii, jj);
            p += cell(i, j) * s;
        }
    for (int j = 1; j < c; ++j)
        for (int i = 0; i <= r - 2; ++i) {
            double s = 0.0;
            for (int jj = 0; jj < j; ++jj)
                for (int ii = i + 1; ii < r; ++ii) s += cell(ii, jj);
            q += cell(i, j) * s;
        }
    double n = 0.0;
    for (double x : t) n += x;
    double tr = 0.0, tc = 0.0;
    for (int i = 0; i < r; ++i) {
        double ri = 0.0;
        for (int j = 0; j < c; ++j) ri += cell(i, j);
        tr += (ri - 1.0) * ri;
    }
    for (int j = 0; j < c; ++j) {
        double cj = 0.0;
        for (int i = 0; i < r; ++i) cj += cell(i, j);
        tc += (cj - 1.0) * cj;
    }
    tr = tr / 2.0;
    tc = tc / 2.0;
    const double a0 = (n - 1.0) * n / 2.0;
    return {(p - q) / (a0 - tr), (p - q) / (a0 - tc), (p - q) / std::sqrt((a0 - tc) * (a0 - tr)),
            (4.0 * n + 10.0) / (9.0 * n * (n - 1.0))};
}

TEST(ContingencyOrdinal, RunningSumsMatchThePairLoopsBitForBit) {
    // Integer tables take running sums, others the pair loops; both must give
    // the pair loops' bits.  Cases: small and large counts, zeros, negative
    // counts, counts at the exactness bound and just beyond it, -0.0 cells,
    // fractional weights.
    tvtest::Lcg rng(0x1234567887654321ull);
    auto next = [&rng]() { return rng.next(); };
    for (int trial = 0; trial < 600; ++trial) {
        const int r = 1 + static_cast<int>(next() * 7);
        const int c = 1 + static_cast<int>(next() * 7);
        const int kind = trial % 6;
        std::vector<double> t(static_cast<std::size_t>(r * c));
        for (double& x : t) {
            const double u = next();
            switch (kind) {
                case 0: x = std::floor(u * 8); break;
                case 1: x = std::floor(u * 1e5); break;
                case 2: x = std::floor(u * 40) - 10; break;
                case 3: x = std::floor(u * 94906265.0 / (r * c)); break;  // B within the bound
                case 4: x = std::floor(u * 3e8 / (r * c)) + 1e7; break;   // B beyond it
                default: x = u < 0.2 ? -0.0 : u * 30; break;
            }
        }
        const OrdinalReference ref = literal_ordinal(t, r, c);
        double d1 = 0, d2 = 0, v = 0;
        Somers(t.data(), r, c, &d1, &d2);
        const double tau = Kendall(t.data(), r, c, &v);
        EXPECT_BITS(d1, ref.d1) << trial;
        EXPECT_BITS(d2, ref.d2) << trial;
        EXPECT_BITS(tau, ref.tau) << trial;
        EXPECT_BITS(v, ref.v) << trial;
    }
}

}  // namespace
