// Gaussian elimination in double and x87 extended precision, the inverse, and
// the Crout determinant.
//
// Gauss/GaussL: row pivoting on the first row of largest magnitude (strict >),
// all right-hand sides eliminated with A, then back substitution column by
// column.  Only the final pivot is compared with the tolerance.  Every element
// receives exactly the operations of the textbook loops in the same order; the
// loops are only arranged to walk the column-major arrays down their columns,
// and in double precision to run independent elements two lanes at a time
// (the tests compare them with the textbook loops bit for bit).
// Accuracy: backward stable for well-conditioned systems (partial pivoting);
// the NIST normal-equation tests record what each data set reaches.
//
// Our guards: a size n <= 0 touches nothing and returns StatusOk (Krauth: 1.0);
// a negative right-hand-side count m counts as 0; a matrix of more than
// 2^31 - 1 elements (n*n, or n*m on the right) touches nothing and returns
// StatusNoMemory (Krauth: NaN).
#include "tavrel.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundations/fp_environment.hpp"
#include "foundations/matrix_sizes.hpp"
#include "foundations/x87_precision.hpp"
#include "foundations/work_buffer.hpp"

namespace {

using idx = std::ptrdiff_t;

// Rows whose multipliers are formed at once; a small stack array, so that the
// elimination obtains no working storage.
constexpr idx kRowBlock = 128;
// Right-hand sides back-substituted together (independent running sums), the
// columns of B kept in cache at a time, and the length of the stack copy of a
// row of A.
constexpr idx kColBlock = 8;
constexpr idx kBackColumns = 64;
constexpr idx kRowChunk = 256;

// col[j] = col[j] - s * f[j] for j < len: one multiply and one subtract per
// element, so two lanes at a time round exactly as one.
template <class T>
inline void subtract_scaled(T* col, const T* f, T s, idx len) noexcept {
    for (idx j = 0; j < len; ++j) col[j] = col[j] - s * f[j];
}

#if defined(__SSE2__)
template <>
inline void subtract_scaled<double>(double* col, const double* f, double s, idx len) noexcept {
    const __m128d sv = _mm_set1_pd(s);
    idx j = 0;
    for (; j + 4 <= len; j += 4) {
        const __m128d f0 = _mm_mul_pd(sv, _mm_loadu_pd(f + j));
        const __m128d f1 = _mm_mul_pd(sv, _mm_loadu_pd(f + j + 2));
        _mm_storeu_pd(col + j, _mm_sub_pd(_mm_loadu_pd(col + j), f0));
        _mm_storeu_pd(col + j + 2, _mm_sub_pd(_mm_loadu_pd(col + j + 2), f1));
    }
    for (; j < len; ++j) col[j] = col[j] - s * f[j];
}
#endif

// For kColBlock columns col[t] of B: col[t][r] = col[t][r] - sum over k in
// [k0, k1) of col[t][k] * row[k - k0], the terms subtracted in ascending k.
template <class T>
inline void subtract_row_terms(T* const* col, idx r, const T* row, idx k0, idx k1) noexcept {
    T acc[kColBlock];
    for (idx t = 0; t < kColBlock; ++t) acc[t] = col[t][r];
    for (idx k = k0; k < k1; ++k) {
        const T ark = row[k - k0];
        for (idx t = 0; t < kColBlock; ++t) acc[t] = acc[t] - col[t][k] * ark;
    }
    for (idx t = 0; t < kColBlock; ++t) col[t][r] = acc[t];
}

#if defined(__SSE2__)
template <>
inline void subtract_row_terms<double>(double* const* col, idx r, const double* row, idx k0, idx k1) noexcept {
    static_assert(kColBlock == 8, "four pairs of columns");
    const double *c0 = col[0], *c1 = col[1], *c2 = col[2], *c3 = col[3];
    const double *c4 = col[4], *c5 = col[5], *c6 = col[6], *c7 = col[7];
    __m128d acc0 = _mm_set_pd(c1[r], c0[r]), acc1 = _mm_set_pd(c3[r], c2[r]);
    __m128d acc2 = _mm_set_pd(c5[r], c4[r]), acc3 = _mm_set_pd(c7[r], c6[r]);
    for (idx k = k0; k < k1; ++k) {
        const __m128d ark = _mm_set1_pd(row[k - k0]);
        acc0 = _mm_sub_pd(acc0, _mm_mul_pd(_mm_set_pd(c1[k], c0[k]), ark));
        acc1 = _mm_sub_pd(acc1, _mm_mul_pd(_mm_set_pd(c3[k], c2[k]), ark));
        acc2 = _mm_sub_pd(acc2, _mm_mul_pd(_mm_set_pd(c5[k], c4[k]), ark));
        acc3 = _mm_sub_pd(acc3, _mm_mul_pd(_mm_set_pd(c7[k], c6[k]), ark));
    }
    _mm_storel_pd(col[0] + r, acc0);
    _mm_storeh_pd(col[1] + r, acc0);
    _mm_storel_pd(col[2] + r, acc1);
    _mm_storeh_pd(col[3] + r, acc1);
    _mm_storel_pd(col[4] + r, acc2);
    _mm_storeh_pd(col[5] + r, acc2);
    _mm_storel_pd(col[6] + r, acc3);
    _mm_storeh_pd(col[7] + r, acc3);
}
#endif

template <class T>
tv_long eliminate(T* a, T* b, idx n, idx m, T tol) noexcept {
    if (n <= 0) return StatusOk;
    if (m < 0) m = 0;
    // In 64 bits: idx is 32 bits wide in tavrel32.
    if (!tv::internal::fits_32bit(static_cast<long long>(n) * n) || !tv::internal::fits_32bit(static_cast<long long>(n) * m))
        return StatusNoMemory;
    auto A = [a, n](idx i, idx j) -> T& { return a[i + j * n]; };
    auto B = [b, n](idx i, idx j) -> T& { return b[i + j * n]; };

    for (idx i = 0; i + 1 < n; ++i) {
        // Pivot: the first row of largest magnitude; a NaN candidate stays.
        idx p = i;
        T big = std::fabs(A(i, i));
        for (idx j = i + 1; j < n; ++j) {
            const T v = std::fabs(A(j, i));
            if (v > big) {
                big = v;
                p = j;
            }
        }
        if (p != i) {
            for (idx k = i; k < n; ++k) {
                const T t = A(i, k);
                A(i, k) = A(p, k);
                A(p, k) = t;
            }
            for (idx k = 0; k < m; ++k) {
                const T t = B(i, k);
                B(i, k) = B(p, k);
                B(p, k) = t;
            }
        }
        // A(j, k) = A(j, k) - A(i, k) * f_j for the rows j > i.  Each element is
        // changed once per pivot step, so running down the columns in blocks of
        // rows gives the same values as the row-by-row loop.  A(j, i) keeps its
        // value: it is neither cleared nor read again.
        const T piv = A(i, i);
        for (idx j0 = i + 1; j0 < n; j0 += kRowBlock) {
            const idx j1 = (n - j0 > kRowBlock) ? j0 + kRowBlock : n;
            T f[kRowBlock];
            for (idx j = j0; j < j1; ++j) f[j - j0] = A(j, i) / piv;
            for (idx k = i + 1; k < n; ++k) subtract_scaled<T>(a + k * n + j0, f, A(i, k), j1 - j0);
            for (idx k = 0; k < m; ++k) subtract_scaled<T>(b + k * n + j0, f, B(i, k), j1 - j0);
        }
    }

    // Only the final pivot is tested; a NaN pivot fails the comparison.
    if (tol > std::fabs(A(n - 1, n - 1))) return StatusDegenerate;

    // Back substitution: B(r, c) = (B(r, c) - sum_{k>r} B(k, c) A(r, k)) / A(r, r),
    // the terms subtracted one by one in ascending k.  The columns of B are
    // independent, so they run side by side (in groups that stay in cache),
    // and row r of A is gathered once into a stack array for all of them;
    // each element still receives its operations in the written order.
    for (idx c0 = 0; c0 < m; c0 += kBackColumns) {
        const idx c1 = (m - c0 > kBackColumns) ? c0 + kBackColumns : m;
        for (idx r = n - 1; r >= 0; --r) {
            for (idx k0 = r + 1; k0 < n; k0 += kRowChunk) {
                const idx k1 = (n - k0 > kRowChunk) ? k0 + kRowChunk : n;
                T row[kRowChunk];
                for (idx k = k0; k < k1; ++k) row[k - k0] = A(r, k);
                idx c = c0;
                for (; c + kColBlock <= c1; c += kColBlock) {
                    T* col[kColBlock];
                    for (idx t = 0; t < kColBlock; ++t) col[t] = b + (c + t) * n;
                    subtract_row_terms<T>(col, r, row, k0, k1);
                }
                for (; c < c1; ++c) {
                    T* col = b + c * n;
                    T acc = col[r];
                    for (idx k = k0; k < k1; ++k) acc = acc - col[k] * row[k - k0];
                    col[r] = acc;
                }
            }
            const T arr = A(r, r);
            for (idx c = c0; c < c1; ++c) B(r, c) = B(r, c) / arr;
        }
    }
    return StatusOk;
}

// Kept out of line so that no x87 arithmetic is scheduled across the
// control-word switch.
__attribute__((noinline)) tv_long eliminate_extended(long double* a, long double* b, idx n, idx m,
                                                     const long double* tol) noexcept {
    return eliminate<long double>(a, b, n, m, *tol);
}

}  // namespace

