// Jacobi and Eigen: the written cases, the textbook rotation step kept here
// (copy of A, V G as a full product, the whole triangle searched, the norm
// evaluated after every step) against the library's O(n) step bit for bit,
// the rotation limit, the failure paths of Eigen, and R's eigen().
#include "foundations/elementary.hpp"
#include "foundations/linear_algebra_support.hpp"
#include "support/check.hpp"
#include "tavrel.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

using latest::by_rows;
using latest::same_bits;
using tvtest::Guarded;
using tvtest::kInf;
using tvtest::kNaN;

constexpr double kQuarterPi = 0.7853981633974483;

tv_long literal_limit(int n) { return std::max(1000, 30 * n * (n - 1) / 2); }

// One textbook Jacobi run.  `norms`, when given, receives EuklidNorma0 after
// every rotation.
tv_long jacobi_literal(double* a, int n, double tol, tv_long* rotations, double* v, std::vector<double>* norms = nullptr) {
    if (n == 1) {
        v[0] = 1.0;
        *rotations = 1;
        return StatusOk;
    }
    auto A = [&](int i, int j) -> double& { return a[i + j * n]; };
    for (int q = 0; q < n * n; ++q) v[q] = 0.0;
    for (int i = 0; i < n; ++i) v[i + i * n] = 1.0;
    *rotations = 0;
    std::vector<double> copy(n * n), g(n * n), vg(n * n);
    auto C = [&](int i, int j) { return copy[i + j * n]; };
    tv_long count = 0;
    bool more;
    do {
        int p = 0, q = 1;
        double best = std::fabs(A(1, 0));
        for (int i = 0; i < n - 1; ++i) {
            for (int k = i + 1; k < n; ++k) {
                if (std::fabs(A(k, i)) > best) {
                    best = std::fabs(A(k, i));
                    p = i;
                    q = k;
                }
            }
        }
        const double app = A(p, p), aqq = A(q, q), apq = A(p, q);
        const double theta = app != aqq ? tv::internal::atan((apq / (app - aqq)) * 2) / 2
                                        : (apq > 0 ? kQuarterPi : -kQuarterPi);
        const double s = tv::internal::sin(theta), c = tv::internal::cos(theta);
        copy.assign(a, a + n * n);
        for (int i = 0; i < n; ++i) {
            if (i == p || i == q) continue;
            A(i, p) = A(p, i) = C(i, q) * s + C(i, p) * c;
            A(i, q) = A(q, i) = C(i, q) * c + (-C(i, p)) * s;
        }
        A(p, p) = s * s * aqq + (c * c * app + 2 * apq * c * s);
        A(q, q) = c * c * aqq + (s * s * app - 2 * apq * c * s);
        A(p, q) = A(q, p) = (c * c - s * s) * apq + (aqq - app) * c * s;
        for (int x = 0; x < n * n; ++x) g[x] = 0.0;
        for (int i = 0; i < n; ++i) g[i + i * n] = 1.0;
        g[p + p * n] = c;
        g[q + q * n] = c;
        g[q + p * n] = s;
        g[p + q * n] = -s;
        for (int j = 0; j < n; ++j) {
            for (int i = 0; i < n; ++i) {
                double& o = vg[i + j * n];
                o = 0.0;
                for (int k = 0; k < n; ++k) o = o + v[i + k * n] * g[k + j * n];
            }
        }
        std::copy(vg.begin(), vg.end(), v);
        ++count;
        const double norm = EuklidNorma0(a, n);
        if (norms) norms->push_back(norm);
        more = norm > tol;
    } while (more && count < literal_limit(n));
    *rotations = count;
    return more ? StatusNotConverged : StatusOk;
}

struct JacobiOutcome {
    std::vector<double> a, v;
    tv_long rotations, status;
};

JacobiOutcome run_library(std::vector<double> a, int n, double tol) {
    JacobiOutcome r{a, std::vector<double>(n * n, 7.0), -1, 0};
    r.status = Jacobi(r.a.data(), n, tol, &r.rotations, r.v.data());
    return r;
}

JacobiOutcome run_literal(std::vector<double> a, int n, double tol, std::vector<double>* norms = nullptr) {
    JacobiOutcome r{a, std::vector<double>(n * n, 7.0), -1, 0};
    r.status = jacobi_literal(r.a.data(), n, tol, &r.rotations, r.v.data(), norms);
    return r;
}

