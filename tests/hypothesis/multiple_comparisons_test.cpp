// Pairwise comparisons after a one-way analysis, a rank analysis and a
// two-way table: Scheffe, Dunn, Conover, Tukey, Duncan and ScheffePair.
#include "hypothesis/grouped_fixture.hpp"
#include "support/check.hpp"
#include "tavrel.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace {

using tvtest::abs_tol;
using tvtest::Grouped;
using tvtest::Guarded;
using tvtest::kNaN;
using tvtest::rel;
using tvtest::within;

// Every output of the grouped routines for one sample, with the status of each.
struct Comparisons {
    std::vector<double> scheffe, duncan, dunn_d, dunn_se, dunn_z, conover_d, conover_t;
    std::vector<tv_long> span;
    tv_long scheffe_status, duncan_status, dunn_status, conover_status;
};

Comparisons compare(const Grouped& g, tv_long ties = 1) {
    const std::size_t p = g.pairs();
    Comparisons c{std::vector<double>(p, -1.0), std::vector<double>(p, -1.0), std::vector<double>(p, -1.0),
                  std::vector<double>(p, -1.0), std::vector<double>(p, -1.0), std::vector<double>(p, -1.0),
                  std::vector<double>(p, -1.0), std::vector<tv_long>(p, -1), 1, 1, 1, 1};
    c.scheffe_status = Scheffe(g.x.data(), g.n.data(), g.k(), c.scheffe.data());
    c.duncan_status = Duncan(g.x.data(), g.n.data(), g.k(), c.duncan.data(), c.span.data());
    c.dunn_status = Dunn(g.x.data(), g.n.data(), g.k(), c.dunn_d.data(), c.dunn_se.data(), c.dunn_z.data());
    c.conover_status = Conover(g.x.data(), g.n.data(), g.k(), c.conover_d.data(), c.conover_t.data(), ties);
    return c;
}

void expect_near(const std::vector<double>& got, const std::vector<double>& want, tvtest::Tolerance tol,
                 const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_TRUE(within(got[i], want[i], tol)) << what << " pair " << i;
}

// Groups {1, 2, 3} and {4, 5, 6}: means 2 and 5, SSW = 4, MSW = 1, ranks 1..6,
// H = 27/7.  Each expected value is its formula evaluated on those numbers in
// the written order, so the routines must match it bit for bit; either order
// of the two groups gives the same values.
TEST(MultipleComparisons, TwoGroupsOfThreeInEitherOrder) {
    const double third = 1.0 / 3;
    const double scheffe = 3 / std::sqrt((third + third) * 1.0);
    const double dunn_se = std::sqrt(7 * ((third + third) * 6) / 12);
    const double x[] = {1, 2, 3, 4, 5, 6};
    const tv_long sizes[] = {3, 3};
    const double H = KruskalWallis(x, sizes, 2, 0);
    const double conover = 3 / std::sqrt((5 - H) * (7 * ((third + third) * 6) / 12) / 4);
    const double duncan = 3 / std::sqrt((third + third) * (4.0 / 4 / 2));
    for (const Grouped& g : {Grouped{{1, 2, 3, 4, 5, 6}, {3, 3}}, Grouped{{4, 5, 6, 1, 2, 3}, {3, 3}}}) {
        const Comparisons c = compare(g, 0);
        EXPECT_EQ(c.scheffe_status, StatusOk);
        EXPECT_EQ(c.duncan_status, StatusOk);
        EXPECT_EQ(c.dunn_status, StatusOk);
        EXPECT_EQ(c.conover_status, StatusOk);
        EXPECT_BITS(c.scheffe[0], scheffe);
        EXPECT_BITS(c.dunn_d[0], 3.0);
        EXPECT_BITS(c.dunn_se[0], dunn_se);
        EXPECT_BITS(c.dunn_z[0], 3 / dunn_se);
        EXPECT_BITS(c.conover_d[0], 3.0);
        EXPECT_BITS(c.conover_t[0], conover);
        EXPECT_BITS(c.duncan[0], duncan);
        EXPECT_EQ(c.span[0], 1);
        // And the closed forms they stand for.
        EXPECT_TRUE(within(c.scheffe[0], 3 / std::sqrt(2.0 / 3), tvtest::ulps(2)));
        EXPECT_TRUE(within(c.dunn_se[0], std::sqrt(7.0 / 3), tvtest::ulps(2)));
        EXPECT_TRUE(within(c.conover_t[0], 3 / std::sqrt(2.0 / 3), tvtest::ulps(4)));
        EXPECT_TRUE(within(c.duncan[0], 3 * std::sqrt(3.0), tvtest::ulps(2)));

        double q = -1;
        EXPECT_EQ(Tukey(g.x.data(), 3, 2, &q), StatusOk);
        EXPECT_BITS(q, 3 / std::sqrt(1.0 / 3));
        EXPECT_TRUE(within(q, 3 * std::sqrt(3.0), tvtest::ulps(2)));
    }
}

