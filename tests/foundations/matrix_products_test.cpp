// Matrix products, shape routines, element-wise helpers, norms and distances.
//
// The exported products are checked against the literal triple loops of
// matrix_reference.hpp: each element set to 0.0 in the output, then A*B terms
// added in increasing order of the summed index.  Agreement is bit for bit
// (any NaN equals any NaN).
#include "foundations/matrix_reference.hpp"
#include "support/check.hpp"
#include "tavrel.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

using tvtest::Guarded;
using tvtest::kInf;
using tvtest::kNaN;
using tvtest::matrix::naive_ab;
using tvtest::matrix::naive_abt;
using tvtest::matrix::naive_atb;
using tvtest::matrix::random_data;
using tvtest::matrix::same_bits;

using Product = void(TV_STD*)(const double*, const double*, double*, tv_long, tv_long, tv_long);
using Reference = void (*)(const double*, const double*, double*, int, int, int);

// Ties a product routine to the loop that defines its result. Both take (a, b, out, m, n, p) in
// the same order, so one test body can drive either; the name is there for failure traces.
struct ProductKind {
    const char* name;
    Product fast;
    Reference naive;
};

// The order matters: SmallCasesAndSignedZeros indexes this table with k = 0..2 next to a list of
// expected results ordered ab, atb, abt. A reordered or inserted entry has to be matched there.
const ProductKind kProducts[] = {
    {"MatrixMultiplyMatrix", MatrixMultiplyMatrix, naive_ab},
    {"MatrixTMultiplyMatrix", MatrixTMultiplyMatrix, naive_atb},
    {"MatrixMultiplyMatrixT", MatrixMultiplyMatrixT, naive_abt},
};

// The result is m x p and n is the length of the summed index. Storage is by columns, so element
// (i, j) of the result sits at i + j*m. For the transposed products, A is stored n x m or B is
// stored p x n.
struct Shape {
    int m, n, p;
};

// ---- products: fast kernels against the literal loops ----

TEST(MatrixProducts, BitIdenticalToLiteralLoopOnRandomShapes) {
    // Besides ordinary sizes the list holds long thin shapes in each direction and two with n = 0,
    // where every element is the empty sum 0.0.
    std::vector<Shape> shapes = {
        {1, 1, 1},     {1, 0, 1},     {3, 0, 5},    {2, 3, 4},     {5, 7, 3},      {4, 4, 4},
        {8, 8, 8},     {9, 17, 13},   {1, 513, 1},  {1, 300, 257}, {257, 300, 1},  {1000, 1, 300},
        {300, 2, 1000}, {17, 1031, 9}, {67, 600, 45}, {129, 257, 65}, {600, 3, 500}, {2, 2000, 3},
        {131, 67, 259}, {31, 33, 35},  {260, 520, 7}, {7, 520, 260}, {520, 7, 519},
        {3, 5, 1100},   {9, 300, 1030}, {1, 9, 2100}, {2100, 9, 1},
    };
    // The fixed seed makes a failure repeatable. Shapes, the special rate and the matrix data all
    // draw from this one generator, so adding a shape or a draw changes the data of everything
    // after it.
    std::mt19937_64 rng(20270101);
    std::uniform_int_distribution<int> small(0, 40), mid(1, 180);
    // Zero is in this range, so a random shape may have an empty result or an empty sum. Braced
    // initialisation evaluates left to right, which fixes which draw becomes m, n and p.
    for (int r = 0; r < 40; ++r) shapes.push_back({small(rng), small(rng), small(rng)});
    for (int r = 0; r < 12; ++r) shapes.push_back({mid(rng), mid(rng), mid(rng)});

    std::uniform_real_distribution<double> pick(0.0, 1.0);
    for (const Shape& sh : shapes) {
        // Most shapes carry a few NaN and infinities; some carry none, so that
        // finite rounding is compared over whole matrices too.
        const double special = pick(rng) < 0.3 ? 0.0 : 0.002;
        for (const ProductKind& kind : kProducts) {
            SCOPED_TRACE(::testing::Message() << kind.name << " m=" << sh.m << " n=" << sh.n << " p=" << sh.p);
            // The cast widens before multiplying. The counts m*n and n*p hold for all three
            // products, since transposing changes how a matrix is indexed but not how many
            // elements it has.
            const std::size_t an = static_cast<std::size_t>(sh.m) * sh.n;
            const std::size_t bn = static_cast<std::size_t>(sh.n) * sh.p;
            const std::size_t cn = static_cast<std::size_t>(sh.m) * sh.p;
            const std::vector<double> a = random_data(rng, an, special);
            const std::vector<double> b = random_data(rng, bn, special);
            std::vector<double> want(cn, 0.0);
            kind.naive(a.data(), b.data(), want.data(), sh.m, sh.n, sh.p);
            // The 12345.0 fill makes an element the kernel forgot to write show up as a mismatch,
            // including where the right answer is 0.0.
            Guarded<double> got(cn, 12345.0, -777.0);
            kind.fast(a.data(), b.data(), got.data(), sh.m, sh.n, sh.p);
            ASSERT_TRUE(got.intact());
            // Mismatches are counted and reported once per matrix, as a result here can hold
            // 300000 elements. bad++ runs just for a differing element, so first is set at the
            // first one and then kept.
            std::size_t bad = 0, first = 0;
            for (std::size_t q = 0; q < cn; ++q)
                if (!same_bits(got[q], want[q]) && bad++ == 0) first = q;
            // The streamed text is evaluated when the assertion fails and not otherwise, so got[0]
            // is not touched for an empty result, where bad stays 0.
            ASSERT_EQ(bad, 0u) << "first differing element " << first << ": " << tvtest::show(got[first])
                               << " != " << tvtest::show(want[first]);
        }
    }
}