void expect_same(const JacobiOutcome& got, const JacobiOutcome& want) {
    EXPECT_EQ(got.status, want.status);
    EXPECT_EQ(got.rotations, want.rotations);
    EXPECT_TRUE(same_bits(got.a, want.a));
    EXPECT_TRUE(same_bits(got.v, want.v));
}

TEST(Jacobi, TwoByTwoCases) {
    const double h = std::sqrt(0.5);
    {
        SCOPED_TRACE("((2, 1), (1, 2)): one rotation by pi/4");
        auto r = run_library(by_rows(2, 2, {2, 1, 1, 2}), 2, 1e-6);
        EXPECT_EQ(r.status, StatusOk);
        EXPECT_EQ(r.rotations, 1);
        EXPECT_TRUE(tvtest::within(r.a[0], 3.0, tvtest::ulps(2)));
        EXPECT_TRUE(tvtest::within(r.a[3], 1.0, tvtest::ulps(2)));
        EXPECT_LE(std::fabs(r.a[1]), 1e-15);
        const double v[] = {h, h, -h, h};  // columns (1, 1) / sqrt 2 and (-1, 1) / sqrt 2
        for (int q = 0; q < 4; ++q) EXPECT_TRUE(tvtest::within(r.v[q], v[q], tvtest::ulps(2))) << q;
    }
    {
        SCOPED_TRACE("identity: one rotation by -pi/4, A stays the identity");
        auto r = run_library(by_rows(2, 2, {1, 0, 0, 1}), 2, 1e-6);
        EXPECT_EQ(r.status, StatusOk);
        EXPECT_EQ(r.rotations, 1);
        const double id[] = {1, 0, 0, 1};
        for (int q = 0; q < 4; ++q) EXPECT_TRUE(tvtest::within(r.a[q], id[q], tvtest::abs_tol(4e-16))) << q;
        const double s = tv::internal::sin(-kQuarterPi), c = tv::internal::cos(-kQuarterPi);
        const double v[] = {c, s, -s, c};  // V = G: G(q, p) = s, G(p, q) = -s
        for (int q = 0; q < 4; ++q) EXPECT_BITS(r.v[q], v[q]);
        EXPECT_LT(s, 0.0);
    }
}

TEST(Jacobi, OneByOneAndEmpty) {
    for (double x : {0.0, -2.5, kNaN}) {
        Guarded<double> a(std::vector<double>{x}, -77.0), v(1, 5.0, -77.0);
        tv_long count = -1;
        EXPECT_EQ(Jacobi(a.data(), 1, 1e-6, &count, v.data()), StatusOk);
        EXPECT_BITS(a[0], x);
        EXPECT_BITS(v[0], 1.0);
        EXPECT_EQ(count, 1);
        EXPECT_TRUE(a.intact() && v.intact());
    }
    for (tv_long n : {0, -3}) {
        Guarded<double> a(0, 0.0, -77.0), v(0, 0.0, -77.0);
        tv_long count = -1;
        EXPECT_EQ(Jacobi(a.data(), n, 1e-6, &count, v.data()), StatusOk);
        EXPECT_EQ(count, -1);
        EXPECT_TRUE(a.intact() && v.intact());
    }
}

