#include "support/check.hpp"
#include "tavrel.h"

#include <cmath>
#include <vector>

namespace {

using tvtest::kInf;
using tvtest::kNaN;
using tvtest::rel;
using tvtest::ulps;
using tvtest::within;

// Sentinel for outputs that must not be written.
constexpr double kUnwritten = -12345.0;

// ---- ScheirerRayHare -------------------------------------------------------

TEST(ScheirerRayHare, OneReplicatePerCell) {
    // Ranks (descending) 4 3 | 2 1: SS_B = 1.0, SS_A = 4.0, no interaction;
    // MS = 4*5/12.
    const double x1[] = {1, 2}, x2[] = {3, 4};
    double H[3];
    tv_long df[3];
    ScheirerRayHare(x1, x2, 1, 2, H, df);
    EXPECT_TRUE(within(H[0], 0.6, ulps(2)));
    EXPECT_TRUE(within(H[1], 2.4, ulps(2)));
    EXPECT_TRUE(within(H[2], 0.0, tvtest::abs_tol(1e-14)));
    EXPECT_EQ(df[0], 1);
    EXPECT_EQ(df[1], 1);
    EXPECT_EQ(df[2], 1);
}

// Reference: the sums of squares of a two-way analysis of the ranks over the
// rank variance N(N + 1)/12:
//   v1 <- c(5.1,6.2,4.8, 7.0,7.7,6.9, 3.2,4.4,5.0)
//   v2 <- c(6.0,5.5,6.6, 8.1,9.0,7.4, 5.3,4.1,6.2)
//   A <- factor(rep(1:2,each=9)); B <- factor(rep(rep(1:3,each=3),2))
//   rk <- rank(c(v1,v2)); N <- 18
//   anova(lm(rk~B*A))[["Sum Sq"]]/(N*(N+1)/12)
TEST(ScheirerRayHare, MatchesRanksOfTwoWayAnalysis) {
    const double x1[] = {5.1, 6.2, 4.8, 7.0, 7.7, 6.9, 3.2, 4.4, 5.0};
    const double x2[] = {6.0, 5.5, 6.6, 8.1, 9.0, 7.4, 5.3, 4.1, 6.2};
    double H[3];
    tv_long df[3];
    ScheirerRayHare(x1, x2, 3, 3, H, df);
    EXPECT_TRUE(within(H[0], 12.657894736842104422, rel(1e-13)));
    EXPECT_TRUE(within(H[1], 1.317738791423002320, rel(1e-13)));
    EXPECT_TRUE(within(H[2], 0.036062378167641164, rel(1e-11)));
    EXPECT_EQ(df[0], 2);
    EXPECT_EQ(df[1], 1);
    EXPECT_EQ(df[2], 2);

    // Reversing the order of the data (ascending ranks) leaves every H alone.
    double n1[9], n2[9], G[3];
    for (int i = 0; i < 9; ++i) {
        n1[i] = -x1[i];
        n2[i] = -x2[i];
    }
    ScheirerRayHare(n1, n2, 3, 3, G, df);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(within(G[i], H[i], rel(1e-12))) << i;
}

TEST(ScheirerRayHare, TiedValuesShareTheirMidRank) {
    // All values equal: every rank is (N + 1)/2, so nothing varies.
    const double x1[] = {2, 2, 2, 2}, x2[] = {2, 2, 2, 2};
    double H[3];
    tv_long df[3];
    ScheirerRayHare(x1, x2, 2, 2, H, df);
    for (double h : H) EXPECT_TRUE(within(h, 0.0, tvtest::abs_tol(1e-12)));
}

TEST(ScheirerRayHare, BadSizesGiveNaNWithoutReading) {
    const double x[] = {1, 2};
    struct Case {
        tv_long r, k;
    } cases[] = {{-1, 2}, {2, -3}, {0x10000, 0x10000}, {0x40000000, 1}};
    for (const Case& c : cases) {
        double H[3] = {0, 0, 0};
        tv_long df[3];
        ScheirerRayHare(x, x, c.r, c.k, H, df);
        for (double h : H) EXPECT_TRUE(std::isnan(h)) << c.r << " " << c.k;
        EXPECT_EQ(df[1], 1);
    }
}

// ---- RepeatedANOVA ---------------------------------------------------------

TEST(RepeatedANOVA, TwoTreatments) {
    const double x[] = {1, 2, 3, 2, 4, 6};
    EXPECT_TRUE(within(RepeatedANOVA(x, 3, 2), 12.0, ulps(4)));
}

// Reference (4 subjects by 3 treatments, treatment F):
//   y <- c(3.1,4.7,2.2,5.9, 4.0,6.1,2.5,7.3, 2.8,5.0,3.9,6.6)
//   row <- factor(rep(1:4,3)); col <- factor(rep(1:3,each=4))
//   anova(lm(y~row+col))[["F value"]]
const double kTable4x3[] = {3.1, 4.7, 2.2, 5.9, 4.0, 6.1, 2.5, 7.3, 2.8, 5.0, 3.9, 6.6};

TEST(RepeatedANOVA, MatchesTwoWayAnalysis) {
    EXPECT_TRUE(within(RepeatedANOVA(kTable4x3, 4, 3), 2.4648648648648654, rel(1e-13)));
}

TEST(RepeatedANOVA, DegenerateLayouts) {
    // Equal treatment means: F = 0.  Additive table: no residual, F infinite.
    const double equal[] = {1, 5, 2, 5, 1, 2};
    EXPECT_TRUE(within(RepeatedANOVA(equal, 3, 2), 0.0, tvtest::abs_tol(1e-12)));
    const double additive[] = {1, 2, 3, 3, 4, 5};
    EXPECT_EQ(RepeatedANOVA(additive, 3, 2), kInf);
    // Bad counts and products that do not fit 32 bits: NaN, nothing read.
    EXPECT_TRUE(std::isnan(RepeatedANOVA(equal, -1, 2)));
    EXPECT_TRUE(std::isnan(RepeatedANOVA(equal, 3, -2)));
    EXPECT_TRUE(std::isnan(RepeatedANOVA(equal, 0x10000, 0x10000)));
}

// ---- ANCOVA ----------------------------------------------------------------

struct AncovaOut {
    std::vector<double> mX, mY, b, adj, se;
    double Ftreat = kUnwritten, Freg = kUnwritten, Fhom = kUnwritten, bw = kUnwritten, bb = kUnwritten,
           bt = kUnwritten, gX = kUnwritten, gY = kUnwritten;
    explicit AncovaOut(std::size_t k)
        : mX(k, kUnwritten), mY(k, kUnwritten), b(k, kUnwritten), adj(k, kUnwritten), se(k, kUnwritten) {}
    tv_long run(const double* data, const tv_long* n, tv_long k) {
        return ANCOVA(data, n, k, mX.data(), mY.data(), b.data(), adj.data(), se.data(), &Ftreat, &Freg, &Fhom,
                      &bw, &bb, &bt, &gX, &gY);
    }
};

TEST(ANCOVA, TwoGroupsOfThree) {
    const double data[] = {1, 2, 3, 2, 4, 7, 2, 3, 4, 5, 6, 9};
    const tv_long n[] = {3, 3};
    AncovaOut o(2);
    ASSERT_EQ(o.run(data, n, 2), StatusOk);
    EXPECT_TRUE(within(o.b[0], 2.5, ulps(2)));
    EXPECT_TRUE(within(o.b[1], 2.0, ulps(2)));
    EXPECT_TRUE(within(o.bw, 9.0 / 4.0, ulps(2)));
    EXPECT_TRUE(within(o.bb, 7.0 / 3.0, ulps(4)));
    EXPECT_TRUE(within(o.bt, 25.0 / 11.0, ulps(4)));
    EXPECT_TRUE(within(o.gX, 2.5, ulps(1)));
    EXPECT_TRUE(within(o.gY, 5.5, ulps(1)));
    EXPECT_TRUE(within(o.mX[0], 2.0, ulps(1)));
    EXPECT_TRUE(within(o.mY[1], 20.0 / 3.0, ulps(1)));
    EXPECT_TRUE(within(o.adj[0], 131.0 / 24.0, ulps(4)));
    EXPECT_TRUE(within(o.adj[1], 133.0 / 24.0, ulps(4)));
    // se^2 = (1/3 + 0.5^2/4) MSE with MSE = (64/3 - 81/4)/3 = 13/36, which is
    // 247/1728; R agrees:
    //   X<-c(1,2,3,2,3,4); Y<-c(2,4,7,5,6,9); g<-factor(c(1,1,1,2,2,2))
    //   predict(lm(Y~g+X), data.frame(g=factor(1:2), X=mean(X)), se.fit=TRUE)$se.fit^2
    EXPECT_TRUE(within(o.se[0], std::sqrt(247.0 / 1728.0), ulps(8)));
    EXPECT_TRUE(within(o.se[1], std::sqrt(247.0 / 1728.0), ulps(8)));
    EXPECT_TRUE(within(o.Fhom, 3.0 / 5.0, rel(1e-13)));
    EXPECT_TRUE(within(o.Freg, 729.0 / 13.0, rel(1e-13)));
    EXPECT_TRUE(within(o.Ftreat, 3.0 / 143.0, rel(1e-12)));
}

// Reference (three groups of 4, 5 and 4 pairs):
//   X <- c(1.2,2.5,3.1,4.8, 2.0,2.9,4.4,5.1,6.0, 0.5,1.9,3.3,4.1)
//   Y <- c(3.0,4.1,5.9,7.2, 5.5,6.0,8.9,9.1,11.2, 2.2,3.9,5.0,7.7)
//   g <- factor(c(rep(1,4),rep(2,5),rep(3,4)))
//   anova(lm(Y~X+g))[["F value"]][2]        # Ftreat
//   anova(lm(Y~g+X))[["F value"]][2]        # Freg
//   anova(lm(Y~g*X))[["F value"]][3]        # Fhom
//   sapply(1:3, function(j) coef(lm(Y~X, subset=g==j))[2])   # b
//   m <- lm(Y~g+X); coef(m)["X"]            # bw
//   p <- predict(m, data.frame(g=factor(1:3), X=mean(X)), se.fit=TRUE)  # adj, se
//   coef(lm(Y~X))[2]                        # bt
//   mx<-tapply(X,g,mean); my<-tapply(Y,g,mean); coef(lm(my~mx, weights=table(g)))[2]  # bb
TEST(ANCOVA, MatchesLinearModels) {
    const double data[] = {1.2, 2.5, 3.1, 4.8, 3.0, 4.1, 5.9, 7.2,                 //
                           2.0, 2.9, 4.4, 5.1, 6.0, 5.5, 6.0, 8.9, 9.1, 11.2,      //
                           0.5, 1.9, 3.3, 4.1, 2.2, 3.9, 5.0, 7.7};
    const tv_long n[] = {4, 5, 4};
    AncovaOut o(3);
    ASSERT_EQ(o.run(data, n, 3), StatusOk);
    EXPECT_TRUE(within(o.Ftreat, 7.3931591890166795, rel(1e-12)));
    EXPECT_TRUE(within(o.Freg, 142.71110436261498, rel(1e-12)));
    EXPECT_TRUE(within(o.Fhom, 0.27528426784129145, rel(1e-11)));
    const double b[] = {1.2119402985074634, 1.4328782707622294, 1.3933774834437087};
    const double adj[] = {5.4792883421119578, 6.9631217157711234, 5.7418095131741396};
    const double se[] = {0.28596599245765891, 0.27220100353340587, 0.29680052817326513};
    const double mX[] = {2.9, 4.08, 2.45}, mY[] = {5.05, 8.14, 4.7};
    for (int j = 0; j < 3; ++j) {
        EXPECT_TRUE(within(o.b[j], b[j], rel(1e-13))) << j;
        EXPECT_TRUE(within(o.adj[j], adj[j], rel(1e-13))) << j;
        EXPECT_TRUE(within(o.se[j], se[j], rel(1e-12))) << j;
        EXPECT_TRUE(within(o.mX[j], mX[j], rel(1e-15))) << j;
        EXPECT_TRUE(within(o.mY[j], mY[j], rel(1e-15))) << j;
    }
    EXPECT_TRUE(within(o.bw, 1.3611581579159608, rel(1e-13)));
    EXPECT_TRUE(within(o.bt, 1.5405558288243972, rel(1e-13)));
    EXPECT_TRUE(within(o.bb, 2.2271982523211364, rel(1e-13)));
    EXPECT_TRUE(within(o.gX, 3.2153846153846155, rel(1e-15)));
    EXPECT_TRUE(within(o.gY, 6.1307692307692303, rel(1e-15)));
}

TEST(ANCOVA, ConstantCovariateInOneGroupIsNotGuarded) {
    // Group 0's covariate is constant: its own slope is 0/0, the rest stands.
    const double data[] = {2, 2, 2, 1, 3, 2, 1, 2, 3, 4, 2, 5, 7, 9};
    const tv_long n[] = {3, 4};
    AncovaOut o(2);
    ASSERT_EQ(o.run(data, n, 2), StatusOk);
    EXPECT_TRUE(std::isnan(o.b[0]));
    EXPECT_TRUE(std::isfinite(o.b[1]));
    EXPECT_TRUE(std::isfinite(o.bw));
    EXPECT_TRUE(std::isnan(o.Fhom));  // S includes the NaN slope term
}

TEST(ANCOVA, BadSizesWriteNothing) {
    const double data[] = {1, 2, 3, 4};
    struct Case {
        std::vector<tv_long> n;
        tv_long k;
        tv_long status;
    } cases[] = {
        {{2, -1}, 2, StatusDegenerate},
        {{2, 2}, -1, StatusDegenerate},
        {{0x40000000, 1}, 2, StatusNoMemory},  // 2N values do not fit 32 bits
    };
    for (Case& c : cases) {
        AncovaOut o(2);
        EXPECT_EQ(o.run(data, c.n.data(), c.k), c.status);
        EXPECT_EQ(o.mX[0], kUnwritten);
        EXPECT_EQ(o.gX, kUnwritten);
        EXPECT_EQ(o.Ftreat, kUnwritten);
    }
}

// ---- MANOVA ----------------------------------------------------------------

struct ManovaOut {
    double Frows = kUnwritten, Fcols = kUnwritten, MSrows = kUnwritten, MScols = kUnwritten, MSres = kUnwritten;
    tv_long run(const double* x, tv_long r, tv_long c) { return MANOVA(x, r, c, &Frows, &Fcols, &MSrows, &MScols, &MSres); }
};

TEST(MANOVA, TwoByTwo) {
    const double x[] = {1, 2, 3, 5};
    ManovaOut o;
    ASSERT_EQ(o.run(x, 2, 2), StatusOk);
    EXPECT_TRUE(within(o.MSrows, 2.25, ulps(2)));
    EXPECT_TRUE(within(o.MScols, 6.25, ulps(2)));
    EXPECT_TRUE(within(o.MSres, 0.25, ulps(8)));
    EXPECT_TRUE(within(o.Frows, 9.0, ulps(8)));
    EXPECT_TRUE(within(o.Fcols, 25.0, ulps(8)));
}

// Reference: the 4 x 3 table above as rows x columns,
//   anova(lm(y~row+col))[["Mean Sq"]]; anova(lm(y~row+col))[["F value"]]
TEST(MANOVA, MatchesTwoWayAnalysis) {
    ManovaOut o;
    ASSERT_EQ(o.run(kTable4x3, 4, 3), StatusOk);
    EXPECT_TRUE(within(o.MSrows, 9.10527777777777914, rel(1e-13)));
    EXPECT_TRUE(within(o.MScols, 1.01333333333333275, rel(1e-13)));
    EXPECT_TRUE(within(o.MSres, 0.41111111111111076, rel(1e-12)));
    EXPECT_TRUE(within(o.Frows, 22.1479729729729939, rel(1e-12)));
    EXPECT_TRUE(within(o.Fcols, 2.4648648648648654, rel(1e-12)));
}

TEST(MANOVA, ConstantAndAdditiveTables) {
    // Constant: no total sum of squares; only MSres is written, with 0.
    const double constant[] = {3, 3, 3, 3, 3, 3};
    ManovaOut c;
    EXPECT_EQ(c.run(constant, 2, 3), StatusDegenerate);
    EXPECT_BITS(c.MSres, 0.0);
    EXPECT_EQ(c.Frows, kUnwritten);
    EXPECT_EQ(c.Fcols, kUnwritten);
    EXPECT_EQ(c.MSrows, kUnwritten);
    EXPECT_EQ(c.MScols, kUnwritten);

    // Additive: SST = 5 but no residual, so both F are infinite.
    const double additive[] = {1, 2, 3, 4};
    ManovaOut a;
    EXPECT_EQ(a.run(additive, 2, 2), StatusOk);
    EXPECT_BITS(a.MSres, 0.0);
    EXPECT_EQ(a.Frows, kInf);
    EXPECT_EQ(a.Fcols, kInf);
}

TEST(MANOVA, BadSizesWriteNothing) {
    const double x[] = {1, 2, 3, 4};
    struct Case {
        tv_long r, c, status;
    } cases[] = {{-1, 2, StatusDegenerate}, {2, -1, StatusDegenerate}, {0x10000, 0x10000, StatusNoMemory}};
    for (const Case& k : cases) {
        ManovaOut o;
        EXPECT_EQ(o.run(x, k.r, k.c), k.status);
        EXPECT_EQ(o.MSres, kUnwritten);
        EXPECT_EQ(o.Frows, kUnwritten);
    }
}

}  // namespace