// One pair of arrays serves all three products: a holds m*n values and b holds n*p, and each
// product reads them in its own layout. The three expected vectors are therefore different answers
// from the same data.
struct ProductCase {
    const char* what;
    int m, n, p;
    std::vector<double> a, b;
    std::vector<double> ab, atb, abt;  // expected out for each product
};

TEST(MatrixProducts, SmallCasesAndSignedZeros) {
    // With m = p = 1 the three layouts coincide, so those rows have equal answers and the 2x2 row
    // is the one that tells the products apart. In the last row, 1 + 1e-16 rounds back to 1 twice;
    // adding the tiny terms together first would give 2e-16, enough to move the sum to the next
    // double above 1.
    const std::vector<ProductCase> cases = {
        // 0.0 + (-0.0) is +0.0: the sum starts at 0.0, not at the first term.
        {"negative zero term", 1, 1, 1, {-0.0}, {1.0}, {0.0}, {0.0}, {0.0}},
        {"two negative zero terms", 1, 2, 1, {-0.0, 0.0}, {1.0, -1.0}, {0.0}, {0.0}, {0.0}},
        {"NaN times zero", 1, 2, 1, {kNaN, 1.0}, {0.0, 2.0}, {kNaN}, {kNaN}, {kNaN}},
        {"Inf minus Inf", 1, 2, 1, {kInf, kInf}, {1.0, -1.0}, {kNaN}, {kNaN}, {kNaN}},
        // A = [1 3; 2 4] (stored 1 2 3 4), B = [5 7; 6 8] (stored 5 6 7 8).
        {"2x2", 2, 2, 2, {1, 2, 3, 4}, {5, 6, 7, 8}, {23, 34, 31, 46}, {17, 39, 23, 53}, {26, 38, 30, 44}},
        // Order of addition shows: (0 + 1e16 + 1) - 1e16 = 0 left to right.
        {"order of terms", 1, 3, 1, {1e16, 1.0, -1e16}, {1, 1, 1}, {0.0}, {0.0}, {0.0}},
        {"order of terms reversed", 1, 3, 1, {1.0, 1e16, -1e16}, {1, 1, 1}, {0.0}, {0.0}, {0.0}},
        {"1 + tiny terms", 1, 3, 1, {1.0, 1e-16, 1e-16}, {1, 1, 1}, {1.0}, {1.0}, {1.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Listed in the order of kProducts, so the same k selects a routine and its expected
        // result.
        const std::vector<double>* expected[] = {&c.ab, &c.atb, &c.abt};
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(kProducts[k].name);
            std::vector<double> out(c.m * c.p, 99.0);
            kProducts[k].fast(c.a.data(), c.b.data(), out.data(), c.m, c.n, c.p);
            for (int q = 0; q < c.m * c.p; ++q) EXPECT_BITS(out[q], (*expected[k])[q]);
        }
    }
}

TEST(MatrixProducts, ZeroTermsSumToPositiveZeroAtEverySize) {
    // Every term is -0.0, so every element is 0.0 + (-0) + ... = +0.0; a
    // kernel that started its sums at the first term would leave -0.0.
    for (int n : {3, 40, 300}) {
        SCOPED_TRACE(n);
        const std::size_t count = static_cast<std::size_t>(n) * n;
        // Each term is -0.0 * 1.0 = -0.0. The NaN fill of the output below makes an unwritten
        // element count as bad too.
        std::vector<double> a(count, -0.0), b(count, 1.0);
        for (const ProductKind& kind : kProducts) {
            SCOPED_TRACE(kind.name);
            std::vector<double> out(count, kNaN);
            kind.fast(a.data(), b.data(), out.data(), n, n, n);
            std::size_t bad = 0;
            // same_bits compares the bytes, so it separates -0.0 from 0.0; a plain == would treat
            // them as equal and the test could not fail on the sign.
            for (double v : out) bad += !same_bits(v, 0.0);
            EXPECT_EQ(bad, 0u);
        }
    }
}

TEST(MatrixProducts, RowVectorTimesItselfIsSumOfSquares) {
    std::mt19937_64 rng(7);
    const std::vector<double> x = random_data(rng, 1001, 0.0);
    double c = -1.0;
    // With m = p = 1 the product collapses to one dot product of x with itself, passed as both
    // operands. It has to equal VectorSumSQ to the bit, which ties the two routines to the same
    // start value and order of addition.
    MatrixTMultiplyMatrix(x.data(), x.data(), &c, 1, 1001, 1);
    EXPECT_BITS(c, VectorSumSQ(x.data(), 1001));
}

TEST(MatrixProducts, EmptyAndOutOfRangeSizesWriteNothing) {
    // Products whose element counts leave the 32-bit range are outside the
    // domain: they write nothing (the arrays here are far too small to be read).
    const Shape cases[] = {
        {0, 3, 3}, {3, 3, 0}, {-1, 3, 3}, {3, 3, -5}, {0, 0, 0},
        {65536, 1, 65536},       // m*p = 2^32
        {1, 70000, 70000},       // n*p beyond 2^31
        {70000, 70000, 1},       // m*n beyond 2^31
        {46341, 0, 46341},       // m*p just beyond 2^31 - 1 with nothing summed
    };
    // In 32 bits 65536 * 65536 wraps to 0, but 70000 * 70000 wraps to 605032704, a plausible
    // positive count, so the sign of a wrapped product would not reveal the overflow. For the last
    // shape, 46341 squared is 2147488281, against a limit of 2147483647.
    for (const Shape& sh : cases) {
        for (const ProductKind& kind : kProducts) {
            SCOPED_TRACE(::testing::Message() << kind.name << " m=" << sh.m << " n=" << sh.n << " p=" << sh.p);
            Guarded<double> a(4, 1.0, -1.0), b(4, 1.0, -1.0), out(4, 5.0, -9.0);
            kind.fast(a.data(), b.data(), out.data(), sh.m, sh.n, sh.p);
            EXPECT_TRUE(out.intact());
            // The output must keep its 5.0 fill: a refused call does not clear the result either.
            // That differs from n <= 0 with valid m and p, where zeros are written.
            for (int q = 0; q < 4; ++q) EXPECT_BITS(out[q], 5.0);
        }
    }
}

TEST(MatrixProducts, NothingSummedGivesZeros) {
    for (const ProductKind& kind : kProducts) {
        // A negative n counts as an empty sum, just like 0: the 2 x 3 result still exists and has
        // to be filled with +0.0 over the NaN start values.
        for (int n : {0, -3}) {
            SCOPED_TRACE(::testing::Message() << kind.name << " n=" << n);
            Guarded<double> out(6, kNaN, -9.0);
            // With n <= 0 the operands have no elements, so one double is enough to give the call
            // valid pointers.
            double dummy = 1.0;
            kind.fast(&dummy, &dummy, out.data(), 2, n, 3);
            EXPECT_TRUE(out.intact());
            for (int q = 0; q < 6; ++q) EXPECT_BITS(out[q], 0.0);
        }
    }
}

// ---- shape routines ----

TEST(MatrixShapes, TransposeIdentityAndColumnExchange) {
    // The 2 x 3 matrix stored (1..6) transposes to the 3 x 2 stored (1 3 5 2 4 6).
    Guarded<double> at(6, 0.0, -9.0);
    const double a[] = {1, 2, 3, 4, 5, 6};
    MatrixT(a, at.data(), 2, 3);
    const double want_t[] = {1, 3, 5, 2, 4, 6};
    for (int q = 0; q < 6; ++q) EXPECT_BITS(at[q], want_t[q]);
    EXPECT_TRUE(at.intact());

    Guarded<double> u(9, kNaN, -9.0);
    MatrixUnit(u.data(), 3);
    // Diagonal element i of a 3 x 3 matrix is stored at i + 3*i = 4*i, that is at 0, 4 and 8.
    for (int q = 0; q < 9; ++q) EXPECT_BITS(u[q], q % 4 == 0 ? 1.0 : 0.0);
    EXPECT_TRUE(u.intact());

    Guarded<double> c(std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9}, -9.0);
    // Column indices count from 0: columns 0 and 2 are elements 0..2 and 6..8, which trade places
    // while 4 5 6 stays.
    ColInterchange(c.data(), 3, 0, 2);
    const double want_c[] = {7, 8, 9, 4, 5, 6, 1, 2, 3};
    for (int q = 0; q < 9; ++q) EXPECT_BITS(c[q], want_c[q]);
    // Exchanging a column with itself must leave the data as it was.
    ColInterchange(c.data(), 3, 1, 1);
    for (int q = 0; q < 9; ++q) EXPECT_BITS(c[q], want_c[q]);
    ColInterchange(c.data(), 1, 3, 5);  // rows = 1: single elements 3 and 5
    const double want_r[] = {7, 8, 9, 6, 5, 4, 1, 2, 3};
    for (int q = 0; q < 9; ++q) EXPECT_BITS(c[q], want_r[q]);
    EXPECT_TRUE(c.intact());

    // A tall odd-sized transpose reads and writes every element once.
    const int m = 37, n = 11;
    std::vector<double> big(m * n);
    // Each element holds its own storage index, so a misplaced value differs from the expected one
    // and tells where it was read from.
    for (int q = 0; q < m * n; ++q) big[q] = q;
    Guarded<double> bt(m * n, kNaN, -9.0);
    MatrixT(big.data(), bt.data(), m, n);
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j) EXPECT_BITS(bt[j + i * n], big[i + j * m]);
    EXPECT_TRUE(bt.intact());
}

