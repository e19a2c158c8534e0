// Gauss, GaussL, InverseMatrix and Krauth: the written cases, bit identity
// with the textbook row-by-row elimination kept here, the extended-precision
// boundary (raw 80-bit slots, the tolerance passed by value, the x87 control
// word), size guards and the working-storage failure.
#include "foundations/linear_algebra_support.hpp"
#include "support/check.hpp"
#include "tavrel.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

using latest::by_rows;
using latest::same_bits;
using tvtest::Guarded;
using tvtest::kInf;
using tvtest::kNaN;

// The elimination exactly as written: pivot search, exchange, row-by-row
// elimination, final-pivot test, back substitution column by column.
template <class T>
tv_long gauss_literal(T* a, T* b, int n, int m, T tol) {
    auto A = [&](int i, int j) -> T& { return a[i + j * n]; };
    auto B = [&](int i, int j) -> T& { return b[i + j * n]; };
    for (int i = 0; i < n - 1; ++i) {
        int p = i;
        for (int j = i + 1; j < n; ++j)
            if (std::fabs(A(j, i)) > std::fabs(A(p, i))) p = j;
        if (p != i) {
            for (int k = i; k < n; ++k) std::swap(A(i, k), A(p, k));
            for (int k = 0; k < m; ++k) std::swap(B(i, k), B(p, k));
        }
        for (int j = i + 1; j < n; ++j) {
            const T f = A(j, i) / A(i, i);
            for (int k = i + 1; k < n; ++k) A(j, k) = A(j, k) - A(i, k) * f;
            for (int k = 0; k < m; ++k) B(j, k) = B(j, k) - B(i, k) * f;
        }
    }
    if (tol > std::fabs(A(n - 1, n - 1))) return StatusDegenerate;
    for (int c = 0; c < m; ++c) {
        B(n - 1, c) = B(n - 1, c) / A(n - 1, n - 1);
        for (int r = n - 2; r >= 0; --r) {
            for (int k = r + 1; k < n; ++k) B(r, c) = B(r, c) - B(k, c) * A(r, k);
            B(r, c) = B(r, c) / A(r, r);
        }
    }
    return StatusOk;
}

struct GaussCase {
    const char* what;
    int n, m;
    std::vector<double> a_rows, b_rows;  // written row by row
    double tol;
    tv_long status;
    std::vector<double> b_expected_rows, a_expected_rows;  // empty: not checked
};