// Reference values from R 4.2 (Rscript, options(digits = 17)), from the
// statistics' definitions over R's own pieces:
//   g <- factor(rep(1:3, sizes)); fit <- aov(x ~ g); MSW <- deviance(fit)/df.residual(fit)
//   m <- tapply(x, g, mean); n <- tapply(x, g, length); N <- sum(n); r <- rank(x); R <- tapply(r, g, mean)
//   for the pairs (i, j) = (1,2), (1,3), (2,3):
//   Scheffe   abs(m[i]-m[j]) / sqrt((1/n[i]+1/n[j]) * MSW)
//   Duncan    abs(m[i]-m[j]) / sqrt((1/n[i]+1/n[j]) * MSW/2), spans from order(m) - 1
//   Dunn      d = abs(R[i]-R[j]); se = sqrt(N*(N+1)/12*(1/n[i]+1/n[j])); z = d/se
//   Conover   d / sqrt((N-1-H)/(N-k) * N*(N+1)/12 * (1/n[i]+1/n[j])), with
//             H = kruskal.test(x ~ g)$statistic (ties 1) or, for ties 0,
//             H = 12/(N*(N+1))*sum(tapply(r, g, sum)^2/n) - 3*(N+1)
// Scheffe's SSW is two-pass as R's is; Duncan's one-pass (Q - CT) - (B - CT)
// agrees to its cancellation.
struct RCase {
    const char* name;
    Grouped g;
    std::vector<double> scheffe, duncan, dunn_d, dunn_se, dunn_z, conover_ties, conover_plain;
    std::vector<tv_long> span;
};

const std::vector<RCase>& r_cases() {
    static const std::vector<RCase> cases = {
        {"three unequal groups",
         {{2.1, 3.4, 1.9, 5.6, 4.4, 6.2, 5.1, 7.7, 6.0, 3.3, 2.2, 4.8, 3.9, 5.5, 4.1}, {5, 4, 6}},
         {3.2088589755734458, 0.62455832928822519, 2.7488564218854799},
         {4.5380118829986031, 0.88325885977248952, 3.8874700328468239},
         {7.4000000000000004, 1.0666666666666673, 6.333333333333333},
         {3, 2.7080128015453204, 2.8867513459481287},
         {2.4666666666666668, 0.39389277113386495, 2.193931022920578},
         {3.2234906298308381, 0.51474715820599326, 2.8670740925187848},
         {3.2234906298308381, 0.51474715820599326, 2.8670740925187848},
         {2, 1, 1}},
        {"three groups with ties",
         {{1, 2, 2, 3, 2, 3, 3, 4, 4, 4, 5, 5}, {4, 5, 3}},
         {2.295276167028018, 4.4799203576793447, 2.5768670711620003},
         {3.2460106848027568, 6.3355641281814563, 3.6442403604699365},
         {3.3499999999999996, 7.4166666666666661, 4.0666666666666664},
         {2.4186773244895652, 2.7537852736430506, 2.6331223544175333},
         {1.3850545362461608, 2.6932625203761709, 1.5444275348025915},
         {2.255439157235668, 4.3857404818405241, 2.5149640294652134},
         {2.1486576080489579, 4.1781019111083477, 2.3958955303866167},
         {1, 2, 1}},
    };
    return cases;
}

