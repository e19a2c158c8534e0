// Information measures: worked examples, reference values from R, and the
// degenerate inputs (no positive entry, a single category, equal samples).
#include "support/check.hpp"
#include "tavrel.h"

#include <cmath>
#include <cstdint>

namespace {

using tvtest::exact;
using tvtest::kInf;
using tvtest::kNaN;
using tvtest::ulps;
using tvtest::within;

const double kLn2 = 0.69314718055994531;
const double kLn10 = 2.302585092994046;

TEST(Information, WorkedExamples) {
    const double halves[] = {0.5, 0.5}, quarters[] = {0.25, 0.25, 0.25, 0.25, 0.0};
    const double certain[] = {1.0};
    struct Row {
        const char* what;
        double got, expected;
        tvtest::Tolerance tol;
    } rows[] = {
        {"Entropy halves, bits", Entropy(halves, 2, kLn2), 1.0, exact()},
        {"Entropy quarters and a zero, bits", Entropy(quarters, 5, kLn2), 2.0, exact()},
        {"MaxEntropy(4) bits", MaxEntropy(4, kLn2), 2.0, exact()},
        {"RelEntropy(2, 1)", RelEntropy(2, 1), 0.5, exact()},
        {"Surplus(2, 1)", Surplus(2, 1), 50.0, exact()},
        {"Organization(2, 1)", Organization(2, 1), 1.0, exact()},
        {"DispersionEntropy {1}, N = 7", DispersionEntropy(certain, 1, 7, kLn2), 0.0, exact()},
        {"DispersionEntropy {1}, N = 1000", DispersionEntropy(certain, 1, 1000, 1.0), 0.0, exact()},
    };
    for (const Row& r : rows) EXPECT_TRUE(within(r.got, r.expected, r.tol)) << r.what;
}

// Each row: R's value with the tolerance for the differences in summation
// order (R sums in long double) and, for the probability, for the library's
// own t distribution; and the exact bit pattern recorded from the native
// build.  The logarithms are the library's own, so all three builds must give
// that pattern: passing in tavrel64 and tavrel32 shows they agree.
TEST(Information, MatchesRWithTheSameBitsInEveryBuild) {
    // Rscript -e 'H <- function(p, b) { p <- p[p > 0]; -sum(p*log(p))/log(b) };
    //   D <- function(p, S, N, b) { q <- p[p > 0]; L <- log(q)/log(b); (S-1)/(2*N^2) + (sum(q*L^2) - sum(q*L)^2)/N };
    //   hut <- function(pa, Sa, Na, pb, Sb, Nb, b) { Ha <- H(pa, b); Hb <- H(pb, b); Da <- D(pa, Sa, Na, b);
    //     Db <- D(pb, Sb, Nb, b); df <- (Da+Db)^2/(Da^2/Na + Db^2/Nb); c(abs(Ha-Hb), pt(abs(Ha-Hb)/sqrt(Da+Db), df)) };
    //   p1 <- c(.1, .2, .3, .4); p2 <- c(.5, .25, .125, .125, 0);
    //   cat(sprintf("%.17g", c(H(p1, 2), H(p1, exp(1)), H(p1, 10), H(p2, 2), D(p1, 4, 50, 2), D(p2, 5, 80, exp(1)),
    //     hut(c(.5, .5), 2, 100, c(.9, .1), 2, 100, 2), hut(p1, 4, 50, p2, 5, 80, exp(1)), log10(7))))'
    const double p1[] = {0.1, 0.2, 0.3, 0.4}, p2[] = {0.5, 0.25, 0.125, 0.125, 0.0};
    const double even[] = {0.5, 0.5}, skewed[] = {0.9, 0.1};
    double diff_a, pval_a, diff_b, pval_b;
    Hutcheson(even, 2, 100, skewed, 2, 100, kLn2, &diff_a, &pval_a);
    Hutcheson(p1, 4, 50, p2, 5, 80, 1.0, &diff_b, &pval_b);
    struct Row {
        const char* what;
        double got, r_value;
        tvtest::Tolerance tol;
        std::uint64_t bits;
    } rows[] = {
        {"Entropy p1 bits", Entropy(p1, 4, kLn2), 1.8464393446710157, ulps(4), 0x3ffd8b03fb768e11ull},
        {"Entropy p1 nats", Entropy(p1, 4, 1.0), 1.2798542258336676, ulps(4), 0x3ff47a486cb9a5e4ull},
        {"Entropy p1 decimal", Entropy(p1, 4, kLn10), 0.55583362792012003, ulps(4), 0x3fe1c9639abde2e7ull},
        {"Entropy p2 bits", Entropy(p2, 5, kLn2), 1.75, exact(), 0x3ffc000000000000ull},
        {"DispersionEntropy p1 bits", DispersionEntropy(p1, 4, 50, kLn2), 0.0081312957318536265, ulps(16),
         0x3f80a72409f077a1ull},
        {"DispersionEntropy p2 nats", DispersionEntropy(p2, 5, 80, 1.0), 0.004441393088359542, ulps(16),
         0x3f7231236102cdeeull},
        {"Hutcheson diff, halves vs 0.9/0.1", diff_a, 0.53100440641071889, ulps(4), 0x3fe0fdfcf3f21c19ull},
        {"Hutcheson pval, halves vs 0.9/0.1", pval_a, 0.99999988629393599, tvtest::rel(1e-6),
         0x3fefffffc2f45b89ull},
        {"Hutcheson diff, p1 vs p2", diff_b, 0.066846659853763368, ulps(8), 0x3fb11cdcd9eb3330ull},
        {"Hutcheson pval, p1 vs p2", pval_b, 0.76305055603996963, tvtest::rel(1e-6), 0x3fe86ae8ffed11baull},
        {"MaxEntropy(7) decimal", MaxEntropy(7, kLn10), 0.84509804001425681, ulps(1), 0x3feb0b0b0b78cc3eull},
    };
    for (const Row& r : rows) {
        EXPECT_TRUE(within(r.got, r.r_value, r.tol)) << r.what;
        EXPECT_BITS(r.got, tvtest::from_bits(r.bits)) << r.what;
    }
    EXPECT_GT(pval_a, 0.999);
}

TEST(Information, DegenerateInputs) {
    const double none[] = {0.0, -0.25, kNaN}, certain[] = {1.0}, p[] = {0.2, 0.3, 0.5};
    double diff = -1, pval = -1;
    struct Row {
        const char* what;
        double got, expected;
    } rows[] = {
        // No positive entry (zero, negative and NaN entries are skipped): -0.0.
        {"Entropy, no positive entry", Entropy(none, 3, kLn2), -0.0},
        {"Entropy, n = 0", Entropy(nullptr, 0, 1.0), -0.0},
        {"Entropy, lnbase 0", Entropy(p, 3, 0.0), kInf},
        {"MaxEntropy(1)", MaxEntropy(1, kLn2), 0.0},
        {"MaxEntropy(0)", MaxEntropy(0, kLn2), -kInf},
        {"RelEntropy of Hmax 0", RelEntropy(0.0, 0.0), kNaN},
        {"DispersionEntropy, N = 0", DispersionEntropy(p, 3, 0, 1.0), kInf},
    };
    for (const Row& r : rows) EXPECT_BITS(r.got, r.expected) << r.what;

    // Two identical samples: t = 0 and the lower tail 0.5.
    Hutcheson(p, 3, 40, p, 3, 40, kLn2, &diff, &pval);
    EXPECT_BITS(diff, 0.0);
    EXPECT_BITS(pval, 0.5);
    // Two certain samples have no variance: t and df are 0/0.
    Hutcheson(certain, 1, 10, certain, 1, 10, kLn2, &diff, &pval);
    EXPECT_BITS(diff, 0.0);
    EXPECT_TRUE(std::isnan(pval) || (pval >= 0.0 && pval <= 1.0)) << pval;
}

}  // namespace