TEST(Gauss, WrittenCases) {
    const double half_up = std::nextafter(0.5, 1.0);
    const std::vector<GaussCase> cases = {
        {"exchange: the permutation is its own inverse", 2, 2, {0, 1, 1, 0}, {1, 0, 0, 1}, 1e-6, StatusOk,
         {0, 1, 1, 0}, {}},
        // After elimination A(1, 1) = 1 - 1 * 0.5 = 0.5 exactly.
        {"final pivot equal to tol proceeds", 2, 1, {2, 1, 1, 1}, {3, 2}, 0.5, StatusOk, {1, 1}, {2, 1, 1, 0.5}},
        {"final pivot below tol: eliminated right-hand side", 2, 1, {2, 1, 1, 1}, {3, 2}, half_up,
         StatusDegenerate, {3, 0.5}, {2, 1, 1, 0.5}},
        // Rows 1 and 2 tie on |2| = |-2|; the first wins, so row 1 moves up.
        {"first of equal candidates is the pivot", 3, 1, {1, 1, 0, 2, 0, 1, -2, 1, 1}, {2, 3, 0}, 0.0, StatusOk, {},
         {2, 0, 1, 1, 1, -0.5, -2, 1, 2.5}},
        {"NaN final pivot fails the test and back-substitutes", 2, 1, {1, 0, 0, kNaN}, {1, 1}, 1e-6, StatusOk,
         {kNaN, kNaN}, {}},
        {"zero column: NaNs follow, not reported", 2, 1, {0, 1, 0, 1}, {1, 1}, 1e-6, StatusOk, {kNaN, kNaN}, {}},
        {"1 x 1", 1, 2, {4}, {2, -1}, 1e-6, StatusOk, {0.5, -0.25}, {4}},
        {"1 x 1 below tol leaves B", 1, 1, {1e-7}, {3}, 1e-6, StatusDegenerate, {3}, {1e-7}},
        {"no right-hand sides", 2, 0, {2, 1, 1, 1}, {}, 1e-6, StatusOk, {}, {2, 1, 1, 0.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Guarded<double> a(by_rows(c.n, c.n, c.a_rows), -77.0);
        Guarded<double> b(by_rows(c.n, c.m, c.b_rows), -77.0);
        EXPECT_EQ(Gauss(a.data(), b.data(), c.n, c.m, c.tol), c.status);
        EXPECT_TRUE(a.intact());
        EXPECT_TRUE(b.intact());
        if (!c.b_expected_rows.empty()) {
            const auto want = by_rows(c.n, c.m, c.b_expected_rows);
            for (std::size_t q = 0; q < want.size(); ++q) EXPECT_BITS(b[q], want[q]) << "B element " << q;
        }
        if (!c.a_expected_rows.empty()) {
            const auto want = by_rows(c.n, c.n, c.a_expected_rows);
            for (std::size_t q = 0; q < want.size(); ++q) EXPECT_BITS(a[q], want[q]) << "A element " << q;
        }
    }
}

TEST(Gauss, EmptySizesTouchNothing) {
    for (tv_long n : {0, -1, -2147483647 - 1}) {
        Guarded<double> a(0, 0.0, -77.0), b(0, 0.0, -77.0);
        EXPECT_EQ(Gauss(a.data(), b.data(), n, 3, 1e-6), StatusOk);
        EXPECT_TRUE(a.intact());
        EXPECT_TRUE(b.intact());
    }
    // A negative count of right-hand sides counts as none.
    Guarded<double> a(by_rows(2, 2, {2, 1, 1, 1}), -77.0), b(0, 0.0, -77.0);
    EXPECT_EQ(Gauss(a.data(), b.data(), 2, -5, 1e-6), StatusOk);
    EXPECT_BITS(a[3], 0.5);
    EXPECT_TRUE(b.intact());
}

// The column-oriented loops against the row-by-row text, on sizes that cross
// the row blocks and the column groups, with NaN, infinity, zero pivots and
// equal-magnitude candidates.
TEST(Gauss, BitIdenticalToTheRowByRowElimination) {
    std::mt19937_64 rng(11);
    std::uniform_int_distribution<int> small(-2, 2);
    struct Shape { int n, m; };
    const Shape shapes[] = {{1, 1}, {2, 3}, {3, 4}, {5, 5}, {7, 9}, {16, 1}, {64, 6}, {129, 4}, {200, 7}, {257, 3}};
    int trial = 0;
    for (const Shape& s : shapes) {
        for (int variant = 0; variant < 4; ++variant, ++trial) {
            SCOPED_TRACE(testing::Message() << "n=" << s.n << " m=" << s.m << " variant " << variant);
            std::vector<double> a = latest::random_matrix(s.n, s.n, rng);
            std::vector<double> b = latest::random_matrix(s.n, s.m, rng);
            if (variant == 1) {
                for (auto& x : a) x = small(rng);  // ties and zero pivots
            } else if (variant == 2) {
                a[rng() % a.size()] = kNaN;
                a[rng() % a.size()] = kInf;
            } else if (variant == 3 && s.n > 1) {
                for (int i = 0; i < s.n; ++i) a[i + s.n] = a[i];  // two equal columns
            }
            const double tol = (trial % 3 == 0) ? 0.0 : 1e-6;
            std::vector<double> a_ref = a, b_ref = b;
            const tv_long want = gauss_literal<double>(a_ref.data(), b_ref.data(), s.n, s.m, tol);
            EXPECT_EQ(Gauss(a.data(), b.data(), s.n, s.m, tol), want);
            EXPECT_TRUE(same_bits(a, a_ref));
            EXPECT_TRUE(same_bits(b, b_ref));
        }
    }
}

// ---- against R's solve() and det() ----
// Rscript -e 'M1 <- matrix(c(4,1,2, 1,5,3, 2,3,6), 3, byrow=TRUE); M2 <- matrix(c(1,2,3,4, 2,-1,0,1,
//   3,0,2,-2, 4,1,-2,3), 4, byrow=TRUE); M3 <- matrix(c(2,-1,0,3, 1,4,2,-1, 0,3,5,2, 4,1,-2,6), 4,
//   byrow=TRUE); H5 <- 1/(outer(1:5,1:5,"+")-1); f <- function(x) cat(sprintf("%.17g", x), "\n");
//   f(solve(M3, c(1,2,3,4))); f(solve(M3)); f(solve(H5)); f(c(det(M1), det(M2), det(M3), det(H5)))'
const std::vector<double> kM1 = by_rows(3, 3, {4, 1, 2, 1, 5, 3, 2, 3, 6});
const std::vector<double> kM2 = by_rows(4, 4, {1, 2, 3, 4, 2, -1, 0, 1, 3, 0, 2, -2, 4, 1, -2, 3});
const std::vector<double> kM3 = by_rows(4, 4, {2, -1, 0, 3, 1, 4, 2, -1, 0, 3, 5, 2, 4, 1, -2, 6});

std::vector<double> hilbert5() {
    std::vector<double> h(25);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) h[i + 5 * j] = 1.0 / (i + j + 1);
    return h;
}

TEST(Gauss, AgreesWithRSolve) {
    const double x[] = {-0.018181818181818327, 0.65454545454545454, -0.018181818181818226, 0.56363636363636371};
    std::vector<double> a = kM3, b = {1, 2, 3, 4};
    ASSERT_EQ(Gauss(a.data(), b.data(), 4, 1, 1e-12), StatusOk);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(tvtest::within(b[i], x[i], tvtest::abs_tol(1e-15))) << i;

    // In extended precision the solution rounds to the exact one,
    // (-1, 36, -1, 31) / 55, closer than R's double solve comes.
    const double exact[] = {-1.0 / 55, 36.0 / 55, -1.0 / 55, 31.0 / 55};
    std::vector<long double> al(16), bl = {1, 2, 3, 4};
    for (int q = 0; q < 16; ++q) al[q] = kM3[q];
    ASSERT_EQ(GaussL(al.data(), bl.data(), 4, 1, 1e-12L), StatusOk);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(tvtest::within(static_cast<double>(bl[i]), exact[i], tvtest::ulps(1))) << i;
}

TEST(InverseMatrix, AgreesWithRSolve) {
    const std::vector<double> m3_inverse = {
        0.69696969696969713, -0.42424242424242437, 0.3636363636363637, -0.27272727272727276, 0.40606060606060612,
        0.048484848484848443, 0.072727272727272751, -0.25454545454545457, -0.24242424242424243, 0.060606060606060629,
        0.090909090909090898, 0.18181818181818182, -0.19999999999999996, 0.19999999999999993, -0.19999999999999996,
        0.19999999999999998};
    // The inverse of the 5 x 5 Hilbert matrix is the integer matrix R rounds
    // near; its condition number (about 5e5) sets the agreement.
    const std::vector<double> h5_inverse = {
        24.999999999991928, -299.99999999987853, 1049.9999999995548, -1399.9999999994084, 629.9999999997392,
        -299.99999999988177, 4799.9999999984029, -18899.999999994736, 26879.999999993695, -12599.999999997495,
        1049.9999999995816, -18899.999999994987, 79379.999999985594, -117599.99999998559, 56699.999999995547,
        -1399.9999999994634, 26879.999999994343, -117599.99999998687, 179199.99999999156, -88199.999999999884,
        629.99999999977445, -12599.99999999793, 56699.99999999666, -88200.000000000626, 44100.000000002299};
    struct Row { const char* what; int n; std::vector<double> a, inverse; tvtest::Tolerance tol; };
    const Row rows[] = {{"M3", 4, kM3, m3_inverse, tvtest::abs_tol(2e-16)},
                        {"Hilbert 5", 5, hilbert5(), h5_inverse, tvtest::rel(1e-10)}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<double> inv(r.n * r.n);
        ASSERT_EQ(InverseMatrix(r.a.data(), inv.data(), r.n), StatusOk);
        for (int q = 0; q < r.n * r.n; ++q) EXPECT_TRUE(tvtest::within(inv[q], r.inverse[q], r.tol)) << q;
    }
}

TEST(Krauth, AgreesWithRDet) {
    struct Row { const char* what; int n; std::vector<double> a; double det; tvtest::Tolerance tol; };
    const Row rows[] = {{"M1", 3, kM1, 69.999999999999957, tvtest::rel(1e-14)},
                        {"M2", 4, kM2, 159.99999999999994, tvtest::rel(1e-14)},
                        {"M3", 4, kM3, 164.99999999999994, tvtest::rel(1e-14)},
                        {"Hilbert 5", 5, hilbert5(), 3.7492951325152269e-12, tvtest::rel(1e-10)}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<double> a = r.a;
        EXPECT_TRUE(tvtest::within(Krauth(a.data(), r.n, 1e-15), r.det, r.tol));
    }
}

// ---- GaussL ----

static_assert(sizeof(long double) == (sizeof(void*) == 8 ? 16 : 12), "x87 extended slot: 16 bytes in 64-bit, 12 in 32-bit");

std::vector<long double> extended_of(const std::vector<double>& x) {
    std::vector<long double> out(x.size());
    for (std::size_t q = 0; q < x.size(); ++q) {
        latest::store_extended(reinterpret_cast<unsigned char*>(&out[q]), latest::extended_from_double(x[q]));
    }
    return out;
}

bool same_extended(const long double& x, const long double& y) {
    return std::memcmp(&x, &y, 10) == 0;
}

// 1 + 2^-60: a value of 64 significand bits that no double holds.
latest::extended_bytes one_plus_2_to_minus_60() { return {(std::uint64_t{1} << 63) | 8u, 0x3fff}; }

TEST(GaussL, OneThirdKeepsAllSixtyFourBits) {
    long double a = 3.0L, b = 1.0L;
    ASSERT_EQ(GaussL(&a, &b, 1, 1, 0.0L), StatusOk);
    const auto e = latest::load_extended(reinterpret_cast<const unsigned char*>(&b));
    EXPECT_EQ(e.significand, 0xaaaaaaaaaaaaaaabull);  // 1/3 rounded to 64 bits
    EXPECT_EQ(e.sign_exponent, 0x3ffd);
}

#if defined(__i386__) || defined(__x86_64__)
// A caller whose thread rounds x87 arithmetic to 53 bits (a common Windows
// default) still gets extended results, and keeps its control word.
TEST(GaussL, FullPrecisionWhateverTheCallersControlWord) {
    const latest::x87_precision_scope double_rounding(0x0200);
    const std::uint16_t before = latest::x87_control_word();
    long double a = 3.0L, b = 1.0L;
    ASSERT_EQ(GaussL(&a, &b, 1, 1, 0.0L), StatusOk);
    EXPECT_EQ(latest::x87_control_word(), before);
    const auto e = latest::load_extended(reinterpret_cast<const unsigned char*>(&b));
    EXPECT_EQ(e.significand, 0xaaaaaaaaaaaaaaabull);
}
#endif

TEST(GaussL, BitIdenticalToTheRowByRowElimination) {
#if defined(__i386__) || defined(__x86_64__)
    const latest::x87_precision_scope extended(0x0300);  // for the reference loops
#endif
    std::mt19937_64 rng(5);
    for (int n : {1, 2, 3, 6, 33, 130}) {
        for (int m : {0, 1, 5}) {
            SCOPED_TRACE(testing::Message() << "n=" << n << " m=" << m);
            std::vector<long double> a = extended_of(latest::random_matrix(n, n, rng));
            std::vector<long double> b = extended_of(latest::random_matrix(n, m, rng));
            // Perturb below double precision so the extended bits matter.
            for (auto& x : a) x = x * (1.0L + 0x1p-60L);
            std::vector<long double> a_ref = a, b_ref = b;
            const tv_long want = gauss_literal<long double>(a_ref.data(), b_ref.data(), n, m, 1e-9L);
            EXPECT_EQ(GaussL(a.data(), b.data(), n, m, 1e-9L), want);
            for (std::size_t q = 0; q < a.size(); ++q) EXPECT_TRUE(same_extended(a[q], a_ref[q])) << "A " << q;
            for (std::size_t q = 0; q < b.size(); ++q) EXPECT_TRUE(same_extended(b[q], b_ref[q])) << "B " << q;
        }
    }
}

TEST(GaussL, TheToleranceArrivesWithItsSixtyFourBits) {
    // The final pivot of a 1 x 1 system is 1 + 2^-60; a tolerance rounded to
    // double would be 1 and pass in both cases.
    const auto pivot = one_plus_2_to_minus_60();
    long double tol_equal, tol_above, a, b;
    latest::store_extended(reinterpret_cast<unsigned char*>(&tol_equal), pivot);
    latest::store_extended(reinterpret_cast<unsigned char*>(&tol_above), {pivot.significand + 1, pivot.sign_exponent});
    latest::store_extended(reinterpret_cast<unsigned char*>(&a), pivot);
    b = 2.0L;
    EXPECT_EQ(GaussL(&a, &b, 1, 1, tol_equal), StatusOk);
    b = 2.0L;
    EXPECT_EQ(GaussL(&a, &b, 1, 1, tol_above), StatusDegenerate);
    EXPECT_TRUE(same_extended(b, 2.0L));
}

#if defined(_WIN32)
// GaussL through the DLL's export table, with the arrays laid out as raw
// 80-bit slots of the DLL's stride (16 bytes in tavrel64, 12 in tavrel32) and
// the tolerance passed the way the platform passes a long double by value:
// in tavrel64 the address of a copy made by the caller, in tavrel32 twelve
// bytes of the argument area, which the routine removes (GaussL@28).
constexpr std::size_t kSlot = sizeof(void*) == 8 ? 16 : 12;

struct RawSystem {
    std::vector<unsigned char> a, b;
    explicit RawSystem(const std::vector<latest::extended_bytes>& a_cells, const std::vector<latest::extended_bytes>& b_cells)
        : a(a_cells.size() * kSlot, 0xcd), b(b_cells.size() * kSlot, 0xcd) {
        for (std::size_t q = 0; q < a_cells.size(); ++q) latest::store_extended(&a[q * kSlot], a_cells[q]);
        for (std::size_t q = 0; q < b_cells.size(); ++q) latest::store_extended(&b[q * kSlot], b_cells[q]);
    }
};

#if defined(_WIN64)
using RawGaussL = tv_long (*)(void* a, void* b, tv_long n, tv_long m, const void* tol_copy);
tv_long call_raw(void* fn, RawSystem& s, tv_long n, tv_long m, latest::extended_bytes tol) {
    alignas(16) unsigned char copy[16] = {};
    latest::store_extended(copy, tol);
    return reinterpret_cast<RawGaussL>(fn)(s.a.data(), s.b.data(), n, m, copy);
}
#else
using RawGaussL = tv_long(__stdcall*)(void* a, void* b, tv_long n, tv_long m, std::uint32_t t0, std::uint32_t t1,
                                      std::uint32_t t2);
tv_long call_raw(void* fn, RawSystem& s, tv_long n, tv_long m, latest::extended_bytes tol) {
    unsigned char area[12] = {};
    latest::store_extended(area, tol);
    std::uint32_t w[3];
    std::memcpy(w, area, 12);
    return reinterpret_cast<RawGaussL>(fn)(s.a.data(), s.b.data(), n, m, w[0], w[1], w[2]);
}
#endif

TEST(GaussL, RawSlotsThroughTheDll) {
    HMODULE dll = LoadLibraryA(TAVREL_DLL_NAME);
    ASSERT_NE(dll, nullptr);
    void* fn = reinterpret_cast<void*>(GetProcAddress(dll, "GaussL"));
    ASSERT_NE(fn, nullptr);
    if (sizeof(void*) == 4) {
        EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(dll, "GaussL@28")), fn);
    }

    using latest::extended_from_double;
    // (0 1; 1 0) x = (1 + 2^-60, 3): the exchange gives x = (3, 1 + 2^-60)
    // exactly, the extended bits kept through the DLL.
    const auto big = one_plus_2_to_minus_60();
    RawSystem s({extended_from_double(0), extended_from_double(1), extended_from_double(1), extended_from_double(0)},
                {big, extended_from_double(3)});
    const unsigned char guard_a = s.a[4 * kSlot - 1], guard_b = s.b[2 * kSlot - 1];
    ASSERT_EQ(call_raw(fn, s, 2, 1, extended_from_double(1e-6)), StatusOk);
    auto x0 = latest::load_extended(&s.b[0]);
    auto x1 = latest::load_extended(&s.b[kSlot]);
    EXPECT_EQ(x0.significand, extended_from_double(3).significand);
    EXPECT_EQ(x0.sign_exponent, extended_from_double(3).sign_exponent);
    EXPECT_EQ(x1.significand, big.significand);
    EXPECT_EQ(x1.sign_exponent, big.sign_exponent);
    // The padding of each slot is not the routine's: nothing past byte 10.
    EXPECT_EQ(s.a[4 * kSlot - 1], guard_a);
    EXPECT_EQ(s.b[2 * kSlot - 1], guard_b);

    // The tolerance keeps its 64 bits through the call: the final pivot of
    // the 1 x 1 system 1 + 2^-60 passes a tolerance equal to it and fails
    // the next extended value.
    RawSystem one({big}, {extended_from_double(2)});
    EXPECT_EQ(call_raw(fn, one, 1, 1, big), StatusOk);
    RawSystem again({big}, {extended_from_double(2)});
    EXPECT_EQ(call_raw(fn, again, 1, 1, {big.significand + 1, big.sign_exponent}), StatusDegenerate);
    FreeLibrary(dll);
}
#endif