TEST(MultipleComparisons, AgreesWithR) {
    for (const RCase& r : r_cases()) {
        SCOPED_TRACE(r.name);
        const Comparisons c = compare(r.g, 1);
        EXPECT_EQ(c.scheffe_status, StatusOk);
        EXPECT_EQ(c.duncan_status, StatusOk);
        EXPECT_EQ(c.dunn_status, StatusOk);
        EXPECT_EQ(c.conover_status, StatusOk);
        expect_near(c.scheffe, r.scheffe, rel(1e-14), "Scheffe");
        expect_near(c.duncan, r.duncan, rel(1e-12), "Duncan");
        EXPECT_EQ(c.span, r.span);
        expect_near(c.dunn_d, r.dunn_d, rel(1e-15), "Dunn d");
        expect_near(c.dunn_se, r.dunn_se, rel(1e-15), "Dunn se");
        expect_near(c.dunn_z, r.dunn_z, rel(1e-15), "Dunn z");
        expect_near(c.conover_d, r.dunn_d, rel(1e-15), "Conover d");
        expect_near(c.conover_t, r.conover_ties, rel(1e-13), "Conover t, ties");
        const Comparisons plain = compare(r.g, 0);
        expect_near(plain.conover_t, r.conover_plain, rel(1e-13), "Conover t, no tie correction");
    }
}

// Reference values from R 4.2, TukeyHSD on R's data sets:
//   fit <- aov(weight ~ group, PlantGrowth); h <- TukeyHSD(fit)$group
//   q <- abs(h[, "diff"]) / sqrt(deviance(fit)/df.residual(fit)/10); h[, "p adj"]
//   (ptukey(q, 3, 27, lower.tail = FALSE) reproduces "p adj" exactly), and the
//   same for aov(count ~ spray, InsectSprays) with 6 sprays of 12.
// Tukey's SSW is one-pass (Q - B), R's two-pass: they agree to its cancellation.
TEST(Tukey, AgreesWithTukeyHSD) {
    const std::vector<double> plants = {4.17, 5.58, 5.18, 6.11, 4.50, 4.61, 5.17, 4.53, 5.33, 5.14,
                                        4.81, 4.17, 4.41, 3.59, 5.87, 3.83, 6.03, 4.89, 4.32, 4.69,
                                        6.31, 5.12, 5.54, 5.50, 5.37, 5.29, 4.92, 6.15, 5.80, 5.26};
    const std::vector<double> plant_q = {1.8820223996884529, 2.5059813084800382, 4.3880037081684913};
    const std::vector<double> plant_p = {0.39087114420212465, 0.19799599129970824, 0.012006423979452729};
    std::vector<double> q(3, -1.0);
    EXPECT_EQ(Tukey(plants.data(), 10, 3, q.data()), StatusOk);
    expect_near(q, plant_q, rel(1e-12), "PlantGrowth");
    // Referred to the library's studentized range law, q gives TukeyHSD's
    // adjusted probabilities to that law's accuracy.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(within(1 - RangeStudentDistribution(q[i], 3, 27), plant_p[i], abs_tol(1e-7)));

    const std::vector<double> sprays = {10, 7,  20, 14, 14, 12, 10, 23, 17, 20, 14, 13, 11, 17, 21, 11, 16, 14,
                                        17, 17, 19, 21, 7,  13, 0,  1,  7,  2,  3,  1,  2,  1,  3,  0,  1,  4,
                                        3,  5,  12, 6,  4,  3,  5,  5,  5,  5,  2,  4,  3,  5,  3,  5,  3,  6,
                                        1,  1,  3,  2,  6,  4,  11, 9,  15, 22, 15, 16, 13, 10, 26, 26, 24, 13};
    const std::vector<double> spray_q = {0.7360590726723697, 10.9672801828183,   8.4646793357322192, 9.715979759275255,
                                         1.9137535889481552, 11.70333925549067,  9.2007384084045896, 10.452038831947625,
                                         1.1776945162757855, 2.502600847086081,  1.2513004235430456, 12.881033771766457,
                                         1.2513004235430354, 10.378432924680375, 11.629733348223411};
    std::vector<double> q6(15, -1.0);
    EXPECT_EQ(Tukey(sprays.data(), 12, 6, q6.data()), StatusOk);
    expect_near(q6, spray_q, rel(1e-12), "InsectSprays");
}