TEST(MatrixShapes, BadSizesWriteNothing) {
    // The lambdas capture nothing, which is what lets them convert to a plain function pointer;
    // every input therefore has to come through x.
    struct Call {
        const char* what;
        void (*run)(double*);
    };
    // Calls with a separate result use x + 4, so a stray write lands inside the eight checked
    // values. The two oversized DifferenceMatrix calls each break one limit: 46341 vectors of
    // length 1 overflow k*k but not k*len, while 32768 vectors of length 65536 give k*len = 2^31
    // with k*k = 2^30 still in range.
    const Call calls[] = {
        {"MatrixT m=0", [](double* x) { MatrixT(x, x + 4, 0, 2); }},
        {"MatrixT n=-1", [](double* x) { MatrixT(x, x + 4, 2, -1); }},
        {"MatrixT m*n beyond 32 bits", [](double* x) { MatrixT(x, x + 4, 65536, 65536); }},
        {"MatrixUnit n=0", [](double* x) { MatrixUnit(x, 0); }},
        {"MatrixUnit n=-2", [](double* x) { MatrixUnit(x, -2); }},
        {"MatrixUnit n*n beyond 32 bits", [](double* x) { MatrixUnit(x, 46341); }},
        {"ColInterchange rows=0", [](double* x) { ColInterchange(x, 0, 0, 1); }},
        {"ColInterchange negative index", [](double* x) { ColInterchange(x, 2, -1, 1); }},
        {"ColInterchange index beyond 32 bits", [](double* x) { ColInterchange(x, 1 << 30, 0, 2); }},
        {"MatrixMultiplyNumber cnt=0", [](double* x) { MatrixMultiplyNumber(x, 0, 2.0); }},
        {"MatrixPlusMatrix cnt=-1", [](double* x) { MatrixPlusMatrix(x, x, -1); }},
        {"MatrixMinusMatrix cnt=0", [](double* x) { MatrixMinusMatrix(x, x, 0); }},
        {"MatrixMinusMatrix2 cnt=-4", [](double* x) { MatrixMinusMatrix2(x, x, x + 4, -4); }},
        {"DifferenceMatrix k=0", [](double* x) { DifferenceMatrix(x, x + 4, 2, 0, 1); }},
        {"DifferenceMatrix k*k beyond 32 bits", [](double* x) { DifferenceMatrix(x, x + 4, 1, 46341, 1); }},
        {"DifferenceMatrix k*len beyond 32 bits", [](double* x) { DifferenceMatrix(x, x + 4, 65536, 32768, 2); }},
    };
    for (const Call& c : calls) {
        SCOPED_TRACE(c.what);
        Guarded<double> x(std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8}, -9.0);
        c.run(x.data());
        EXPECT_TRUE(x.intact());
        for (int q = 0; q < 8; ++q) EXPECT_BITS(x[q], q + 1.0);
    }
}