// ---- InverseMatrix ----

TEST(InverseMatrix, OneByOneAtTheFixedTolerance) {
    struct Row { double a; tv_long status; double inverse; };
    const Row rows[] = {
        {2.0, StatusOk, 0.5},
        {-4.0, StatusOk, -0.25},
        {1e-6, StatusOk, 1.0 / 1e-6},           // |a| = tolerance passes
        {-1e-6, StatusOk, 1.0 / -1e-6},
        {std::nextafter(1e-6, 0.0), StatusDegenerate, 1.0},  // Ainv: the identity, untransformed
        {0.0, StatusDegenerate, 1.0},
        {kNaN, StatusOk, kNaN},                 // a NaN pivot fails the comparison
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.a);
        Guarded<double> a(std::vector<double>{r.a}, -77.0), inv(1, 9.0, -77.0);
        EXPECT_EQ(InverseMatrix(a.data(), inv.data(), 1), r.status);
        EXPECT_BITS(inv[0], r.inverse);
        EXPECT_BITS(a[0], r.a);
        EXPECT_TRUE(a.intact() && inv.intact());
    }
}

TEST(InverseMatrix, LeavesAUnchangedAndEqualsGaussOnTheIdentity) {
    std::mt19937_64 rng(3);
    for (int n : {2, 5, 40}) {
        const std::vector<double> a0 = latest::random_matrix(n, n, rng);
        Guarded<double> a(a0, -77.0), inv(n * n, 5.0, -77.0);
        EXPECT_EQ(InverseMatrix(a.data(), inv.data(), n), StatusOk);
        std::vector<double> copy = a0, unit(n * n, 0.0);
        for (int i = 0; i < n; ++i) unit[i + i * n] = 1.0;
        EXPECT_EQ(gauss_literal<double>(copy.data(), unit.data(), n, n, 1e-6), StatusOk);
        for (int q = 0; q < n * n; ++q) {
            EXPECT_BITS(inv[q], unit[q]);
            EXPECT_BITS(a[q], a0[q]);
        }
        EXPECT_TRUE(a.intact() && inv.intact());
    }
}

