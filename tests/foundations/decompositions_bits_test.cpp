// Every routine of the family on fixed inputs, its outputs reduced to one
// 64-bit digest of their bit patterns.  The digests are recorded from the
// native build; the same test passes in tavrel64 and tavrel32 only if the
// three builds agree to the last bit (angles included: Jacobi uses the
// library's own atan, sin and cos).
#include "foundations/linear_algebra_support.hpp"
#include "support/check.hpp"
#include "support/digest.hpp"
#include "tavrel.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Dyadic values in [-8, 8) from the integer generator, exact in every build
// (the library's distributions would round through the C runtime).
std::vector<double> dyadic(std::size_t count, std::uint64_t seed) {
    // A fixed seed gives the same sequence everywhere, because the standard specifies the output
    // of mt19937_64 exactly.
    std::mt19937_64 rng(seed);
    std::vector<double> x(count);
    // The shift keeps the top 24 bits, 0 to 2^24 - 1; subtracting 2^23 centres them and dividing
    // by 2^20 scales them. A draw of 0 gives -8, 2^23 gives 0 and 2^24 - 1 gives 8 - 2^-20. Both
    // steps are exact in a double, so the inputs cannot differ between builds.
    for (auto& v : x) v = static_cast<double>(static_cast<std::int64_t>(rng() >> 40) - (1 << 23)) / (1 << 20);
    return x;
}

std::vector<double> symmetric(int n, std::uint64_t seed) {
    auto a = dyadic(static_cast<std::size_t>(n) * n, seed);
    // Storage is column-major, so this copies the lower triangle over the upper one; the two
    // halves then match bit for bit.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < j; ++i) a[i + j * n] = a[j + i * n];
    return a;
}

std::vector<double> positive_definite(int n, std::uint64_t seed) {
    auto a = symmetric(n, seed);
    // Off-diagonal entries are at most 8 in magnitude, so the shift makes each diagonal at least
    // the sum of its row's others. For n = 6 the diagonal lies in [40, 56) and the five others add
    // up to at most 40.
    for (int i = 0; i < n; ++i) a[i + i * n] += 8.0 * n;
    return a;
}

using tvtest::Digest;

struct Case {
    const char* routine;
    std::uint64_t expected;
    std::uint64_t (*run)();
};

std::uint64_t run_gauss() {
    auto a = dyadic(37 * 37, 1), b = dyadic(37 * 3, 2);
    Digest d;
    // The status is hashed along with the arrays, which are added only after the call because
    // Gauss works in place and leaves the solution in b.
    d.add(Gauss(a.data(), b.data(), 37, 3, 1e-6));
    d.add(a);
    d.add(b);
    return d.value();
}

std::uint64_t run_gauss_extended() {
    const int n = 20;
    auto a0 = dyadic(n * n, 3), b0 = dyadic(n * 2, 4);
    std::vector<long double> a(a0.size()), b(b0.size());
    // Widening from double to long double is exact, so the extended inputs are still the dyadic
    // values.
    for (std::size_t q = 0; q < a0.size(); ++q) a[q] = a0[q];
    for (std::size_t q = 0; q < b0.size(); ++q) b[q] = b0[q];
    Digest d;
    d.add(GaussL(a.data(), b.data(), n, 2, 1e-9L));
    // Only the 10 bytes that hold an x87 extended value are hashed; the padding that rounds it up
    // to 12 or 16 bytes has no defined content and differs in size between ABIs.
    for (const auto& x : a) d.add(&x, 10);
    for (const auto& x : b) d.add(&x, 10);
    return d.value();
}

std::uint64_t run_inverse() {
    auto a = dyadic(30 * 30, 5);
    std::vector<double> inv(30 * 30);
    Digest d;
    d.add(InverseMatrix(a.data(), inv.data(), 30));
    d.add(inv);
    return d.value();
}

std::uint64_t run_krauth() {
    auto a = positive_definite(15, 6);
    Digest d;
    d.add(Krauth(a.data(), 15, 1e-9));
    d.add(a);
    return d.value();
}