// ---- element-wise routines ----

TEST(MatrixElementwise, FlatArithmeticAndSharedArrays) {
    // The last two entries probe exact cancellation and signed zeros, and the infinity meets an
    // equal infinity in b. The in-place routines work on the copy x, so a stays available as input
    // for each step.
    std::vector<double> a = {1, -2, kInf, 0.5, -0.0};
    const std::vector<double> b = {3, 4, kInf, -0.5, 0.0};
    std::vector<double> x = a;
    MatrixMultiplyNumber(x.data(), 5, -2.0);
    const double scaled[] = {-2, 4, -kInf, -1, 0.0};
    for (int q = 0; q < 5; ++q) EXPECT_BITS(x[q], scaled[q]);

    x = a;
    MatrixPlusMatrix(x.data(), b.data(), 5);
    // 0.5 + (-0.5) and -0.0 + 0.0 both give +0.0.
    const double sum[] = {4, 2, kInf, 0.0, 0.0};
    for (int q = 0; q < 5; ++q) EXPECT_BITS(x[q], sum[q]);

    x = a;
    MatrixMinusMatrix(x.data(), b.data(), 5);
    // Inf - Inf is NaN, and -0.0 - 0.0 keeps the minus sign, unlike the sum above.
    const double diff[] = {-2, -6, kNaN, 1, -0.0};
    for (int q = 0; q < 5; ++q) EXPECT_BITS(x[q], diff[q]);

    Guarded<double> out(5, 0.0, -9.0);
    // The three-array form must give the same bits as the in-place one, so both are held to diff.
    MatrixMinusMatrix2(a.data(), b.data(), out.data(), 5);
    for (int q = 0; q < 5; ++q) EXPECT_BITS(out[q], diff[q]);
    EXPECT_TRUE(out.intact());

    // The same array as both operands, and as operand and result.
    x = {1, 2, 3};
    MatrixPlusMatrix(x.data(), x.data(), 3);
    EXPECT_BITS(x[2], 6.0);
    MatrixMinusMatrix2(x.data(), x.data(), x.data(), 3);
    EXPECT_BITS(x[0], 0.0);
}

