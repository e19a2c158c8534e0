// Matrix products, transpose, identity, column exchange, element-wise
// arithmetic, sums of squares, norms and vector distances, column-major.
//
// Rounding: every element of a product is set to 0.0 and then receives its n
// terms a*b one by one in increasing order of the summed index, exactly as the
// triple loop does; every sum starts at 0.0 and adds its terms in index order.
// The fast product kernels (matrix_kernels.hpp) keep that order per element and
// only run independent output elements side by side, so both DLLs and the
// native library give the same bits as the literal loop.
//
// Size guard: sizes are 32-bit.  A call whose element count m*n, n*p or m*p
// (n*n, rows*(i+1), k*k, k*len) leaves the 32-bit range is outside the domain
// of these routines: it writes nothing, and the norms return NaN.  Negative
// column indices in ColInterchange also write nothing.
#include "tavrel.h"

#include "foundations/fp_environment.hpp"
#include "foundations/matrix_kernels.hpp"
#include "foundations/matrix_sizes.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
bool fits(long long a, long long b) noexcept { return tv::internal::fits_32bit(a * b); }

// The three products share one guard: nothing is written for an empty result
// or for sizes beyond the 32-bit range.
bool product_in_domain(tv_long m, tv_long n, tv_long p) noexcept {
    if (m <= 0 || p <= 0) return false;
    if (!fits(m, p)) return false;
    if (n > 0 && (!fits(m, n) || !fits(n, p))) return false;
    return true;
}

double sum_of_squares(const double* x, tv_long n) noexcept {
    double s = 0.0;
    for (tv_long q = 0; q < n; ++q) s += x[q] * x[q];
    return s;
}

// Sum of the squared elements of an n x n matrix in storage order, the
// diagonal positions skipped when `skip_diagonal` is set.
double matrix_sum_of_squares(const double* a, tv_long n, bool skip_diagonal) noexcept {
    double s = 0.0;
    const std::ptrdiff_t r = n;
    for (std::ptrdiff_t j = 0; j < r; ++j) {
        const double* col = a + j * r;
        for (std::ptrdiff_t i = 0; i < r; ++i) {
            if (skip_diagonal && i == j) continue;
            s += col[i] * col[i];
        }
    }
    return s;
}

double euclid_distance(const double* a, const double* b, tv_long n) noexcept {
    double s = 0.0;
    for (tv_long q = 0; q < n; ++q) {
        const double d = a[q] - b[q];
        s += d * d;
    }
    return std::sqrt(s);
}

double city_block_distance(const double* x, const double* y, tv_long n) noexcept {
    double s = 0.0;
    for (tv_long q = 0; q < n; ++q) s += std::fabs(x[q] - y[q]);
    return s;
}

}  // namespace

// ---- products ----

void TV_STD MatrixMultiplyMatrix(const double* a, const double* b, double* out, tv_long m, tv_long n,
                                 tv_long p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(a, b, out, m, n, p);
    if (!product_in_domain(m, n, p)) return;
    tv::internal::product(tv::internal::Layout::kAB, a, b, out, m, n, p);
}

void TV_STD MatrixTMultiplyMatrix(const double* a, const double* b, double* out, tv_long m, tv_long n,
                                  tv_long p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(a, b, out, m, n, p);
    if (!product_in_domain(m, n, p)) return;
    tv::internal::product(tv::internal::Layout::kAtB, a, b, out, m, n, p);
}

void TV_STD MatrixMultiplyMatrixT(const double* a, const double* b, double* out, tv_long m, tv_long n,
                                  tv_long p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(a, b, out, m, n, p);
    if (!product_in_domain(m, n, p)) return;
    tv::internal::product(tv::internal::Layout::kABt, a, b, out, m, n, p);
}

// ---- shape routines ----

void TV_STD MatrixT(const double* a, double* at, tv_long m, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(a, at, m, n);
    if (m <= 0 || n <= 0 || !fits(m, n)) return;
    const std::ptrdiff_t rows = m, cols = n;
    for (std::ptrdiff_t j = 0; j < cols; ++j)
        for (std::ptrdiff_t i = 0; i < rows; ++i) at[j + i * cols] = a[i + j * rows];
}