std::uint64_t run_jacobi() {
    auto a = symmetric(25, 7);
    std::vector<double> v(25 * 25);
    tv_long count = 0;
    Digest d;
    d.add(Jacobi(a.data(), 25, 1e-9, &count, v.data()));
    // Hashing the count makes a run that takes a different number of steps fail even if its
    // matrices agree.
    d.add(count);
    d.add(a);
    d.add(v);
    return d.value();
}

std::uint64_t run_eigen() {
    auto a = symmetric(8, 8), b = positive_definite(8, 9);
    tv_long count = 0;
    Digest d;
    d.add(Eigen(a.data(), b.data(), 8, 1e-9, &count));
    d.add(count);
    d.add(a);
    d.add(b);
    return d.value();
}

std::uint64_t run_choleski() {
    auto a = positive_definite(20, 10);
    // The zero fill gives any element the routine leaves unwritten a defined value in the digest.
    std::vector<double> l(20 * 20);
    Digest d;
    d.add(Choleski(a.data(), l.data(), 20));
    d.add(l);
    return d.value();
}

std::uint64_t run_qr() {
    auto a = dyadic(12 * 7, 11);
    std::vector<double> q(12 * 7), r(7 * 7);
    Digest d;
    d.add(QRDecomposition(a.data(), q.data(), r.data(), 12, 7));
    d.add(q);
    d.add(r);
    return d.value();
}

std::uint64_t run_svd() {
    auto a = dyadic(10 * 6, 12);
    // s is a full 6 x 6 matrix with the singular values on its diagonal, not a vector of 6.
    std::vector<double> u(10 * 6), s(6 * 6), v(6 * 6);
    Digest d;
    d.add(SingularValueDecomposition(a.data(), 10, 6, u.data(), s.data(), v.data()));
    d.add(u);
    d.add(s);
    d.add(v);
    return d.value();
}

std::uint64_t run_pseudo_inverse() {
    auto a = dyadic(9 * 5, 13);
    std::vector<double> p(5 * 9);
    Digest d;
    d.add(PseudoInverseMatrix(a.data(), p.data(), 9, 5));
    d.add(p);
    return d.value();
}

std::uint64_t run_solves() {
    // Four equations in seven unknowns: b needs room for 7 values because the solution overwrites
    // the right-hand side.
    auto a = dyadic(4 * 7, 14), b = dyadic(7, 15);
    Digest d;
    d.add(Solves(a.data(), b.data(), 7, 4));
    d.add(a);
    d.add(b);
    return d.value();
}

std::uint64_t run_gram() {
    Digest d;
    for (std::uint64_t seed = 16; seed < 24; ++seed) {
        // Odd seeds give positive definite matrices and even seeds merely symmetric ones, four of
        // each; only the status is hashed, since Gram leaves its input unchanged.
        auto g = seed % 2 ? positive_definite(6, seed) : symmetric(6, seed);
        d.add(Gram(g.data(), 6));
    }
    return d.value();
}

TEST(DecompositionBits, SameDigestInEveryBuild) {
    const Case cases[] = {
        {"Gauss", 0xa1ab7f0282e013fbull, run_gauss},
        {"GaussL", 0xc43afadb2b3ef6e7ull, run_gauss_extended},
        {"InverseMatrix", 0xb83970737a61ce40ull, run_inverse},
        {"Krauth", 0x4f74f8b8386a04d4ull, run_krauth},
        {"Jacobi", 0x560cf490ae06d86full, run_jacobi},
        {"Eigen", 0x88449de1c160b0deull, run_eigen},
        {"Choleski", 0x1aca32d4997deb92ull, run_choleski},
        {"QRDecomposition", 0x4d7b53d8bb994ac6ull, run_qr},
        {"SingularValueDecomposition", 0x772d0296ad7dcfdfull, run_svd},
        {"PseudoInverseMatrix", 0x359026990e61ed3aull, run_pseudo_inverse},
        {"Solves", 0xcfc693d5b4e2e5e8ull, run_solves},
        {"Gram", 0xe8b8327fda00d5ull, run_gram},
    };
    for (const Case& c : cases) {
        const std::uint64_t got = c.run();
        // A mismatch does not stop the loop, so one run reports every routine that differs, with
        // the digest it produced.
        EXPECT_EQ(got, c.expected) << c.routine << ": digest 0x" << std::hex << got;
    }
}

}  // namespace