TEST(MatrixElementwise, OverlappingArraysSeeEarlierWrites) {
    // Element q is finished before q+1 is read, so with B one element behind A
    // the additions run as a prefix sum, and the subtraction as its inverse.
    const int n = 41;
    // One element more than n, because the operand that starts at x[1] ends at x[n].
    std::vector<double> x(n + 1, 1.0);
    // x[1] = 1 + 1 = 2, then x[2] = 1 + 2 = 3, up to x[41] = 42. A loop that loaded several
    // elements before storing would read old ones and leave 2 throughout.
    MatrixPlusMatrix(x.data() + 1, x.data(), n);
    for (int q = 0; q <= n; ++q) EXPECT_BITS(x[q], q + 1.0);
    MatrixMinusMatrix(x.data() + 1, x.data(), n);
    EXPECT_BITS(x[1], 1.0);
    EXPECT_BITS(x[2], 2.0);  // 3 - 1 with x[1] already rewritten
    std::vector<double> y(n + 1, 2.0);
    // Here the result lies one element ahead of the first operand, so each difference becomes the
    // left-hand side of the next one.
    MatrixMinusMatrix2(y.data(), y.data() + 1, y.data() + 1, n);
    EXPECT_BITS(y[1], 0.0);   // 2 - 2
    EXPECT_BITS(y[2], -2.0);  // 0 - 2, the 0 just written
    EXPECT_BITS(y[3], -4.0);
}

