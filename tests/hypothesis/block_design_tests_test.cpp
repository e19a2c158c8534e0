// Friedman, Quade, Page and Cochran's Q on block tables: the value of block i
// under treatment j at x[i + j*n].
#include "support/check.hpp"
#include "tavrel.h"

#include <cmath>
#include <vector>

namespace {

using tvtest::exact;
using tvtest::kNaN;
using tvtest::ulps;
using tvtest::within;

// Lays out blocks given row by row (one block per row, k values each) as a
// block table, treatment by treatment.
std::vector<double> table(const std::vector<std::vector<double>>& blocks) {
    const std::size_t n = blocks.size(), k = blocks[0].size();
    std::vector<double> x(n * k);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < k; ++j) x[i + j * n] = blocks[i][j];
    return x;
}

tv_long rows(const std::vector<std::vector<double>>& b) { return static_cast<tv_long>(b.size()); }
tv_long cols(const std::vector<std::vector<double>>& b) { return static_cast<tv_long>(b[0].size()); }

// Blocks used against R.  kTies has tied blocks, one of them all tied.
const std::vector<std::vector<double>> kDesign = {
    {31, 27, 24}, {31, 28, 31}, {45, 29, 46}, {21, 18, 48}, {42, 36, 46}, {32, 17, 40}};
const std::vector<std::vector<double>> kTies = {{1, 1, 2}, {3, 2, 2}, {5, 5, 5}, {1, 2, 3}, {4, 4, 1}};
const std::vector<std::vector<double>> kFour = {{5.2, 4.1, 6.3, 7.0},
                                                {3.3, 3.9, 4.4, 5.1},
                                                {6.1, 6.0, 7.2, 7.9},
                                                {2.0, 2.5, 2.2, 3.8},
                                                {4.4, 5.5, 5.0, 6.6}};

TEST(Friedman, SmallDesignsExact) {
    // Blocks (1, 2, 3), (1, 3, 2): rank sums {2, 5, 5}, centre 4, A = 6.
    const std::vector<double> a = {1, 1, 2, 3, 3, 2};
    EXPECT_BITS(Friedman(a.data(), 2, 3, 0), 3.0);
    EXPECT_BITS(Friedman(a.data(), 2, 3, 1), 3.0);  // no ties: TS = 0
    // Blocks (1, 2), (1, 2), (2, 1): centre 4.5 (odd n, even k), sums {4, 5}.
    const std::vector<double> b = {1, 1, 2, 2, 2, 1};
    EXPECT_BITS(Friedman(b.data(), 3, 2, 0), 1.0 / 3.0);
    // Blocks (1, 1, 2), (1, 2, 3): the tied block adds 2^3 - 2 = 6 to TS.
    // Sums {2.5, 3.5, 6}, A = 6.5: 78/24 without correction, 78/(24 - 6/2) with.
    const std::vector<double> c = table({{1, 1, 2}, {1, 2, 3}});
    EXPECT_BITS(Friedman(c.data(), 2, 3, 0), 78.0 / 24.0);
    EXPECT_BITS(Friedman(c.data(), 2, 3, 1), 78.0 / 21.0);
}

TEST(Friedman, AgreesWithR) {
    // R: m <- matrix(c(...), ncol = k, byrow = TRUE) with the blocks below;
    //   friedman.test(m)$statistic                      (always tie-corrected)
    //   fr0 <- function(m){ r <- t(apply(m,1,rank)); n<-nrow(m); k<-ncol(m);
    //     12*sum((colSums(r)-n*(k+1)/2)^2)/(n*k*(k+1)) }   (uncorrected)
    // printed with options(digits = 17).
    struct Row {
        const std::vector<std::vector<double>>* blocks;
        double corrected, plain;
    };
    const Row cases[] = {
        {&kDesign, 6.8695652173913047, 6.583333333333333},
        {&kTies, 0.15384615384615385, 0.10000000000000001},
        {&kFour, 11.16, 11.16},
    };
    for (const Row& r : cases) {
        const std::vector<double> x = table(*r.blocks);
        EXPECT_TRUE(within(Friedman(x.data(), rows(*r.blocks), cols(*r.blocks), 1), r.corrected, ulps(4)));
        EXPECT_TRUE(within(Friedman(x.data(), rows(*r.blocks), cols(*r.blocks), 0), r.plain, ulps(4)));
    }
}