// The library's step against the textbook step on matrices with ties, signed
// zeros, NaN (also as the first candidate), infinities, asymmetric input and
// diagonal input, at ordinary, loose, zero, NaN and negative tolerances.
TEST(Jacobi, BitIdenticalToTheTextbookStep) {
    std::mt19937_64 rng(2027);
    const double tols[] = {1e-6, 1e-12, 0.5, 0.0, kNaN, 1e-300, -1.0};
    int cases = 0;
    for (int n = 2; n <= 12; ++n) {
        for (int variant = 0; variant < 9; ++variant) {
            std::vector<double> a = latest::random_symmetric(n, rng, variant % 2 == 1);
            switch (variant) {
                case 2: a[1] = kNaN; a[n] = kNaN; break;                 // first candidate NaN
                case 3: a[n * n - 2] = kNaN; break;                       // NaN elsewhere
                case 4: a[(n - 1) + 0 * n] = kInf; a[0 + (n - 1) * n] = kInf; break;
                case 5: a[n * (n - 1)] += 0.25; break;                    // asymmetric: A(0, n-1) != A(n-1, 0)
                case 6: for (int q = 0; q < n * n; ++q) if (q % (n + 1) != 0) a[q] = 0.0; break;  // diagonal
                case 7: for (auto& x : a) x *= 1e150; break;              // large elements
                case 8:                                                   // a column of NaN only below the diagonal
                    if (n >= 3) a[(n - 1) + (n - 2) * n] = a[(n - 2) + (n - 1) * n] = kNaN;
                    break;
                default: break;
            }
            for (double tol : tols) {
                SCOPED_TRACE(testing::Message() << "n=" << n << " variant " << variant << " tol " << tol);
                expect_same(run_library(a, n, tol), run_literal(a, n, tol));
                ++cases;
            }
        }
    }
    {
        // A tie created by a rotation: the first rotation (plane 2, 3, angle
        // pi/4 since A(2, 2) = A(3, 3)) makes A(2, 0) = s + c, equal to the
        // unchanged A(4, 0); the next pivot is the first of the two, row 2.
        SCOPED_TRACE("tie made by a rotation");
        const double s = tv::internal::sin(kQuarterPi), c = tv::internal::cos(kQuarterPi);
        const double t = 1.0 * s + 1.0 * c;
        const auto a = by_rows(5, 5, {3, 0.01, 1, 1, t,  0.01, 2.5, 0.01, 0.02, 0.03,  1, 0.01, 2, 5, 0.1,
                                      1, 0.02, 5, 2, 0.2,  t, 0.03, 0.1, 0.2, 4});
        for (double tol : {1e-6, 0.0}) expect_same(run_library(a, 5, tol), run_literal(a, 5, tol));
    }
    // Larger random matrices at the routine's usual tolerance; the third has
    // rows that differ from their columns (in every third column above the
    // diagonal) until a rotation writes them, in long runs of four lanes.
    for (int n : {20, 27, 41}) {
        for (int rep = 0; rep < 3; ++rep) {
            SCOPED_TRACE(testing::Message() << "n=" << n << " rep " << rep);
            std::vector<double> a = latest::random_symmetric(n, rng, rep == 1);
            if (rep == 2)
                for (int j = 0; j < n; j += 3)
                    for (int i = 0; i < j; ++i) a[i + j * n] += 0.125;
            expect_same(run_library(a, n, 1e-6), run_literal(a, n, 1e-6));
        }
    }
    EXPECT_GT(cases, 500);
}

// Tolerances placed exactly on the norms that the textbook run passes through:
// the run must stop right after the rotation whose norm equals the tolerance,
// and go on when the tolerance is one ulp lower.  These are the cases that the
// carried norm cannot decide and EuklidNorma0 must.
TEST(Jacobi, StopsOnTheSameRotationAtBorderlineTolerances) {
    std::mt19937_64 rng(99);
    for (int n : {3, 6, 10}) {
        const std::vector<double> a = latest::random_symmetric(n, rng, false);
        std::vector<double> norms;
        run_literal(a, n, 0.0, &norms);
        for (std::size_t k = 0; k < norms.size(); k += std::max<std::size_t>(1, norms.size() / 25)) {
            for (double tol : {norms[k], std::nextafter(norms[k], 0.0), std::nextafter(norms[k], 1.0)}) {
                SCOPED_TRACE(testing::Message() << "n=" << n << " step " << k << " tol " << tol);
                expect_same(run_library(a, n, tol), run_literal(a, n, tol));
            }
        }
    }
}

TEST(Jacobi, RotationLimit) {
    // A negative tolerance can never be met: the run stops at the limit,
    // max(1000, 30 n(n-1)/2) rotations, and says so.
    std::mt19937_64 rng(4);
    for (int n : {3, 10}) {
        SCOPED_TRACE(n);
        auto r = run_library(latest::random_symmetric(n, rng, false), n, -1.0);
        EXPECT_EQ(r.status, StatusNotConverged);
        EXPECT_EQ(r.rotations, literal_limit(n));
        // The matrix is still diagonalised as far as rounding allows.
        EXPECT_LT(EuklidNorma0(r.a.data(), n), 1e-12);
    }
}

// ---- R's eigen(symmetric = TRUE) ----
// Rscript -e 'M1 <- matrix(c(4,1,2, 1,5,3, 2,3,6), 3, byrow=TRUE); M2 <- matrix(c(1,2,3,4, 2,-1,0,1,
//   3,0,2,-2, 4,1,-2,3), 4, byrow=TRUE); H5 <- 1/(outer(1:5,1:5,"+")-1);
//   for (M in list(M1, M2, H5)) { e <- eigen(M, symmetric=TRUE); cat(sprintf("%.17g", e$values),
//   sprintf("%.17g", e$vectors), "\n") }'
struct EigenReference {
    const char* what;
    int n;
    std::vector<double> rows, values, vectors;  // values descending, vectors column-major
};