// ---- sums of squares, norms, distances ----

double literal_matrix_sum(const double* a, int n, bool skip_diag) {
    // Columns outside and rows inside visit the matrix in storage order; swapping the loops would
    // change the rounding. A skipped diagonal element adds no term at all, so its value cannot
    // affect the sum.
    double s = 0.0;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            if (!(skip_diag && i == j)) s = s + a[i + j * n] * a[i + j * n];
    return s;
}

TEST(MatrixNorms, KnownValues) {
    const double v[] = {3, 4};
    const double zero[] = {0, 0};
    EXPECT_BITS(VectorSumSQ(v, 2), 25.0);
    // VectorNorma returns the sum of squares without a root, the same value as VectorSumSQ;
    // EuclidNormaVector is the one that takes the root.
    EXPECT_BITS(VectorNorma(v, 2), 25.0);
    EXPECT_BITS(EuclidNormaVector(v, 2), 5.0);
    EXPECT_BITS(Euclid(zero, v, 2), 5.0);
    EXPECT_BITS(CityBlock(zero, v, 2), 7.0);
    const double neg[] = {-1, 2};
    // |3 - (-1)| + |4 - 2| = 4 + 2 = 6.
    EXPECT_BITS(CityBlock(v, neg, 2), 6.0);

    double unit[9];
    MatrixUnit(unit, 3);
    EXPECT_BITS(EuclidNorma(unit, 3), std::sqrt(3.0));
    // EuklidNorma0 and EuclidNormaWithoutDiag both leave out the diagonal, so the identity matrix,
    // with nothing else in it, has norm 0.
    EXPECT_BITS(EuklidNorma0(unit, 3), 0.0);
    EXPECT_BITS(EuclidNormaWithoutDiag(unit, 3), 0.0);

    // Non-finite values go through the arithmetic.
    const double inf_nan[] = {kInf, 1, kNaN};
    // A count of 2 stops before the NaN: Inf + 1 is Inf. A count of 3 takes it in and the sum
    // turns NaN.
    EXPECT_BITS(VectorSumSQ(inf_nan, 2), kInf);
    EXPECT_BITS(VectorSumSQ(inf_nan, 3), kNaN);
    EXPECT_BITS(Euclid(inf_nan, inf_nan, 1), kNaN);  // Inf - Inf
    EXPECT_BITS(CityBlock(inf_nan + 1, inf_nan + 1, 1), 0.0);
}