TEST(Friedman, DegenerateBlocks) {
    // Every block all tied: A = 0; corrected, the denominator 12n - 24n/2 is 0 too.
    const std::vector<double> flat(12, 7.0);
    EXPECT_BITS(Friedman(flat.data(), 4, 3, 0), 0.0);
    EXPECT_BITS(Friedman(flat.data(), 4, 3, 1), kNaN);
    // One block (1, 2, 3): sums {1, 2, 3}, A = 2, 24/12 = k - 1, the largest value.
    const std::vector<double> one = {3, 1, 2};
    EXPECT_BITS(Friedman(one.data(), 1, 3, 1), 2.0);
}

TEST(Quade, SmallDesigns) {
    // Blocks (1, 2), (3, 1), (2, 5): ranges 1, 2, 3, F = 4/19.
    const std::vector<double> a = {1, 3, 2, 2, 1, 5};
    EXPECT_TRUE(within(Quade(a.data(), 3, 2), 4.0 / 19.0, ulps(2)));
    // Blocks (1, 2, 3), (2, 1, 5), (3, 4, 4): F = 91/37.
    const std::vector<double> b = table({{1, 2, 3}, {2, 1, 5}, {3, 4, 4}});
    EXPECT_TRUE(within(Quade(b.data(), 3, 3), 91.0 / 37.0, ulps(2)));
}

TEST(Quade, AgreesWithR) {
    // R: quade.test(m)$statistic, m as in Friedman.AgreesWithR, digits = 17.
    // kTies has tied ranges (ranges 1, 1, 0, 2, 3) and an all-tied block.
    struct Row {
        const std::vector<std::vector<double>>* blocks;
        double f;
    };
    const Row cases[] = {
        {&kDesign, 7.1134593993325907},
        {&kTies, 0.0011334655709832814},
        {&kFour, 6.0553505535055345},
    };
    for (const Row& r : cases) {
        const std::vector<double> x = table(*r.blocks);
        EXPECT_TRUE(within(Quade(x.data(), rows(*r.blocks), cols(*r.blocks)), r.f, ulps(8)));
    }
}

TEST(Quade, DegenerateBlocks) {
    // All ties: every weighted score is 0, so F = 0/0.  One block: (n - 1) = 0
    // times B over A - B = 0.
    const std::vector<double> flat(12, 7.0);
    EXPECT_BITS(Quade(flat.data(), 4, 3), kNaN);
    const std::vector<double> one = {3, 1, 2};
    EXPECT_BITS(Quade(one.data(), 1, 3), kNaN);
}

TEST(Page, LargestOrderingWhateverTheTreatmentOrder) {
    // Blocks (1, 2, 3), (1, 3, 2): sorted sums {2, 5, 5}, L = 2 + 10 + 15 = 27,
    // mean 24, variance 2*24*24/144/2 = 4.
    const std::vector<double> a = {1, 1, 2, 3, 3, 2};
    double L = -1;
    EXPECT_BITS(Page(a.data(), 2, 3, &L), 1.5);
    EXPECT_BITS(L, 27.0);
    const std::vector<double> reversed = {3, 2, 2, 3, 1, 1};
    L = -1;
    EXPECT_BITS(Page(reversed.data(), 2, 3, &L), 1.5);
    EXPECT_BITS(L, 27.0);
}

TEST(Page, AgreesWithR) {
    // R: page <- function(m){ r <- t(apply(m,1,rank)); R <- sort(colSums(r));
    //   n<-nrow(m); k<-ncol(m); L<-sum(seq_len(k)*R);
    //   c(L,(L-n*k*(k+1)^2/4)/sqrt(n*(k^3-k)^2/144/(k-1))) }; page(m), digits = 17.
    struct Row {
        const std::vector<std::vector<double>>* blocks;
        double L, z;
    };
    const Row cases[] = {
        {&kDesign, 80.5, 2.4537386440559095},
        {&kTies, 61.0, 0.31622776601683794},
        {&kFour, 146.0, 3.2533060108142302},
    };
    for (const Row& r : cases) {
        const std::vector<double> x = table(*r.blocks);
        double L = -1;
        EXPECT_TRUE(within(Page(x.data(), rows(*r.blocks), cols(*r.blocks), &L), r.z, ulps(4)));
        EXPECT_BITS(L, r.L);
    }
}