TEST(InverseMatrix, SingularLeavesThePartlyEliminatedIdentity) {
    // ((1, 2), (2, 4)): pivot row 1, f = 0.5, final pivot 2 - 4 * 0.5 = 0.
    Guarded<double> a(by_rows(2, 2, {1, 2, 2, 4}), -77.0), inv(4, 9.0, -77.0);
    EXPECT_EQ(InverseMatrix(a.data(), inv.data(), 2), StatusDegenerate);
    const auto want = by_rows(2, 2, {0, 1, 1, -0.5});
    for (int q = 0; q < 4; ++q) EXPECT_BITS(inv[q], want[q]);
}

// A matrix of more than 2^31 - 1 elements is refused before it is read or
// written: the guard cells of the (much smaller) arrays stay as they are.
TEST(Gauss, SizesBeyond32BitsTouchNothing) {
    const tv_long sizes[][2] = {{46341, 1}, {65536, 0}, {3, 1073741824}, {2147483647, 2147483647}};
    for (const auto& nm : sizes) {
        SCOPED_TRACE(testing::Message() << nm[0] << ", " << nm[1]);
        Guarded<double> a(4, 1.0, -77.0), b(4, 2.0, -77.0);
        EXPECT_EQ(Gauss(a.data(), b.data(), nm[0], nm[1], 1e-6), StatusNoMemory);
        EXPECT_TRUE(a.intact() && b.intact());
        EXPECT_BITS(a[0], 1.0);
        EXPECT_BITS(b[0], 2.0);
        std::vector<long double> al(4, 1.0L), bl(4, 2.0L);
        EXPECT_EQ(GaussL(al.data(), bl.data(), nm[0], nm[1], 1e-6L), StatusNoMemory);
        EXPECT_EQ(al[0], 1.0L);
        EXPECT_EQ(bl[0], 2.0L);
    }
    for (tv_long n : {46341, 65536, 2147483647}) {
        Guarded<double> a(4, 1.0, -77.0);
        EXPECT_TRUE(std::isnan(Krauth(a.data(), n, 1e-6))) << n;
        EXPECT_TRUE(a.intact());
        EXPECT_BITS(a[0], 1.0);
    }
}