tv_long TV_STD Gauss(double* a, double* b, tv_long n, tv_long m, double tol) noexcept {
    const tv::internal::fp_environment_guard fp_environment(a, b, n, m, tol);
    return eliminate<double>(a, b, n, m, tol);
}

tv_long TV_STD GaussL(long double* a, long double* b, tv_long n, tv_long m, long double tol) noexcept {
    const tv::internal::fp_environment_guard fp_environment(a, b, n, m, tol);
    const tv::internal::x87_extended_precision precision;
    return eliminate_extended(a, b, n, m, &tol);
}

tv_long TV_STD InverseMatrix(const double* a, double* ainv, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(a, ainv, n);
    if (n <= 0) return StatusOk;
    const tv_long cells = tv::internal::square_cells(n);
    if (cells < 0) return StatusNoMemory;
    tv::internal::work_buffer<double> copy(cells);
    if (!copy.ok()) return StatusNoMemory;
    ArrayToArray(a, copy.data(), cells);
    MatrixUnit(ainv, n);
    return Gauss(copy.data(), ainv, n, n, 1e-6);
}

double TV_STD Krauth(double* a, tv_long n, double tol) noexcept {
    const tv::internal::fp_environment_guard fp_environment(a, n, tol);
    if (!tv::internal::cells_fit(n, n)) return std::numeric_limits<double>::quiet_NaN();
    const idx nn = n;
    auto A = [a, nn](idx i, idx j) -> double& { return a[i + j * nn]; };
    double det = 1.0;
    for (idx i = 0; i < nn; ++i) {
        // Column i of L.
        for (idx j = i; j < nn; ++j) {
            double s = 0.0;
            for (idx k = 0; k < i; ++k) s += A(k, i) * A(j, k);
            A(j, i) = A(j, i) - s;
        }
        if (tol > std::fabs(A(i, i))) return 0.0;
        // Row i of U (its unit diagonal is not stored).
        for (idx j = i + 1; j < nn; ++j) {
            double s = 0.0;
            for (idx k = 0; k < i; ++k) s += A(k, j) * A(i, k);
            A(i, j) = (A(i, j) - s) / A(i, i);
        }
        det = A(i, i) * det;
    }
    return det;
}