// Reference values from R 4.2 for a 5 x 4 table without replication:
//   r <- 5; cc <- 4; row <- factor(rep(1:r, cc)); col <- factor(rep(1:cc, each = r))
//   fit <- aov(y ~ row + col); MSres <- deviance(fit)/df.residual(fit)   0.963
//   mr <- tapply(y, row, mean); Frow = cc*(mr[i]-mr[j])^2/(r-1)/MSres/2 over the row pairs
//   mc <- tapply(y, col, mean); Fcol = r*(mc[i]-mc[j])^2/(cc-1)/MSres/2 over the column pairs
TEST(ScheffePair, AgreesWithR) {
    const std::vector<double> y = {12.1, 14.3, 11.8, 15.2, 13.0, 16.4, 15.9, 14.2, 18.8, 15.1,
                                   13.5, 17.2, 12.9, 16.0, 14.4, 19.3, 18.1, 17.7, 20.5, 16.8};
    const std::vector<double> rows = {0.57242990654205694, 0.71683541017653041, 2.7466251298027018,
                                      0.12980269989615784, 2.5704179646936649,  0.81126687435098654,
                                      1.247403946002078,   6.2697949117341629,  0.23656542056074692,
                                      4.0706126687435118};
    const std::vector<double> cols = {6.7843544479058444, 1.999307718933891,  23.399100034614062,
                                      1.417791623399095,  4.9844236760124705, 11.718933887158185};
    Guarded<double> frow(10, -1.0, -77.0), fcol(6, -1.0, -77.0);
    EXPECT_EQ(ScheffePair(y.data(), 5, 4, frow.data(), fcol.data()), StatusOk);
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(within(frow[i], rows[i], rel(1e-11))) << "row pair " << i;
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(within(fcol[i], cols[i], rel(1e-11))) << "column pair " << i;
    EXPECT_TRUE(frow.intact() && fcol.intact());
}

// The 2 x 2 table with columns {1, 2} and {3, 5}: MSres = 0.25 exactly, one
// pair of rows with F = 9 and one pair of columns with F = 25.  An additive
// table has no residual and is degenerate; so is one whose MSres falls just
// below 1e-6, while a larger one is not.
TEST(ScheffePair, SmallTablesAndVanishingResiduals) {
    const double x[] = {1, 2, 3, 5};
    double frow = -1, fcol = -1;
    EXPECT_EQ(ScheffePair(x, 2, 2, &frow, &fcol), StatusOk);
    EXPECT_BITS(frow, 9.0);
    EXPECT_BITS(fcol, 25.0);

    // Interaction d in the (1, 1) cell gives MSres = d^2/4.
    struct Case {
        double d;
        tv_long status;
    };
    for (const Case& c : {Case{0.0, StatusDegenerate}, Case{1.9e-3, StatusDegenerate}, Case{2.1e-3, StatusOk}}) {
        const double t[] = {1, 2, 3, 4 + c.d};
        double fr = -1, fc = -1;
        EXPECT_EQ(ScheffePair(t, 2, 2, &fr, &fc), c.status) << c.d;
        if (c.status != StatusOk) {
            EXPECT_BITS(fr, -1.0);
            EXPECT_BITS(fc, -1.0);
        }
    }
    // An additive 3 x 4 table.
    std::vector<double> additive;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 3; ++i) additive.push_back(10.0 * i + 3.0 * j);
    Guarded<double> fr(3, -1.0, -77.0), fc(6, -1.0, -77.0);
    EXPECT_EQ(ScheffePair(additive.data(), 3, 4, fr.data(), fc.data()), StatusDegenerate);
    for (int i = 0; i < 3; ++i) EXPECT_BITS(fr[i], -1.0);
    for (int i = 0; i < 6; ++i) EXPECT_BITS(fc[i], -1.0);
    EXPECT_TRUE(fr.intact() && fc.intact());
}

