// Tests of the uniform generator, the Monte Carlo Freeman-Halton probability
// and the Gail-Mantel count of tables.
#include "support/check.hpp"
#include "tavrel.h"

#include <cmath>
#include <vector>

namespace {

using tvtest::kInf;
using tvtest::kNaN;

// Five successive states from each seed, by the recurrence in exact integers:
//   python3 -c "
//   def g(s):
//       k=s//127773 if s>=0 else -((-s)//127773)
//       s=16807*(s-127773*k)-2836*k
//       return s+2147483647 if s<0 else s
//   for s0 in [1,123456789,127773,2147483646]:
//       s=s0; out=[]
//       for i in range(5): s=g(s); out.append(s)
//       print(s0,out)"
struct Sequence {
    tv_long seed;
    tv_long states[5];
};
const Sequence kSequences[] = {
    {1, {16807, 282475249, 1622650073, 984943658, 1144108930}},
    {123456789, {469049721, 2053676357, 1781357515, 1206231778, 891865166}},
    // 127773 = 2^31-1 div 16807: the product term is 0, -2836 wraps to 2^31-1-2836.
    {127773, {2147480811, 2099818995, 2059077814, 221848493, 576010659}},
    {2147483646, {2147466840, 1865008398, 524833574, 1162539989, 1003374717}},
};

TEST(UniformGenerator, SequencesFromKnownSeeds) {
    for (const auto& row : kSequences) {
        tv_long s = row.seed;
        for (tv_long expected : row.states) {
            const double u = r8_uniform_01(&s);
            EXPECT_EQ(s, expected) << "seed " << row.seed;
            EXPECT_BITS(u, static_cast<double>(expected) * 4.656612875e-10);
            EXPECT_GT(u, 0.0);
            EXPECT_LT(u, 1.0);
        }
    }
}

TEST(UniformGenerator, ZeroStateStaysZero) {
    tv_long s = 0;
    EXPECT_BITS(r8_uniform_01(&s), 0.0);
    EXPECT_EQ(s, 0);
}

TEST(UniformGenerator, FullPeriodSpotCheck) {
    // 16807^(2^31-2) = 1 mod 2^31-1, and the orbit of 1 has full period; a
    // shorter check: 10000 steps from 1 reach the value published for the
    // minimal standard generator (Park and Miller 1988), 1043618065.
    tv_long s = 1;
    for (int i = 0; i < 10000; ++i) r8_uniform_01(&s);
    EXPECT_EQ(s, 1043618065);
}

// Tables are column-major: cell (i, j) at i + r*j.
const std::vector<double> k3x3 = {3, 1, 0, 2, 5, 1, 0, 2, 6};
const std::vector<double> k2x2 = {7, 2, 3, 8};

TEST(FreemanHaltonMC, AgreesWithFisherWithinSamplingError) {
    // The exact share strictly below P_obs and fisher.test's share at or
    // below it:   Rscript tests/hypothesis/freeman_halton_reference.R
    // Tables as probable as the observed one (the observed table, and in the
    // 2 x 2 case its mirror x = 2 against x = 7) may fall either side of the
    // strict comparison by rounding of the product of conditionals, so the
    // estimate lies between the two, give or take four standard errors.
    struct Case {
        const std::vector<double>* t;
        tv_long r, c;
        double strict_p, fisher_p;
    };
    const Case cases[] = {
        {&k3x3, 3, 3, 0.0063762175217283498, 0.0093937710036779802},
        {&k2x2, 2, 2, 0.0054774946415813309, 0.069778518694927336},
    };
    const double reps = 20000;
    for (const auto& cs : cases) {
        const double est = FreemanHaltonMC(cs.t->data(), cs.r, cs.c, reps);
        const double sigma = std::sqrt(cs.strict_p * (1 - cs.strict_p) / reps);
        EXPECT_GE(est, cs.strict_p - 4 * sigma) << cs.r << "x" << cs.c;
        EXPECT_LE(est, cs.fisher_p + 4 * sigma) << cs.r << "x" << cs.c;
    }
    // The least probable table has nothing below it; the most probable
    // (the mode, all cells 3) has every other table below it.
    const std::vector<double> diagonal = {10, 0, 0, 0, 10, 0, 0, 0, 10};
    EXPECT_BITS(FreemanHaltonMC(diagonal.data(), 3, 3, 2000), 0.0);
    const std::vector<double> mode(9, 3.0);
    EXPECT_GT(FreemanHaltonMC(mode.data(), 3, 3, 2000), 0.95);
}

TEST(FreemanHaltonMC, RepeatableAndCountsWholeTables) {
    const double a = FreemanHaltonMC(k3x3.data(), 3, 3, 500);
    EXPECT_BITS(FreemanHaltonMC(k3x3.data(), 3, 3, 500), a);
    // reps = 10.5 draws the same 10 tables as reps = 10 and divides by 10.5.
    const double ten = FreemanHaltonMC(k2x2.data(), 2, 2, 10);
    EXPECT_BITS(FreemanHaltonMC(k2x2.data(), 2, 2, 10.5), ten * 10 / 10.5);
    // The draws for n tables begin those for n + 1: each count is a whole
    // number that grows by 0 or 1.
    double prev = 0;
    for (int n = 1; n <= 60; ++n) {
        const double count = FreemanHaltonMC(k3x3.data(), 3, 3, n) * n;
        const double whole = std::round(count);
        EXPECT_NEAR(count, whole, 1e-9) << n;
        EXPECT_TRUE(whole == prev || whole == prev + 1) << n;
        prev = whole;
    }
}

TEST(FreemanHaltonMC, EmptyTrailingRowsNeedNoDraws) {
    // Rows with nothing left are completed as zeros without a draw, so two
    // empty last rows give the same draws as one.
    const std::vector<double> one_empty = {3, 1, 0, 2, 5, 0, 0, 2, 0};
    const std::vector<double> two_empty = {3, 1, 0, 0, 2, 5, 0, 0, 0, 2, 0, 0};
    const double a = FreemanHaltonMC(one_empty.data(), 3, 3, 2000);
    EXPECT_BITS(FreemanHaltonMC(two_empty.data(), 4, 3, 2000), a);
    EXPECT_GE(a, 0.0);
    EXPECT_LE(a, 1.0);
    // An all-zero table is its only table: nothing is less probable.
    const std::vector<double> zeros(6, 0.0);
    EXPECT_BITS(FreemanHaltonMC(zeros.data(), 2, 3, 50), 0.0);
}

TEST(FreemanHaltonMC, TruncatesCells) {
    const std::vector<double> frac = {7.9, 2.2, 3.5, 8.99};
    EXPECT_BITS(FreemanHaltonMC(frac.data(), 2, 2, 300), FreemanHaltonMC(k2x2.data(), 2, 2, 300));
}

TEST(FreemanHaltonMC, BadInput) {
    // reps below 1 draws nothing: 0/reps.  Bad tables and sizes give NaN.
    EXPECT_BITS(FreemanHaltonMC(k2x2.data(), 2, 2, 0.5), 0.0);
    EXPECT_BITS(FreemanHaltonMC(k2x2.data(), 2, 2, -3), -0.0);
    EXPECT_TRUE(std::isnan(FreemanHaltonMC(k2x2.data(), 2, 2, 0)));
    EXPECT_TRUE(std::isnan(FreemanHaltonMC(k2x2.data(), 2, 2, kNaN)));
    EXPECT_TRUE(std::isnan(FreemanHaltonMC(k2x2.data(), 2, 2, kInf)));
    EXPECT_TRUE(std::isnan(FreemanHaltonMC(k2x2.data(), 2, 2, 4294967296.0)));
    EXPECT_TRUE(std::isnan(FreemanHaltonMC(k2x2.data(), 1, 4, 10)));
    EXPECT_TRUE(std::isnan(FreemanHaltonMC(k2x2.data(), 2, 0, 10)));
    EXPECT_TRUE(std::isnan(FreemanHaltonMC(nullptr, 2, 2, 10)));
    const std::vector<std::vector<double>> bad = {
        {7, kNaN, 3, 8}, {7, -1, 3, 8}, {7, kInf, 3, 8}, {7, 2147483648.0, 3, 8},
        {2e9, 2e9, 3, 8},  // margin sum passes 2^31 - 1
    };
    for (const auto& t : bad) {
        tvtest::Guarded<double> g(t, -777.0);
        EXPECT_TRUE(std::isnan(FreemanHaltonMC(g.data(), 2, 2, 10)));
        EXPECT_TRUE(g.intact());
    }
}

TEST(GailMantel, FormulaAndTranspose) {
    // The formula in R with lfactorial:
    //   Rscript -e 'gm<-function(m){R<-rowSums(m);C<-colSums(m); if(nrow(m)>=ncol(m)){A<-R;B<-C;k<-ncol(m)}
    //     else {A<-C;B<-R;k<-nrow(m)}; W<-sum(lfactorial(k+A-1)-lfactorial(k-1)-lfactorial(A)); N<-sum(A);
    //     S2<-sum((k+A)*A); f<-(k-1)*S2/(k+1)/k/k; Q<-sum(B^2); E<-(k-1)*(Q-N*N/k)/f/k;
    //     print(exp(log(0.159154943092*(k-1)/f/k)*((k-1)*0.5))*sqrt(k)/exp(E/2)*exp(W),digits=17)};
    //     gm(matrix(c(3,1,0,2,5,1,0,2,6),3)); gm(matrix(c(2,1,4,0,3,2,1,1,5,0,2,3),3))'
    // gives 411.389... and 1584.27...; rounded up.
    EXPECT_BITS(GailMantel(k3x3.data(), 3, 3), 412.0);
    const std::vector<double> t3x4 = {2, 1, 4, 0, 3, 2, 1, 1, 5, 0, 2, 3};
    EXPECT_BITS(GailMantel(t3x4.data(), 3, 4), 1585.0);
    // The transpose (4 x 3) splits the same totals into the same k = 3 parts.
    std::vector<double> t4x3(12);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) t4x3[j + 4 * i] = t3x4[i + 3 * j];
    EXPECT_BITS(GailMantel(t4x3.data(), 4, 3), 1585.0);
}

TEST(GailMantel, BadInput) {
    const std::vector<double> zeros(4, 0.0);
    EXPECT_TRUE(std::isnan(GailMantel(zeros.data(), 2, 2)));
    EXPECT_TRUE(std::isnan(GailMantel(k2x2.data(), 1, 4)));
    EXPECT_TRUE(std::isnan(GailMantel(nullptr, 2, 2)));
    const std::vector<double> with_nan = {7, kNaN, 3, 8};
    EXPECT_TRUE(std::isnan(GailMantel(with_nan.data(), 2, 2)));
}

}  // namespace