TEST(Page, DegenerateBlocks) {
    // All ties: each sum is 2n, L = 12n is the mean, z = 0.
    const std::vector<double> flat(12, 7.0);
    double L = -1;
    EXPECT_BITS(Page(flat.data(), 4, 3, &L), 0.0);
    EXPECT_BITS(L, 48.0);
    // One block: L = 1 + 4 + 9 = 14, mean 12, variance 24*24/144/2 = 2.
    const std::vector<double> one = {3, 1, 2};
    EXPECT_BITS(Page(one.data(), 1, 3, &L), 2.0 / std::sqrt(2.0));
    EXPECT_BITS(L, 14.0);
}

TEST(CochraneQ, Values) {
    // Treatment columns {1, 1, 0}, {1, 0, 0}, {0, 0, 0}: C = R = {2, 1, 0},
    // Q = 2*(15 - 9)/(9 - 5) = 3.
    const std::vector<double> a = {1, 1, 0, 1, 0, 0, 0, 0, 0};
    EXPECT_BITS(CochraneQ(a.data(), 3, 3), 3.0);
    // R: x <- matrix(c(1,1,0,0, 1,0,0,1, 0,0,0,0, 1,1,1,0, 1,0,1,1, 0,1,0,0),
    //   ncol=4, byrow=TRUE); k<-ncol(x); C<-colSums(x); R<-rowSums(x); T<-sum(C);
    //   abs((k-1)*(k*sum(C^2)-T^2)/(k*T-sum(R^2)))   -> 1.9411764705882353 (= 33/17)
    const std::vector<double> b =
        table({{1, 1, 0, 0}, {1, 0, 0, 1}, {0, 0, 0, 0}, {1, 1, 1, 0}, {1, 0, 1, 1}, {0, 1, 0, 0}});
    EXPECT_BITS(CochraneQ(b.data(), 6, 4), 33.0 / 17.0);
    // Every value equal (all 0 or all 1): 0/0.
    const std::vector<double> ones(9, 1.0), zeros(9, 0.0);
    EXPECT_BITS(CochraneQ(ones.data(), 3, 3), kNaN);
    EXPECT_BITS(CochraneQ(zeros.data(), 3, 3), kNaN);
    std::vector<double> c = a;
    c[4] = kNaN;
    EXPECT_BITS(CochraneQ(c.data(), 3, 3), kNaN);
}

TEST(BlockDesign, BadSizesReadNothing) {
    // n <= 0, k <= 0 and an n*k beyond a 32-bit count give NaN without reading
    // x (the guarded array is far smaller than the claimed table) and leave L.
    const tv_long sizes[][2] = {{0, 3}, {-1, 3}, {3, 0}, {3, -2}, {70000, 70000}, {2, 0x7fffffff}};
    for (const auto& s : sizes) {
        tvtest::Guarded<double> x(6, 1.0, -9.0);
        double L = -1;
        EXPECT_BITS(Friedman(x.data(), s[0], s[1], 1), kNaN);
        EXPECT_BITS(Quade(x.data(), s[0], s[1]), kNaN);
        EXPECT_BITS(Page(x.data(), s[0], s[1], &L), kNaN);
        EXPECT_BITS(CochraneQ(x.data(), s[0], s[1]), kNaN);
        EXPECT_BITS(L, -1.0);
        EXPECT_TRUE(x.intact());
    }
}

TEST(BlockDesign, InputOnlyRead) {
    const std::vector<double> x0 = table(kTies);
    tvtest::Guarded<double> x(x0, -9.0);
    double L = 0;
    Friedman(x.data(), 5, 3, 1);
    Quade(x.data(), 5, 3);
    Page(x.data(), 5, 3, &L);
    CochraneQ(x.data(), 5, 3);
    EXPECT_TRUE(x.intact());
    for (std::size_t i = 0; i < x0.size(); ++i) EXPECT_BITS(x[i], x0[i]);
}

}  // namespace