// Duncan's spans follow the sorted means, its t the group numbers.  Means 5,
// 2, 8 sort to groups 1, 0, 2; equal means keep SortArrayUp's order (first
// minimum, swapped into place, not stable), here groups 2, 1, 0 for means 2,
// 2, 1 where a stable sort would give 2, 0, 1.
TEST(Duncan, SpansBySortedPosition) {
    struct Case {
        Grouped g;
        std::vector<tv_long> span;
    };
    const std::vector<Case> cases = {
        {{{4, 6, 1, 3, 7, 9}, {2, 2, 2}}, {1, 1, 2}},
        {{{1, 3, 0, 4, 0, 2}, {2, 2, 2}}, {1, 2, 1}},
        {{{2.5, 3.5, 0.5, 1.5, 7, 8, 9, 4.5, 5.5}, {2, 2, 3, 2}}, {1, 2, 1, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        std::vector<double> t(c.g.pairs(), -1.0);
        std::vector<tv_long> span(c.g.pairs(), -1);
        EXPECT_EQ(Duncan(c.g.x.data(), c.g.n.data(), c.g.k(), t.data(), span.data()), StatusOk);
        EXPECT_EQ(span, c.span);
    }
    // t by group number for means 5, 2, 8 (SSW = 6, N - k = 3, h = 1).
    const Grouped g = {{4, 6, 1, 3, 7, 9}, {2, 2, 2}};
    std::vector<double> t(3);
    std::vector<tv_long> span(3);
    EXPECT_EQ(Duncan(g.x.data(), g.n.data(), 3, t.data(), span.data()), StatusOk);
    const double se = std::sqrt((0.5 + 0.5) * 1.0);
    EXPECT_BITS(t[0], 3 / se);
    EXPECT_BITS(t[1], 3 / se);
    EXPECT_BITS(t[2], 6 / se);
}

// Groups constant within themselves have SSW = 0: the parametric routines
// report it and write nothing, the rank routines have no such guard.  The
// threshold is 1e-6: SSW = 4.9e-7 is degenerate, 2.25e-6 is not; a NaN passes.
TEST(MultipleComparisons, DegenerateWithinGroupSpread) {
    const Grouped flat = {{2, 2, 2, 7, 7, 7, 0.1, 0.1, 0.1}, {3, 3, 3}};
    const Comparisons c = compare(flat, 1);
    EXPECT_EQ(c.scheffe_status, StatusDegenerate);
    EXPECT_EQ(c.duncan_status, StatusDegenerate);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_BITS(c.scheffe[i], -1.0);
        EXPECT_BITS(c.duncan[i], -1.0);
        EXPECT_EQ(c.span[i], -1);
    }
    std::vector<double> q(3, -1.0);
    EXPECT_EQ(Tukey(flat.x.data(), 3, 3, q.data()), StatusDegenerate);
    EXPECT_EQ(q, std::vector<double>(3, -1.0));
    // Ranks 2, 5, 8 for the three runs: d = 3, 6, 3.
    EXPECT_EQ(c.dunn_status, StatusOk);
    EXPECT_EQ(c.conover_status, StatusOk);
    EXPECT_EQ(c.dunn_d, (std::vector<double>{3, 3, 6}));
    EXPECT_EQ(c.conover_d, (std::vector<double>{3, 3, 6}));

    struct Case {
        double spread;  // groups {0, spread} and {1, 1 + spread}: SSW = spread^2
        tv_long status;
    };
    for (const Case& s : {Case{7e-4, StatusDegenerate}, Case{1.5e-3, StatusOk}}) {
        const Grouped g = {{0, s.spread, 1, 1 + s.spread}, {2, 2}};
        const Comparisons r = compare(g);
        EXPECT_EQ(r.scheffe_status, s.status) << s.spread;
        EXPECT_EQ(r.duncan_status, s.status) << s.spread;
        double tq = -1;
        EXPECT_EQ(Tukey(g.x.data(), 2, 2, &tq), s.status) << s.spread;
    }
    const Grouped with_nan = {{1, kNaN, 3, 4, 5, 6}, {3, 3}};
    const Comparisons r = compare(with_nan);
    EXPECT_EQ(r.scheffe_status, StatusOk);
    EXPECT_EQ(r.duncan_status, StatusOk);
    EXPECT_TRUE(std::isnan(r.scheffe[0]));
    EXPECT_TRUE(std::isnan(r.duncan[0]));
    double tq = -1;
    EXPECT_EQ(Tukey(with_nan.x.data(), 3, 2, &tq), StatusOk);
    EXPECT_TRUE(std::isnan(tq));

    // All values equal: every mean rank is the same; Conover's H is 0/0 with
    // the tie correction and 0 without.
    const Grouped same = {{4, 4, 4, 4, 4}, {2, 3}};
    const Comparisons e = compare(same, 1);
    EXPECT_EQ(e.dunn_status, StatusOk);
    EXPECT_BITS(e.dunn_d[0], 0.0);
    EXPECT_BITS(e.dunn_z[0], 0.0);
    EXPECT_TRUE(std::isnan(e.conover_t[0]));
    EXPECT_BITS(compare(same, 0).conover_t[0], 0.0);
}

// An empty group has mean 0/0, so every pair with it is NaN (Dunn's se is
// infinite) while the other pairs keep their values; a group of one value
// adds nothing to SSW; a single group has no pairs.
TEST(MultipleComparisons, EmptyAndOneValueGroups) {
    const Grouped empty = {{1, 2, 3, 4, 5, 6}, {3, 0, 3}};
    const Comparisons c = compare(empty, 0);
    EXPECT_EQ(c.scheffe_status, StatusOk);
    EXPECT_EQ(c.duncan_status, StatusOk);
    EXPECT_EQ(c.dunn_status, StatusOk);
    EXPECT_EQ(c.conover_status, StatusOk);
    for (int p : {0, 2}) {
        EXPECT_TRUE(std::isnan(c.scheffe[p]));
        EXPECT_TRUE(std::isnan(c.duncan[p]));
        EXPECT_TRUE(std::isnan(c.dunn_d[p]));
        EXPECT_BITS(c.dunn_se[p], tvtest::kInf);
        EXPECT_TRUE(std::isnan(c.dunn_z[p]));
        EXPECT_TRUE(std::isnan(c.conover_t[p]));
    }
    // Pair (0, 2): MSW = 4/(6 - 3).
    const double third = 1.0 / 3;
    EXPECT_BITS(c.scheffe[1], 3 / std::sqrt((third + third) * (4.0 / 3)));
    EXPECT_BITS(c.dunn_d[1], 3.0);
    EXPECT_BITS(c.dunn_se[1], std::sqrt(7 * ((third + third) * 6) / 12));

    // {5} and {1, 2, 3}: SSW = 2, MSW = 1.
    const Grouped single = {{5, 1, 2, 3}, {1, 3}};
    const Comparisons s = compare(single);
    EXPECT_EQ(s.scheffe_status, StatusOk);
    EXPECT_BITS(s.scheffe[0], 3 / std::sqrt((third + 1.0) * 1.0));
    EXPECT_BITS(s.dunn_d[0], 2.0);

    // One group of three: nothing to write.
    const Grouped one = {{1, 2, 3}, {3}};
    double sentinel = -1;
    tv_long span = -1;
    EXPECT_EQ(Scheffe(one.x.data(), one.n.data(), 1, &sentinel), StatusOk);
    EXPECT_EQ(Duncan(one.x.data(), one.n.data(), 1, &sentinel, &span), StatusOk);
    EXPECT_EQ(Dunn(one.x.data(), one.n.data(), 1, &sentinel, &sentinel, &sentinel), StatusOk);
    EXPECT_BITS(sentinel, -1.0);
    EXPECT_EQ(span, -1);
}

// Sizes outside the domain are refused before any value is read: a negative
// size is degenerate, a total beyond 2^31 - 1 values cannot be held in the
// 32-bit counts and returns StatusNoMemory; the outputs are untouched.  The
// routines only read their inputs.
TEST(MultipleComparisons, SizesOutsideTheDomain) {
    const double one[] = {1.0};
    struct Case {
        std::vector<tv_long> n;
        tv_long status;
    };
    const std::vector<Case> cases = {
        {{5, -3}, StatusDegenerate},
        {{-2147483647 - 1, 1}, StatusDegenerate},
        {{2147483647, 2147483647, 2}, StatusNoMemory},
        {{1073741824, 1073741824}, StatusNoMemory},
    };
    for (const Case& c : cases) {
        const tv_long k = static_cast<tv_long>(c.n.size());
        Guarded<double> a(3, -1.0, -77.0), b(3, -1.0, -77.0), z(3, -1.0, -77.0);
        Guarded<tv_long> span(3, -1, -77);
        EXPECT_EQ(Scheffe(one, c.n.data(), k, a.data()), c.status);
        EXPECT_EQ(Duncan(one, c.n.data(), k, a.data(), span.data()), c.status);
        EXPECT_EQ(Dunn(one, c.n.data(), k, a.data(), b.data(), z.data()), c.status);
        EXPECT_EQ(Conover(one, c.n.data(), k, a.data(), b.data(), 1), c.status);
        for (int i = 0; i < 3; ++i) {
            EXPECT_BITS(a[i], -1.0);
            EXPECT_BITS(b[i], -1.0);
            EXPECT_BITS(z[i], -1.0);
            EXPECT_EQ(span[i], -1);
        }
        EXPECT_TRUE(a.intact() && b.intact() && z.intact() && span.intact());
    }
    double q = -1, fr = -1, fc = -1;
    EXPECT_EQ(Tukey(one, -1, 2, &q), StatusDegenerate);
    EXPECT_EQ(Tukey(one, 2, -1, &q), StatusDegenerate);
    EXPECT_EQ(Tukey(one, 65536, 32768, &q), StatusNoMemory);
    EXPECT_EQ(ScheffePair(one, -2, 2, &fr, &fc), StatusDegenerate);
    EXPECT_EQ(ScheffePair(one, 46341, 46341, &fr, &fc), StatusNoMemory);
    EXPECT_BITS(q, -1.0);
    EXPECT_BITS(fr, -1.0);
    EXPECT_BITS(fc, -1.0);

    // Inputs only read: the rank routines copy the pooled values.
    const Grouped g = {{3, 1, 2, 2, 9, 4}, {2, 4}};
    const Grouped before = g;
    compare(g);
    EXPECT_EQ(g.x, before.x);
    EXPECT_EQ(g.n, before.n);
}

// In tavrel32 working storage beyond the address space cannot be obtained:
// k means, a pool of N values, a row of r sums.  Each routine asks for it
// before it reads a value and returns StatusNoMemory, writing nothing.
TEST(MultipleComparisons, StorageFailure) {
    if (sizeof(void*) != 4) GTEST_SKIP() << "working storage beyond a 32-bit address space";
    const double x[] = {1.0, 2.0};
    const tv_long sizes[] = {1, 1};
    const tv_long big_groups[] = {536870912, 536870912};  // a pool of 2^30 values
    const tv_long huge_k = 536870912;                      // 2^29 means of 8 bytes
    double a = -1, b = -1, c = -1;
    tv_long span = -1;
    EXPECT_EQ(Scheffe(x, sizes, huge_k, &a), StatusNoMemory);
    EXPECT_EQ(Duncan(x, sizes, huge_k, &a, &span), StatusNoMemory);
    EXPECT_EQ(Dunn(x, sizes, huge_k, &a, &b, &c), StatusNoMemory);
    EXPECT_EQ(Conover(x, sizes, huge_k, &a, &b, 1), StatusNoMemory);
    EXPECT_EQ(Dunn(x, big_groups, 2, &a, &b, &c), StatusNoMemory);
    EXPECT_EQ(Conover(x, big_groups, 2, &a, &b, 0), StatusNoMemory);
    EXPECT_EQ(Tukey(x, 2, huge_k, &a), StatusNoMemory);
    EXPECT_EQ(ScheffePair(x, huge_k, 2, &a, &b), StatusNoMemory);
    EXPECT_BITS(a, -1.0);
    EXPECT_BITS(b, -1.0);
    EXPECT_BITS(c, -1.0);
    EXPECT_EQ(span, -1);
}

}  // namespace