TEST(MatrixNorms, EmptyAndOutOfRangeCounts) {
    const double x[] = {1, 2, 3, 4};
    // Counts of zero or less give the empty sum, 0.0. This is kept apart from a matrix that is too
    // large, for which the norms return NaN.
    for (tv_long n : {0, -1, -100}) {
        SCOPED_TRACE(n);
        EXPECT_BITS(VectorSumSQ(x, n), 0.0);
        EXPECT_BITS(VectorNorma(x, n), 0.0);
        EXPECT_BITS(EuclidNormaVector(x, n), 0.0);
        EXPECT_BITS(EuclidNorma(x, n), 0.0);
        EXPECT_BITS(EuklidNorma0(x, n), 0.0);
        EXPECT_BITS(EuclidNormaWithoutDiag(x, n), 0.0);
        EXPECT_BITS(Euclid(x, x + 1, n), 0.0);
        EXPECT_BITS(CityBlock(x, x + 1, n), 0.0);
    }
    // An n x n matrix with n*n beyond 32 bits is not read: NaN.
    EXPECT_BITS(EuclidNorma(x, 46341), kNaN);
    EXPECT_BITS(EuklidNorma0(x, 65536), kNaN);
    EXPECT_BITS(EuclidNormaWithoutDiag(x, 46341), kNaN);
    double one = 2.0;
    // The single element is the diagonal: the full norm is sqrt(2 * 2) = 2, and without the
    // diagonal no term is left.
    EXPECT_BITS(EuclidNorma(&one, 1), 2.0);
    EXPECT_BITS(EuklidNorma0(&one, 1), 0.0);
}

TEST(MatrixNorms, SumsRunInStorageOrder) {
    // Values over many binades: any other order of the terms rounds differently.
    std::mt19937_64 rng(99);
    for (int n : {1, 2, 3, 7, 16, 33}) {
        SCOPED_TRACE(n);
        // A special rate of 0.0 keeps NaN and infinities out; one of them would swamp the sum and
        // hide a difference in order.
        const std::vector<double> a = random_data(rng, static_cast<std::size_t>(n) * n, 0.0);
        const std::vector<double> b = random_data(rng, static_cast<std::size_t>(n) * n, 0.0);
        EXPECT_BITS(EuclidNorma(a.data(), n), std::sqrt(literal_matrix_sum(a.data(), n, false)));
        EXPECT_BITS(EuklidNorma0(a.data(), n), std::sqrt(literal_matrix_sum(a.data(), n, true)));
        EXPECT_BITS(EuclidNormaWithoutDiag(a.data(), n), std::sqrt(literal_matrix_sum(a.data(), n, true)));
        // The same data is then read as a flat vector of n*n values, so the vector routines are
        // checked on it as well.
        const int len = n * n;
        double ss = 0.0, e = 0.0, cb = 0.0;
        for (int q = 0; q < len; ++q) {
            ss = ss + a[q] * a[q];
            e = e + (a[q] - b[q]) * (a[q] - b[q]);
            cb = cb + std::fabs(a[q] - b[q]);
        }
        // The bare sum is compared as well as its root, because a square root can map neighbouring
        // sums to the same double and hide a last-bit difference.
        EXPECT_BITS(VectorSumSQ(a.data(), len), ss);
        EXPECT_BITS(VectorNorma(a.data(), len), ss);
        EXPECT_BITS(EuclidNormaVector(a.data(), len), std::sqrt(ss));
        EXPECT_BITS(Euclid(a.data(), b.data(), len), std::sqrt(e));
        EXPECT_BITS(CityBlock(a.data(), b.data(), len), cb);
    }
}