std::vector<EigenReference> eigen_references() {
    std::vector<double> h5;
    for (int i = 1; i <= 5; ++i)
        for (int j = 1; j <= 5; ++j) h5.push_back(1.0 / (i + j - 1));
    return {
        {"M1", 3, {4, 1, 2, 1, 5, 3, 2, 3, 6},
         {9.4188326759700338, 3.3867701566075468, 2.1943971674224088},
         {-0.37435872241603652, -0.57735026918962495, -0.72561850418639406, 0.81558341928950007,
          -0.57735026918962618, 0.038605088352622496, 0.44122469687346455, 0.57735026918962573,
          -0.68701341583377107}},
        {"M2", 4, {1, 2, 3, 4, 2, -1, 0, 1, 3, 0, 2, -2, 4, 1, -2, 3},
         {6.7030268488032698, 4.0658484562067265, -1.3194542255948303, -4.4494210794151527},
         {-0.64656093096960532, -0.25985937256406655, -0.11110271874629879, -0.70858186183496652,
          -0.30398120911987231, -0.036256373447441065, -0.85220669097820567, 0.42429312478337122,
          -0.011166969334730869, -0.92621836174002226, 0.20182158836241032, 0.31821830815083579,
          0.69959251414063517, -0.27069933182532713, -0.46975311410360215, -0.46542904689939008}},
        {"Hilbert 5", 5, h5,
         {1.5670506910982289, 0.20853421861101315, 0.011407491623419657, 0.00030589804015115381,
          3.287928772164759e-06},
         {}},
    };
}

TEST(Jacobi, AgreesWithR) {
    for (const auto& ref : eigen_references()) {
        SCOPED_TRACE(ref.what);
        const int n = ref.n;
        auto r = run_library(by_rows(n, n, ref.rows), n, 1e-12);
        ASSERT_EQ(r.status, StatusOk);
        // Jacobi leaves the eigenvalues unordered: sort them, columns alongside.
        std::vector<int> order(n);
        for (int j = 0; j < n; ++j) order[j] = j;
        std::sort(order.begin(), order.end(), [&](int x, int y) { return r.a[x * (n + 1)] > r.a[y * (n + 1)]; });
        for (int j = 0; j < n; ++j) {
            const int col = order[j];
            EXPECT_TRUE(tvtest::within(r.a[col * (n + 1)], ref.values[j], tvtest::abs_tol(1e-14))) << "value " << j;
            if (ref.vectors.empty()) continue;
            // Eigenvectors are defined up to sign; their error is about the
            // off-diagonal residual (1e-12) over the gap between eigenvalues.
            double dot = 0.0;
            for (int i = 0; i < n; ++i) dot += r.v[i + col * n] * ref.vectors[i + j * n];
            const double sign = dot < 0 ? -1.0 : 1.0;
            for (int i = 0; i < n; ++i)
                EXPECT_TRUE(tvtest::within(sign * r.v[i + col * n], ref.vectors[i + j * n], tvtest::abs_tol(2e-12)))
                    << "vector " << j << " element " << i;
        }
    }
}

// ---- Eigen: A v = lambda B v ----