TEST(InverseMatrix, SizesTheLibraryCannotHold) {
    // n*n beyond 2^31 - 1 elements is refused before anything is touched; in
    // tavrel32 a 40000 x 40000 working copy (12.8 GB) cannot be obtained.
    std::vector<tv_long> sizes = {46341, 2147483647};
    if (sizeof(void*) == 4) sizes.push_back(40000);
    for (tv_long n : sizes) {
        SCOPED_TRACE(n);
        Guarded<double> a(4, 1.0, -77.0), inv(4, 2.0, -77.0);
        EXPECT_EQ(InverseMatrix(a.data(), inv.data(), n), StatusNoMemory);
        EXPECT_TRUE(a.intact() && inv.intact());
        EXPECT_BITS(inv[0], 2.0);
    }
    Guarded<double> a(0, 0.0, -77.0), inv(0, 0.0, -77.0);
    EXPECT_EQ(InverseMatrix(a.data(), inv.data(), 0), StatusOk);
    EXPECT_TRUE(a.intact() && inv.intact());
}

// ---- Krauth ----

TEST(Krauth, WrittenCases) {
    struct Row {
        const char* what;
        int n;
        std::vector<double> a_rows;
        double tol, det;
        std::vector<double> stored;  // column-major result, empty: not checked
    };
    const std::vector<Row> rows = {
        {"((2, 1), (1, 3))", 2, {2, 1, 1, 3}, 1e-9, 5.0, {2, 1, 0.5, 2.5}},
        {"no pivoting: zero leading element", 2, {0, 1, 1, 0}, 1e-9, 0.0, {0, 1, 1, 0}},
        {"1 x 1", 1, {-3}, 1e-9, -3.0, {-3}},
        {"pivot equal to tol passes", 1, {1e-9}, 1e-9, 1e-9, {1e-9}},
        // Column 1 of L is formed before the test fails at A(1, 1) = 4 - 2*2 = 0.
        {"later pivot below tol: partly factored", 3, {1, 2, 3, 2, 4, 5, 3, 5, 6}, 1e-9, 0.0,
         {1, 2, 3, 2, 0, -1, 3, 5, 6}},
        {"NaN pivot passes the test", 2, {kNaN, 1, 1, 1}, 1e-9, kNaN, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Guarded<double> a(by_rows(r.n, r.n, r.a_rows), -77.0);
        EXPECT_BITS(Krauth(a.data(), r.n, r.tol), r.det);
        EXPECT_TRUE(a.intact());
        for (std::size_t q = 0; q < r.stored.size(); ++q) EXPECT_BITS(a[q], r.stored[q]) << "element " << q;
    }
    for (tv_long n : {0, -4}) {
        Guarded<double> a(0, 0.0, -77.0);
        EXPECT_BITS(Krauth(a.data(), n, 1e-9), 1.0);
        EXPECT_TRUE(a.intact());
    }
}

TEST(Krauth, CroutFactorsReproduceTheMatrix) {
    std::mt19937_64 rng(8);
    const int n = 12;
    std::vector<double> a0 = latest::random_matrix(n, n, rng);
    for (int i = 0; i < n; ++i) a0[i + i * n] += 8.0;  // keep the leading minors away from 0
    std::vector<double> f = a0;
    const double det = Krauth(f.data(), n, 1e-9);
    double product = 1.0;
    for (int i = 0; i < n; ++i) product = f[i + i * n] * product;
    EXPECT_BITS(det, product);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            double s = 0.0;  // (L U)(i, j) with U's unit diagonal
            for (int k = 0; k <= std::min(i, j); ++k) s += f[i + k * n] * (k == j ? 1.0 : f[k + j * n]);
            EXPECT_TRUE(tvtest::within(s, a0[i + j * n], tvtest::abs_tol(1e-12))) << i << "," << j;
        }
    }
}

}  // namespace