// ---- distance matrix ----

TEST(MatrixDistances, DifferenceMatrixAgainstR) {
    // Four vectors of three values, one after another.
    const double x[] = {1.5, -2, 0.25, 3, 1, -1, 0, 0, 0, -4.5, 2, 7};
    // Rscript -e 'x <- matrix(c(1.5,-2,0.25, 3,1,-1, 0,0,0, -4.5,2,7), 4, byrow=TRUE);
    //   print(as.matrix(dist(x)), digits=17); print(as.matrix(dist(x, "manhattan")), digits=17)'
    const double euclid_r[16] = {
        0, 3.5794552658190883, 2.5124689052802225, 9.8773731325692058,
        3.5794552658190883, 0, 3.3166247903553998, 11.0113577727726195,
        2.5124689052802225, 3.3166247903553998, 0, 8.5586213843118450,
        9.8773731325692058, 11.0113577727726195, 8.5586213843118450, 0};
    // Entry (0, 1) by hand: |1.5 - 3| + |-2 - 1| + |0.25 - (-1)| = 1.5 + 3 + 1.25 = 5.75.
    const double manhattan_r[16] = {0, 5.75, 3.75, 16.75, 5.75, 0, 5, 16.5, 3.75, 5, 0, 13.5, 16.75, 16.5, 13.5, 0};
    // Metric 1 selects the Euclidean distance; the other values here, zero and negative included,
    // are expected to give the city-block distance.
    for (tv_long metric : {1, 2, 0, -1}) {
        SCOPED_TRACE(metric);
        Guarded<double> d(16, kNaN, -9.0);
        DifferenceMatrix(x, d.data(), 3, 4, metric);
        EXPECT_TRUE(d.intact());
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                const double want = metric == 1 ? euclid_r[i * 4 + j] : manhattan_r[i * 4 + j];
                // The comparison with R allows one ulp, while the one with Euclid or CityBlock
                // below is exact: the matrix must agree with the single-pair routines to the bit.
                EXPECT_TRUE(tvtest::within(d[i * 4 + j], want, tvtest::ulps(1))) << i << "," << j;
                // Each entry is the routine's own distance of the pair.
                const double own = metric == 1 ? Euclid(x + 3 * i, x + 3 * j, 3) : CityBlock(x + 3 * i, x + 3 * j, 3);
                EXPECT_BITS(d[i * 4 + j], own);
            }
    }
}

TEST(MatrixDistances, DifferenceMatrixDegenerateVectors) {
    // len = 0: every distance is the empty sum; an infinite value gives a NaN
    // diagonal (Inf - Inf) rather than 0.
    Guarded<double> d(4, kNaN, -9.0);
    const double x[] = {kInf, 1.0};
    // With len = 0 the vectors have no values, so the infinity in x plays no part and the four
    // entries are 0.0.
    DifferenceMatrix(x, d.data(), 0, 2, 1);
    for (int q = 0; q < 4; ++q) EXPECT_BITS(d[q], 0.0);
    // Now each vector is one value: |Inf - Inf| is NaN at (0, 0), |Inf - 1| is Inf off the
    // diagonal, and |1 - 1| is 0 at (1, 1). The diagonal therefore has to be computed like the
    // rest and not preset to 0.
    DifferenceMatrix(x, d.data(), 1, 2, 3);
    EXPECT_BITS(d[0], kNaN);
    EXPECT_BITS(d[1], kInf);
    EXPECT_BITS(d[2], kInf);
    EXPECT_BITS(d[3], 0.0);
    EXPECT_TRUE(d.intact());
}

}  // namespace