TEST(Eigen, GeneralisedProblemAgainstR) {
    // Rscript -e 'M1 <- matrix(c(4,1,2, 1,5,3, 2,3,6), 3, byrow=TRUE); A <- matrix(c(1,2,3, 2,-1,0,
    //   3,0,2), 3, byrow=TRUE); L <- t(chol(M1)); H <- solve(L) %*% A %*% t(solve(L));
    //   cat(sprintf("%.17g", eigen(H, symmetric=TRUE)$values))'
    const double values[] = {0.64930705306188663, 0.030447178019785137, -0.72261137393881358};
    const int n = 3;
    const auto a0 = by_rows(n, n, {1, 2, 3, 2, -1, 0, 3, 0, 2});
    const auto b0 = by_rows(n, n, {4, 1, 2, 1, 5, 3, 2, 3, 6});
    Guarded<double> a(a0, -77.0), b(b0, -77.0);
    tv_long count = -1;
    ASSERT_EQ(Eigen(a.data(), b.data(), n, 1e-12, &count), StatusOk);
    EXPECT_GT(count, 0);
    EXPECT_TRUE(a.intact() && b.intact());
    std::vector<double> lambda = {a[0], a[4], a[8]};
    std::vector<double> sorted = lambda;
    std::sort(sorted.rbegin(), sorted.rend());
    for (int j = 0; j < n; ++j) EXPECT_TRUE(tvtest::within(sorted[j], values[j], tvtest::abs_tol(1e-14))) << j;
    // Columns of B are the eigenvectors: A0 x = lambda B0 x and X' B0 X = I.
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            double ax = 0.0, bx = 0.0;
            for (int k = 0; k < n; ++k) {
                ax += a0[i + k * n] * b[k + j * n];
                bx += b0[i + k * n] * b[k + j * n];
            }
            EXPECT_TRUE(tvtest::within(ax, lambda[j] * bx, tvtest::abs_tol(1e-13))) << i << "," << j;
        }
        for (int l = 0; l < n; ++l) {
            double xbx = 0.0;
            for (int i = 0; i < n; ++i)
                for (int k = 0; k < n; ++k) xbx += b[i + j * n] * b0[i + k * n] * b[k + l * n];
            EXPECT_TRUE(tvtest::within(xbx, j == l ? 1.0 : 0.0, tvtest::abs_tol(1e-13))) << j << "," << l;
        }
    }
}

TEST(Eigen, FailuresLeaveWhatTheStepsWrote) {
    const int n = 2;
    const auto a0 = by_rows(n, n, {2, 1, 1, 3});
    {
        SCOPED_TRACE("B not positive definite: A and B unchanged");
        const auto b0 = by_rows(n, n, {-1, 0, 0, 1});
        Guarded<double> a(a0, -77.0), b(b0, -77.0);
        tv_long count = -1;
        EXPECT_EQ(Eigen(a.data(), b.data(), n, 1e-9, &count), StatusDegenerate);
        EXPECT_TRUE(same_bits({a[0], a[1], a[2], a[3]}, a0));
        EXPECT_TRUE(same_bits({b[0], b[1], b[2], b[3]}, b0));
        EXPECT_EQ(count, -1);
    }
    {
        SCOPED_TRACE("L with a pivot below the inverse's 1e-6: A unchanged, B holds L");
        const auto b0 = by_rows(n, n, {1, 0, 0, 0x1p-46});  // L(1, 1) = 2^-23
        Guarded<double> a(a0, -77.0), b(b0, -77.0);
        tv_long count = -1;
        EXPECT_EQ(Eigen(a.data(), b.data(), n, 1e-9, &count), StatusDegenerate);
        EXPECT_TRUE(same_bits({a[0], a[1], a[2], a[3]}, a0));
        EXPECT_TRUE(same_bits({b[0], b[1], b[2], b[3]}, {1, 0, 0, 0x1p-23}));
        EXPECT_EQ(count, -1);
    }
    {
        SCOPED_TRACE("final solve below tol: eigenvalues in A, count written");
        const auto b0 = by_rows(n, n, {1, 0, 0, 1});
        Guarded<double> a(a0, -77.0), b(b0, -77.0);
        tv_long count = -1;
        EXPECT_EQ(Eigen(a.data(), b.data(), n, 2.0, &count), StatusDegenerate);  // L' = I, pivot 1 < 2
        EXPECT_EQ(count, 1);
        std::vector<double> expect_a = a0, v(4);
        tv_long c = 0;
        Jacobi(expect_a.data(), n, 2.0, &c, v.data());
        EXPECT_TRUE(same_bits({a[0], a[1], a[2], a[3]}, expect_a));
        EXPECT_TRUE(same_bits({b[0], b[1], b[2], b[3]}, v));  // Gauss with L' = I changes nothing
    }
}

TEST(Eigen, EmptyAndUnholdableSizes) {
    Guarded<double> a(4, 1.0, -77.0), b(4, 2.0, -77.0);
    tv_long count = -1;
    EXPECT_EQ(Eigen(a.data(), b.data(), 0, 1e-9, &count), StatusOk);
    for (tv_long n : {46341, 2147483647}) EXPECT_EQ(Eigen(a.data(), b.data(), n, 1e-9, &count), StatusNoMemory);
    EXPECT_EQ(count, -1);
    EXPECT_TRUE(a.intact() && b.intact());
    EXPECT_BITS(a[0], 1.0);
    EXPECT_BITS(b[0], 2.0);
}

}  // namespace