void TV_STD MatrixUnit(double* a, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(a, n);
    if (n <= 0 || !fits(n, n)) return;
    const std::ptrdiff_t r = n;
    for (std::ptrdiff_t q = 0; q < r * r; ++q) a[q] = 0.0;
    for (std::ptrdiff_t i = 0; i < r; ++i) a[i + i * r] = 1.0;
}

void TV_STD ColInterchange(double* a, tv_long rows, tv_long i, tv_long j) noexcept {
    const tv::internal::fp_environment_guard fp_environment(a, rows, i, j);
    if (rows <= 0 || i < 0 || j < 0) return;
    if (!fits(rows, static_cast<long long>(i) + 1) || !fits(rows, static_cast<long long>(j) + 1)) return;
    if (i == j) return;
    double* ci = a + static_cast<std::ptrdiff_t>(i) * rows;
    double* cj = a + static_cast<std::ptrdiff_t>(j) * rows;
    for (tv_long q = 0; q < rows; ++q) {
        const double t = ci[q];
        ci[q] = cj[q];
        cj[q] = t;
    }
}

// ---- element-wise routines: element q is read and written before q+1, so the
// arrays may be the same array ----

void TV_STD MatrixMultiplyNumber(double* a, tv_long cnt, double s) noexcept {
    const tv::internal::fp_environment_guard fp_environment(a, cnt, s);
    for (tv_long q = 0; q < cnt; ++q) a[q] = a[q] * s;
}

void TV_STD MatrixPlusMatrix(double* a, const double* b, tv_long cnt) noexcept {
    const tv::internal::fp_environment_guard fp_environment(a, b, cnt);
    for (tv_long q = 0; q < cnt; ++q) a[q] = a[q] + b[q];
}

void TV_STD MatrixMinusMatrix(double* a, const double* b, tv_long cnt) noexcept {
    const tv::internal::fp_environment_guard fp_environment(a, b, cnt);
    for (tv_long q = 0; q < cnt; ++q) a[q] = a[q] - b[q];
}

void TV_STD MatrixMinusMatrix2(const double* a, const double* b, double* out, tv_long cnt) noexcept {
    const tv::internal::fp_environment_guard fp_environment(a, b, out, cnt);
    for (tv_long q = 0; q < cnt; ++q) out[q] = a[q] - b[q];
}

// ---- sums of squares, norms, distances ----

double TV_STD VectorSumSQ(const double* x, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n);
    return sum_of_squares(x, n);
}

// The sum of squares itself: no square root is taken.
double TV_STD VectorNorma(const double* x, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n);
    return sum_of_squares(x, n);
}

double TV_STD EuclidNormaVector(const double* x, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n);
    return std::sqrt(sum_of_squares(x, n));
}

double TV_STD EuclidNorma(const double* a, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(a, n);
    if (n > 0 && !fits(n, n)) return kNaN;
    return std::sqrt(matrix_sum_of_squares(a, n, false));
}

double TV_STD EuklidNorma0(const double* a, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(a, n);
    if (n > 0 && !fits(n, n)) return kNaN;
    return std::sqrt(matrix_sum_of_squares(a, n, true));
}

double TV_STD EuclidNormaWithoutDiag(const double* a, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(a, n);
    return EuklidNorma0(a, n);
}

double TV_STD Euclid(const double* a, const double* b, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(a, b, n);
    return euclid_distance(a, b, n);
}

double TV_STD CityBlock(const double* x, const double* y, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, y, n);
    return city_block_distance(x, y, n);
}

// Distances between the k vectors of len values stored one after another:
// D[i*k + j] = distance(vector i, vector j), i outer, the diagonal included.
// metric 1 is Euclid, every other value the city-block distance.  The vectors
// are read in place; copying them first would change no bit of the result.
void TV_STD DifferenceMatrix(const double* x, double* d, tv_long len, tv_long k, tv_long metric) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, d, len, k, metric);
    if (k <= 0 || !fits(k, k)) return;
    if (len > 0 && !fits(k, len)) return;
    const std::ptrdiff_t kk = k;
    const std::ptrdiff_t stride = len > 0 ? len : 0;
    for (std::ptrdiff_t i = 0; i < kk; ++i) {
        for (std::ptrdiff_t j = 0; j < kk; ++j) {
            const double* u = x + i * stride;
            const double* v = x + j * stride;
            d[i * kk + j] = metric == 1 ? euclid_distance(u, v, len) : city_block_distance(u, v, len);
        }
    }
}
