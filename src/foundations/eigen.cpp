// Symmetric eigenproblems: classical Jacobi rotations, and the generalised
// problem A v = lambda B v reduced to it through the Cholesky factor of B.
//
// Jacobi annihilates at each step the off-diagonal element of largest
// magnitude (the first such element of the strict lower triangle searched
// column by column) and stops once EuklidNorma0(A) <= tol.  The values are
// those of the textbook step (copy A, rotate rows and columns p and q from the
// copy, V = V G as a full product, search the whole triangle, evaluate the
// norm); the work per rotation is cut from O(n^2) to O(n) without changing a
// bit:
//   - rows and columns p and q are rotated in place (no other element changes,
//     and each new value reads only old values of columns p and q), two
//     elements at a time in SSE2 lanes, which round as the scalar operations
//     (four at a time in AVX2 lanes where the processor has them, chosen at
//     run time; separate multiplies and adds, never fused); once a row is
//     known to hold the bits of its column (from the start, or since its
//     first rotation) it is written but not read again;
//   - only V's columns p and q are formed: the other terms of V G are exact
//     zeros and ones (V never holds -0, so adding them changes nothing);
//   - the largest element of each column of the lower triangle is kept and
//     refreshed only where the rotation changed it; the pivot search, the
//     offers of the new elements and the searches of a column compare two
//     columns or elements at a time in SSE2 (or AVX2) lanes (comparisons
//     only);
//   - the squared off-diagonal norm is carried from step to step with a
//     rigorous bound on its rounding error, and EuklidNorma0 itself is
//     evaluated only when that bound cannot decide the stop test.
// The tests keep the textbook step and compare all outputs bit for bit.  The
// working storage is therefore four arrays of n (the column maxima, their
// rows, the columns to search again, which rows match their columns), not a
// copy of A and a product matrix.
//
// Angles use the library's own atan, sin and cos (elementary.hpp), so the
// three builds agree to the last bit.
//
// Rotation limit (ours): at most max(1000, 30 n(n-1)/2) rotations, at most
// 2^31 - 1.  Reaching it before the norm falls to tol returns
// StatusNotConverged with A, V and the rotation count as they stand.
#include "tavrel.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "foundations/elementary.hpp"
#include "foundations/fp_environment.hpp"
#include "foundations/matrix_sizes.hpp"
#include "foundations/work_buffer.hpp"

namespace {

using idx = std::ptrdiff_t;

constexpr double kQuarterPi = 0.7853981633974483;
constexpr double kUnitRoundoff = 1.1102230246251565e-16;  // 2^-53
constexpr double kMinSubnormal = 4.9406564584124654e-324;  // 2^-1074

#if defined(__SSE2__) && defined(__GNUC__)
#define TV_JACOBI_AVX2 1
#endif

#if defined(TV_JACOBI_AVX2)
// Four-lane forms of the loops below, for processors with AVX2 (checked once
// at run time).  Each lane performs the very IEEE operation of the scalar and
// two-lane code (separate multiplies and adds, never a fused multiply-add),
// and comparisons and selections decide as they do, so every bit agrees.
#define TV_AVX2 __attribute__((target("avx2")))

bool avx2_available() noexcept {
    static const bool available = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return available;
}

TV_AVX2 inline double avx2_largest_lane(__m256d v) noexcept {
    const __m128d m = _mm_max_pd(_mm256_extractf128_pd(v, 1), _mm256_castpd256_pd128(v));
    const double lo = _mm_cvtsd_f64(m), hi = _mm_cvtsd_f64(_mm_unpackhi_pd(m, m));
    return lo > hi ? lo : hi;
}

TV_AVX2 inline double avx2_lane_sum(__m256d v) noexcept {
    const __m128d m = _mm_add_pd(_mm256_castpd256_pd128(v), _mm256_extractf128_pd(v, 1));
    return _mm_cvtsd_f64(m) + _mm_cvtsd_f64(_mm_unpackhi_pd(m, m));
}

// An offer in four lanes: taken when larger, or equal and in a lower row.
TV_AVX2 inline void avx2_offer(__m256d& m, __m256d& at, __m256d r, __m256d v) noexcept {
    const __m256d take = _mm256_or_pd(_mm256_cmp_pd(v, m, _CMP_GT_OQ),
                                      _mm256_and_pd(_mm256_cmp_pd(v, m, _CMP_EQ_OQ), _mm256_cmp_pd(r, at, _CMP_LT_OQ)));
    m = _mm256_blendv_pd(m, v, take);
    at = _mm256_blendv_pd(at, r, take);
}

// Stores the four lanes of v at x[0], x[stride], x[2 stride], x[3 stride].
TV_AVX2 inline void avx2_store_strided(double* x, idx stride, __m256d v) noexcept {
    const __m128d lo = _mm256_castpd256_pd128(v), hi = _mm256_extractf128_pd(v, 1);
    _mm_storel_pd(x, lo);
    _mm_storeh_pd(x + stride, lo);
    _mm_storel_pd(x + 2 * stride, hi);
    _mm_storeh_pd(x + 3 * stride, hi);
}

TV_AVX2 inline __m256d avx2_load_strided(const double* x, idx stride) noexcept {
    return _mm256_set_pd(x[3 * stride], x[2 * stride], x[stride], x[0]);
}
#endif

// The largest magnitude of each column of the strict lower triangle, with the
// first row that attains it (NaNs never count; -1 for a column of NaNs only).
class column_maxima {
public:
    column_maxima(double* a, idx n, double* mag, double* row, idx* pending, bool avx2) noexcept
        : a_(a), n_(n), mag_(mag), row_(row), pending_(pending), avx2_(avx2) {
        for (idx j = 0; j + 1 < n_; ++j) refresh(j);
    }

    // The pivot of the full search: A(1, 0) is the first candidate and a later
    // element replaces the candidate only when strictly larger in magnitude.
    // That is the first column whose maximum is the largest of all, unless no
    // column beats A(1, 0) (then column 0 ties with it, at row 1).
    void pivot(idx& p, idx& q) const noexcept {
        p = 0;
        q = 1;
        const double first = std::fabs(a_[1]);
        if (first != first) return;  // a NaN first candidate is never replaced
        const double best = largest<false>(mag_, n_ - 1);
        if (!(best > first)) return;
        p = first_equal<false>(mag_, 0, n_ - 1, best);
        q = static_cast<idx>(row_[p]);
    }

    // A rotation in the plane (p, q) changes columns p and q entirely (refresh
    // them), and in every other column j < q only rows p (when j < p) and q,
    // which now hold colp[j] and colq[j] (the new columns p and q).  A column
    // whose largest element was in row p or q is searched again; the others
    // are offered the two new elements, in ascending row (a tie goes to the
    // lower row), free of branches as their outcome is unpredictable.
    void touched(idx p, idx q, const double* colp, const double* colq) noexcept {
        idx waiting = 0;
#if defined(TV_JACOBI_AVX2)
        if (avx2_) {
            offer_all_avx2<true>(0, p, p, q, colp, colq, waiting);
            offer_all_avx2<false>(p + 1, q, p, q, colp, colq, waiting);
        } else
#endif
        {
            offer_all<true>(0, p, p, q, colp, colq, waiting);
            offer_all<false>(p + 1, q, p, q, colp, colq, waiting);
        }
        for (idx k = 0; k < waiting; ++k) refresh(pending_[k]);
    }

    void refresh(idx j) noexcept { refresh(j, largest(a_ + j * n_ + j + 1, n_ - j - 1)); }

    // The same when the largest magnitude of the column, best, is known.
    void refresh(idx j, double best) noexcept {
        const double* col = a_ + j * n_;
        idx at = -1;
        if (best >= 0.0) at = first_equal<true>(col, j + 1, n_, best);
        mag_[j] = at < 0 ? -1.0 : best;
        row_[j] = static_cast<double>(at);
    }

private:
    // max |x[k]| (kMagnitude) or max x[k] over the non-NaN elements, -1 when
    // there are none and all x[k] >= -1.  The value of a maximum does not
    // depend on the order of the comparisons.
    template <bool kMagnitude = true>
    double largest(const double* x, idx len) const noexcept {
        idx k = 0;
        double best = -1.0;
#if defined(TV_JACOBI_AVX2)
        if (avx2_ && len >= 8) {
            best = largest_avx2<kMagnitude>(x, len);
            k = len - len % 8;
        } else
#endif
#if defined(__SSE2__)
        if (len >= 4) {
            const __m128d sign = _mm_set1_pd(kMagnitude ? -0.0 : 0.0);
            __m128d m0 = _mm_set1_pd(-1.0), m1 = m0;
            for (; k + 4 <= len; k += 4) {
                // maxpd(v, m) is v > m ? v : m lane by lane: a NaN v never wins.
                m0 = _mm_max_pd(_mm_andnot_pd(sign, _mm_loadu_pd(x + k)), m0);
                m1 = _mm_max_pd(_mm_andnot_pd(sign, _mm_loadu_pd(x + k + 2)), m1);
            }
            m0 = _mm_max_pd(m1, m0);
            const double lanes[2] = {_mm_cvtsd_f64(m0), _mm_cvtsd_f64(_mm_unpackhi_pd(m0, m0))};
            best = lanes[0] > lanes[1] ? lanes[0] : lanes[1];
        }
#endif
        for (; k < len; ++k) {
            const double v = kMagnitude ? std::fabs(x[k]) : x[k];
            if (v > best) best = v;
        }
        return best;
    }

    // The first k in [from, to) with |x[k]| (kMagnitude) or x[k] equal to
    // best, which is known to occur there.
    template <bool kMagnitude>
    idx first_equal(const double* x, idx from, idx to, double best) const noexcept {
        idx k = from;
#if defined(TV_JACOBI_AVX2)
        if (avx2_) {
            const idx at = first_equal_avx2<kMagnitude>(x, k, to, best);
            if (at >= 0) return at;
        }
#endif
#if defined(__SSE2__)
        const __m128d sign = _mm_set1_pd(kMagnitude ? -0.0 : 0.0);
        const __m128d b = _mm_set1_pd(best);
        for (; k + 2 <= to; k += 2) {
            const int hit = _mm_movemask_pd(_mm_cmpeq_pd(_mm_andnot_pd(sign, _mm_loadu_pd(x + k)), b));
            if (hit != 0) return k + ((hit & 1) ? 0 : 1);
        }
#endif
        for (; k < to; ++k)
            if ((kMagnitude ? std::fabs(x[k]) : x[k]) == best) return k;
        return to - 1;  // not reached
    }

    // An element v in row r offered to a column whose largest element m is in
    // row at: taken when larger, or equal and in a lower row.
    static void offer(double& m, double& at, double r, double v) noexcept {
        const bool take = (v > m) | ((v == m) & (r < at));
        m = take ? v : m;
        at = take ? r : at;
    }

    // Columns j in [from, to) take the offers of rows p (kBoth) and q.  A
    // column whose largest element m was in row p or q keeps it there when
    // the new element of that row is at least m (the rows above it hold less
    // than m, the others at most m); otherwise it is queued to be searched
    // again (its offers are then irrelevant).  Two columns at a time in SSE2
    // lanes: comparisons and selections only, so the same outcome.
    template <bool kBoth>
    void offer_all(idx from, idx to, idx p, idx q, const double* colp, const double* colq,
                   idx& waiting) noexcept {
        const double rp = static_cast<double>(p), rq = static_cast<double>(q);
        idx j = from;
#if defined(__SSE2__)
        const __m128d sign = _mm_set1_pd(-0.0);
        const __m128d vrp = _mm_set1_pd(rp), vrq = _mm_set1_pd(rq);
        const auto offer2 = [](__m128d& m, __m128d& at, __m128d r, __m128d v) {
            const __m128d take =
                _mm_or_pd(_mm_cmpgt_pd(v, m), _mm_and_pd(_mm_cmpeq_pd(v, m), _mm_cmplt_pd(r, at)));
            m = _mm_or_pd(_mm_and_pd(take, v), _mm_andnot_pd(take, m));
            at = _mm_or_pd(_mm_and_pd(take, r), _mm_andnot_pd(take, at));
        };
        for (; j + 2 <= to; j += 2) {
            __m128d m = _mm_loadu_pd(mag_ + j), at = _mm_loadu_pd(row_ + j);
            const __m128d vq = _mm_andnot_pd(sign, _mm_loadu_pd(colq + j));
            // cmpnlepd(v, m) is !(m <= v): smaller than m, or NaN.
            __m128d lost = _mm_and_pd(_mm_cmpeq_pd(at, vrq), _mm_cmpnle_pd(m, vq));
            __m128d vp = vq;
            if (kBoth) {
                vp = _mm_andnot_pd(sign, _mm_loadu_pd(colp + j));
                lost = _mm_or_pd(lost, _mm_and_pd(_mm_cmpeq_pd(at, vrp), _mm_cmpnle_pd(m, vp)));
            }
            const int stale = _mm_movemask_pd(lost);
            if (stale != 0) {
                if (stale & 1) pending_[waiting++] = j;
                if (stale & 2) pending_[waiting++] = j + 1;
            }
            if (kBoth) offer2(m, at, vrp, vp);
            offer2(m, at, vrq, vq);
            _mm_storeu_pd(mag_ + j, m);
            _mm_storeu_pd(row_ + j, at);
        }
#endif
        for (; j < to; ++j) {
            double m = mag_[j], at = row_[j];
            const bool lost_p = kBoth && at == rp && !(std::fabs(colp[j]) >= m);
            if (lost_p || (at == rq && !(std::fabs(colq[j]) >= m))) pending_[waiting++] = j;
            if (kBoth) offer(m, at, rp, std::fabs(colp[j]));
            offer(m, at, rq, std::fabs(colq[j]));
            mag_[j] = m;
            row_[j] = at;
        }
    }

#if defined(TV_JACOBI_AVX2)
    // largest() over the first len - len % 8 elements (len >= 8).
    template <bool kMagnitude>
    TV_AVX2 static double largest_avx2(const double* x, idx len) noexcept {
        const __m256d sign = _mm256_set1_pd(kMagnitude ? -0.0 : 0.0);
        __m256d m0 = _mm256_set1_pd(-1.0), m1 = m0;
        for (idx k = 0; k + 8 <= len; k += 8) {
            m0 = _mm256_max_pd(_mm256_andnot_pd(sign, _mm256_loadu_pd(x + k)), m0);
            m1 = _mm256_max_pd(_mm256_andnot_pd(sign, _mm256_loadu_pd(x + k + 4)), m1);
        }
        return avx2_largest_lane(_mm256_max_pd(m1, m0));
    }

    // first_equal() four elements at a time from k: the index found, or -1
    // with k at the first of the fewer than four elements left.
    template <bool kMagnitude>
    TV_AVX2 static idx first_equal_avx2(const double* x, idx& k, idx to, double best) noexcept {
        const __m256d sign = _mm256_set1_pd(kMagnitude ? -0.0 : 0.0);
        const __m256d b = _mm256_set1_pd(best);
        for (; k + 4 <= to; k += 4) {
            const __m256d v = _mm256_andnot_pd(sign, _mm256_loadu_pd(x + k));
            const int hit = _mm256_movemask_pd(_mm256_cmp_pd(v, b, _CMP_EQ_OQ));
            if (hit != 0) return k + __builtin_ctz(static_cast<unsigned>(hit));
        }
        return -1;
    }

    // offer_all() four columns at a time, the rest by offer_all().
    template <bool kBoth>
    TV_AVX2 void offer_all_avx2(idx from, idx to, idx p, idx q, const double* colp, const double* colq,
                                idx& waiting) noexcept {
        idx j = from;
        const __m256d sign = _mm256_set1_pd(-0.0);
        const __m256d vrp = _mm256_set1_pd(static_cast<double>(p)), vrq = _mm256_set1_pd(static_cast<double>(q));
        for (; j + 4 <= to; j += 4) {
            __m256d m = _mm256_loadu_pd(mag_ + j), at = _mm256_loadu_pd(row_ + j);
            const __m256d vq = _mm256_andnot_pd(sign, _mm256_loadu_pd(colq + j));
            // !(m <= v): smaller than m, or NaN.
            __m256d lost = _mm256_and_pd(_mm256_cmp_pd(at, vrq, _CMP_EQ_OQ), _mm256_cmp_pd(m, vq, _CMP_NLE_UQ));
            __m256d vp = vq;
            if (kBoth) {
                vp = _mm256_andnot_pd(sign, _mm256_loadu_pd(colp + j));
                lost = _mm256_or_pd(lost, _mm256_and_pd(_mm256_cmp_pd(at, vrp, _CMP_EQ_OQ),
                                                        _mm256_cmp_pd(m, vp, _CMP_NLE_UQ)));
            }
            unsigned stale = static_cast<unsigned>(_mm256_movemask_pd(lost));
            while (stale != 0) {
                pending_[waiting++] = j + __builtin_ctz(stale);
                stale &= stale - 1;
            }
            if (kBoth) avx2_offer(m, at, vrp, vp);
            avx2_offer(m, at, vrq, vq);
            _mm256_storeu_pd(mag_ + j, m);
            _mm256_storeu_pd(row_ + j, at);
        }
        offer_all<kBoth>(j, to, p, q, colp, colq, waiting);
    }
#endif

    double* a_;
    idx n_;
    double* mag_;
    double* row_;      // as doubles (exact), to be compared in SIMD lanes
    idx* pending_;     // columns to search again after a rotation
    bool avx2_;        // the four-lane forms may be used
};

// The squared off-diagonal norm carried across rotations, with a bound on the
// distance of the carried value from the exact sum of squares.  decide()
// answers EuklidNorma0(A, n) > tol when the bound settles it: the norm is the
// correctly rounded square root of a sum of N = n(n-1) squares, which lies
// within (N + 2) u of the exact sum (plus N half-subnormals of underflow), and
// the square root is monotone.
class offdiagonal_norm {
public:
    offdiagonal_norm(const double* a, idx n) noexcept : a_(a), n_(n) {
        const double cells = static_cast<double>(n) * static_cast<double>(n - 1);
        sum_bound_ = 1.01 * (cells + 2.0) * kUnitRoundoff;
        underflow_ = 2.0 * cells * kMinSubnormal;
        step_terms_ = 1.01 * (4.0 * static_cast<double>(n) + 4.0) * kUnitRoundoff;
        step_underflow_ = 8.0 * static_cast<double>(n) * kMinSubnormal;
        anchor();
    }

    // One rotation replaced off-diagonal elements whose squares summed to
    // `removed` by elements whose squares sum to `added`.
    void update(double removed, double added) noexcept {
        const double before = std::fabs(sum_);
        sum_ = (sum_ - removed) + added;
        err_ += step_terms_ * (removed + added) + 2.02 * kUnitRoundoff * (before + removed + added) +
                step_underflow_;
        if (!(err_ <= 0x1p-20 * sum_)) anchor();
    }

    bool decide(double tol) noexcept {
        if (std::isfinite(sum_) && std::isfinite(err_)) {
            const double margin = 1.001 * (err_ + std::fabs(sum_) * (sum_bound_ + 1e-13) + underflow_);
            double lo = sum_ - margin;
            if (lo < 0.0) lo = 0.0;  // a sum of finite squares is never negative
            const double hi = sum_ + margin;
            if (std::sqrt(lo) > tol) return true;
            if (hi >= 0.0 && std::sqrt(hi) <= tol) return false;
        }
        const bool more = EuklidNorma0(a_, static_cast<tv_long>(n_)) > tol;
        anchor();
        return more;
    }

private:
    void anchor() noexcept {
        double s = 0.0;
        for (idx j = 0; j < n_; ++j)
            for (idx i = 0; i < n_; ++i)
                if (i != j) s += a_[i + j * n_] * a_[i + j * n_];
        sum_ = s;
        err_ = sum_bound_ * s + underflow_;
    }

    const double* a_;
    idx n_;
    double sum_bound_, underflow_, step_terms_, step_underflow_;
    double sum_ = 0.0, err_ = 0.0;
};

// x = V(:, p), y = V(:, q): x' = x c + y s, y' = x (-s) + y c, element by
// element (two lanes at a time round as one).
void rotate_columns(double* x, double* y, idx len, double c, double s) noexcept {
    idx r = 0;
#if defined(__SSE2__)
    const __m128d cv = _mm_set1_pd(c), sv = _mm_set1_pd(s), nsv = _mm_set1_pd(-s);
    for (; r + 2 <= len; r += 2) {
        const __m128d xv = _mm_loadu_pd(x + r), yv = _mm_loadu_pd(y + r);
        _mm_storeu_pd(x + r, _mm_add_pd(_mm_mul_pd(xv, cv), _mm_mul_pd(yv, sv)));
        _mm_storeu_pd(y + r, _mm_add_pd(_mm_mul_pd(xv, nsv), _mm_mul_pd(yv, cv)));
    }
#endif
    for (; r < len; ++r) {
        const double xr = x[r], yr = y[r];
        x[r] = xr * c + yr * s;
        y[r] = xr * (-s) + yr * c;
    }
}

// The squares of the off-diagonal elements a rotation replaces and writes, in
// partial sums (lanes summed apart: only the totals reach the carried norm,
// whose error bound holds for any order of the additions).
struct rotation_sums {
    double removed[4] = {0.0, 0.0, 0.0, 0.0};  // column p, row p, column q, row q
    double added[2] = {0.0, 0.0};              // new column p, new column q
    // The largest new magnitudes (NaN never counts) of column p below row p
    // and of column q below row q, save A(q, p): -1 when none.
    double largest_p = -1.0, largest_q = -1.0;
};

// Rows and columns p and q for i in [begin, end) (p and q themselves not
// included): from the old column values aip = A(i, p) and aiq = A(i, q),
//     A(i, p) = A(p, i) = aiq s + aip c,  A(i, q) = A(q, i) = aiq c + (-aip) s,
// each element from its own old values, so two lanes at a time give the
// same bits (no fused multiply-add).  No element read here is written for
// another i.
template <bool kBelowP, bool kBelowQ>
void rotate_rows_and_columns(double* a, idx n, idx p, idx q, idx begin, idx end, double c, double s,
                             rotation_sums* sums) noexcept {
    double* colp = a + p * n;
    double* colq = a + q * n;
    idx i = begin;
#if defined(__SSE2__)
    if (end - begin >= 2) {
        const __m128d cv = _mm_set1_pd(c), sv = _mm_set1_pd(s);
        const __m128d sign = _mm_set1_pd(-0.0);
        __m128d r0 = _mm_setzero_pd(), r1 = r0, r2 = r0, r3 = r0, d0 = r0, d1 = r0;
        __m128d mp = _mm_set1_pd(sums->largest_p), mq = _mm_set1_pd(sums->largest_q);
        for (; i + 2 <= end; i += 2) {
            const __m128d aip = _mm_loadu_pd(colp + i), aiq = _mm_loadu_pd(colq + i);
            const __m128d api = _mm_set_pd(a[p + (i + 1) * n], a[p + i * n]);
            const __m128d aqi = _mm_set_pd(a[q + (i + 1) * n], a[q + i * n]);
            r0 = _mm_add_pd(r0, _mm_mul_pd(aip, aip));
            r1 = _mm_add_pd(r1, _mm_mul_pd(api, api));
            r2 = _mm_add_pd(r2, _mm_mul_pd(aiq, aiq));
            r3 = _mm_add_pd(r3, _mm_mul_pd(aqi, aqi));
            const __m128d np = _mm_add_pd(_mm_mul_pd(aiq, sv), _mm_mul_pd(aip, cv));
            const __m128d nq = _mm_add_pd(_mm_mul_pd(aiq, cv), _mm_mul_pd(_mm_xor_pd(aip, sign), sv));
            _mm_storeu_pd(colp + i, np);
            _mm_storeu_pd(colq + i, nq);
            _mm_storel_pd(a + p + i * n, np);
            _mm_storeh_pd(a + p + (i + 1) * n, np);
            _mm_storel_pd(a + q + i * n, nq);
            _mm_storeh_pd(a + q + (i + 1) * n, nq);
            d0 = _mm_add_pd(d0, _mm_mul_pd(np, np));
            d1 = _mm_add_pd(d1, _mm_mul_pd(nq, nq));
            // maxpd(v, m) is v > m ? v : m lane by lane: a NaN v never wins.
            if (kBelowP) mp = _mm_max_pd(_mm_andnot_pd(sign, np), mp);
            if (kBelowQ) mq = _mm_max_pd(_mm_andnot_pd(sign, nq), mq);
        }
        const auto larger = [](__m128d v) {
            const double lo = _mm_cvtsd_f64(v), hi = _mm_cvtsd_f64(_mm_unpackhi_pd(v, v));
            return lo > hi ? lo : hi;
        };
        if (kBelowP) sums->largest_p = larger(mp);
        if (kBelowQ) sums->largest_q = larger(mq);
        const auto lanes = [](__m128d v) { return _mm_cvtsd_f64(v) + _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); };
        sums->removed[0] += lanes(r0);
        sums->removed[1] += lanes(r1);
        sums->removed[2] += lanes(r2);
        sums->removed[3] += lanes(r3);
        sums->added[0] += lanes(d0);
        sums->added[1] += lanes(d1);
    }
#endif
    for (; i < end; ++i) {
        const double aip = colp[i], aiq = colq[i], api = a[p + i * n], aqi = a[q + i * n];
        sums->removed[0] += aip * aip;
        sums->removed[1] += api * api;
        sums->removed[2] += aiq * aiq;
        sums->removed[3] += aqi * aqi;
        const double np = aiq * s + aip * c;
        const double nq = aiq * c + (-aip) * s;
        colp[i] = np;
        a[p + i * n] = np;
        colq[i] = nq;
        a[q + i * n] = nq;
        sums->added[0] += np * np;
        sums->added[1] += nq * nq;
        if (kBelowP && std::fabs(np) > sums->largest_p) sums->largest_p = std::fabs(np);
        if (kBelowQ && std::fabs(nq) > sums->largest_q) sums->largest_q = std::fabs(nq);
    }
}

#if defined(TV_JACOBI_AVX2)
// rotate_columns() four rows at a time, the rest by rotate_columns().
TV_AVX2 void rotate_columns_avx2(double* x, double* y, idx len, double c, double s) noexcept {
    idx r = 0;
    const __m256d cv = _mm256_set1_pd(c), sv = _mm256_set1_pd(s), nsv = _mm256_set1_pd(-s);
    for (; r + 4 <= len; r += 4) {
        const __m256d xv = _mm256_loadu_pd(x + r), yv = _mm256_loadu_pd(y + r);
        _mm256_storeu_pd(x + r, _mm256_add_pd(_mm256_mul_pd(xv, cv), _mm256_mul_pd(yv, sv)));
        _mm256_storeu_pd(y + r, _mm256_add_pd(_mm256_mul_pd(xv, nsv), _mm256_mul_pd(yv, cv)));
    }
    rotate_columns(x + r, y + r, len - r, c, s);
}

// rotate_rows_and_columns() four elements at a time, the rest by it.  With
// kTwins, rows p and q are known to hold the bits of columns p and q (so
// their squares are those of the columns and are not read again).
template <bool kBelowP, bool kBelowQ, bool kTwins>
TV_AVX2 void rotate_rows_and_columns_avx2(double* a, idx n, idx p, idx q, idx begin, idx end, double c,
                                          double s, rotation_sums* sums) noexcept {
    double* colp = a + p * n;
    double* colq = a + q * n;
    idx i = begin;
    if (end - begin >= 4) {
        const __m256d cv = _mm256_set1_pd(c), sv = _mm256_set1_pd(s);
        const __m256d sign = _mm256_set1_pd(-0.0);
        __m256d r0 = _mm256_setzero_pd(), r1 = r0, r2 = r0, r3 = r0, d0 = r0, d1 = r0;
        __m256d mp = _mm256_set1_pd(sums->largest_p), mq = _mm256_set1_pd(sums->largest_q);
        for (; i + 4 <= end; i += 4) {
            const __m256d aip = _mm256_loadu_pd(colp + i), aiq = _mm256_loadu_pd(colq + i);
            r0 = _mm256_add_pd(r0, _mm256_mul_pd(aip, aip));
            r2 = _mm256_add_pd(r2, _mm256_mul_pd(aiq, aiq));
            if (!kTwins) {
                const __m256d api = avx2_load_strided(a + p + i * n, n);
                const __m256d aqi = avx2_load_strided(a + q + i * n, n);
                r1 = _mm256_add_pd(r1, _mm256_mul_pd(api, api));
                r3 = _mm256_add_pd(r3, _mm256_mul_pd(aqi, aqi));
            }
            const __m256d np = _mm256_add_pd(_mm256_mul_pd(aiq, sv), _mm256_mul_pd(aip, cv));
            const __m256d nq = _mm256_add_pd(_mm256_mul_pd(aiq, cv), _mm256_mul_pd(_mm256_xor_pd(aip, sign), sv));
            _mm256_storeu_pd(colp + i, np);
            _mm256_storeu_pd(colq + i, nq);
            avx2_store_strided(a + p + i * n, n, np);
            avx2_store_strided(a + q + i * n, n, nq);
            d0 = _mm256_add_pd(d0, _mm256_mul_pd(np, np));
            d1 = _mm256_add_pd(d1, _mm256_mul_pd(nq, nq));
            // maxpd(v, m) is v > m ? v : m lane by lane: a NaN v never wins.
            if (kBelowP) mp = _mm256_max_pd(_mm256_andnot_pd(sign, np), mp);
            if (kBelowQ) mq = _mm256_max_pd(_mm256_andnot_pd(sign, nq), mq);
        }
        if (kBelowP) sums->largest_p = avx2_largest_lane(mp);
        if (kBelowQ) sums->largest_q = avx2_largest_lane(mq);
        sums->removed[0] += avx2_lane_sum(r0);
        sums->removed[1] += avx2_lane_sum(kTwins ? r0 : r1);
        sums->removed[2] += avx2_lane_sum(r2);
        sums->removed[3] += avx2_lane_sum(kTwins ? r2 : r3);
        sums->added[0] += avx2_lane_sum(d0);
        sums->added[1] += avx2_lane_sum(d1);
    }
    rotate_rows_and_columns<kBelowP, kBelowQ>(a, n, p, q, i, end, c, s, sums);
}
#endif

// Rows and columns p and q rotated, and V's columns p and q, in the widest
// lanes the processor offers.
// twins: rows p and q hold the bits of columns p and q.
void rotate_plane(double* a, double* v, idx n, idx p, idx q, double c, double s, rotation_sums* sums,
                  bool avx2, bool twins) noexcept {
#if defined(TV_JACOBI_AVX2)
    if (avx2 && twins) {
        rotate_rows_and_columns_avx2<false, false, true>(a, n, p, q, 0, p, c, s, sums);
        rotate_rows_and_columns_avx2<true, false, true>(a, n, p, q, p + 1, q, c, s, sums);
        rotate_rows_and_columns_avx2<true, true, true>(a, n, p, q, q + 1, n, c, s, sums);
        rotate_columns_avx2(v + p * n, v + q * n, n, c, s);
        return;
    }
    if (avx2) {
        rotate_rows_and_columns_avx2<false, false, false>(a, n, p, q, 0, p, c, s, sums);
        rotate_rows_and_columns_avx2<true, false, false>(a, n, p, q, p + 1, q, c, s, sums);
        rotate_rows_and_columns_avx2<true, true, false>(a, n, p, q, q + 1, n, c, s, sums);
        rotate_columns_avx2(v + p * n, v + q * n, n, c, s);
        return;
    }
#endif
    (void)avx2;
    (void)twins;
    rotate_rows_and_columns<false, false>(a, n, p, q, 0, p, c, s, sums);
    rotate_rows_and_columns<true, false>(a, n, p, q, p + 1, q, c, s, sums);
    rotate_rows_and_columns<true, true>(a, n, p, q, q + 1, n, c, s, sums);
    rotate_columns(v + p * n, v + q * n, n, c, s);
}

std::uint64_t bits_of(double x) noexcept {
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

tv_long rotation_limit(tv_long n) noexcept {
    long long limit = 30LL * n * (n - 1) / 2;
    if (limit < 1000) limit = 1000;
    if (limit > INT32_MAX) limit = INT32_MAX;
    return static_cast<tv_long>(limit);
}

}  // namespace

tv_long TV_STD Jacobi(double* a, tv_long n, double tol, tv_long* rotations, double* v) noexcept {
    const tv::internal::fp_environment_guard fp_environment(a, n, tol, rotations, v);
    if (n <= 0) return StatusOk;
    if (n == 1) {
        v[0] = 1.0;
        *rotations = 1;
        return StatusOk;
    }
    if (tv::internal::square_cells(n) < 0) return StatusNoMemory;
    MatrixUnit(v, n);
    *rotations = 0;
    tv::internal::work_buffer<double> mag(n);
    tv::internal::work_buffer<double> row(n);
    tv::internal::work_buffer<idx> pending(n);
    if (!mag.ok() || !row.ok() || !pending.ok()) return StatusNoMemory;

    const idx nn = n;
    auto A = [a, nn](idx i, idx j) -> double& { return a[i + j * nn]; };
#if defined(TV_JACOBI_AVX2)
    const bool avx2 = avx2_available();
#else
    const bool avx2 = false;
#endif
    column_maxima maxima(a, nn, mag.data(), row.data(), pending.data(), avx2);
    // twin[k]: row k holds the bits of column k off the diagonal.  So it is
    // for every k once k has been rotated (both copies are written alike).
    tv::internal::work_buffer<unsigned char> twin(n);
    if (!twin.ok()) return StatusNoMemory;
    for (idx k = 0; k < nn; ++k) {
        bool same = true;
        for (idx i = 0; i < nn && same; ++i) same = i == k || bits_of(A(k, i)) == bits_of(A(i, k));
        twin.data()[k] = same ? 1 : 0;
    }
    offdiagonal_norm norm(a, nn);
    const tv_long limit = rotation_limit(n);
    tv_long count = 0;
    bool more;
    do {
        idx p, q;
        maxima.pivot(p, q);
        const double app = A(p, p), aqq = A(q, q), apq = A(p, q);
        double theta;
        if (app != aqq) {
            theta = tv::internal::atan((apq / (app - aqq)) * 2.0) / 2.0;
        } else {
            theta = apq > 0.0 ? kQuarterPi : -kQuarterPi;
        }
        const double s = tv::internal::sin(theta);
        const double c = tv::internal::cos(theta);

        // Rows and columns p and q from their old values; the squares of the
        // off-diagonal elements replaced and written go to the carried norm
        // (in independent partial sums: only their total matters).
        rotation_sums sums;
        sums.removed[0] = apq * apq;
        sums.removed[1] = A(q, p) * A(q, p);
        // V = V G: column p becomes c V(:, p) + s V(:, q), column q becomes
        // -s V(:, p) + c V(:, q), each sum in the order of the product.
        rotate_plane(a, v, nn, p, q, c, s, &sums, avx2, twin.data()[p] && twin.data()[q]);
        twin.data()[p] = twin.data()[q] = 1;
        // Column i < q changed only in rows p and q, now final: the maxima
        // come out as if refreshed inside the rotation loop.
        maxima.touched(p, q, a + p * nn, a + q * nn);
        const double removed0 = sums.removed[0], removed1 = sums.removed[1];
        const double removed2 = sums.removed[2], removed3 = sums.removed[3];
        const double added0 = sums.added[0], added1 = sums.added[1];
        const double cc = c * c, ss = s * s;
        A(p, p) = ss * aqq + (cc * app + 2.0 * apq * c * s);
        A(q, q) = cc * aqq + (ss * app - 2.0 * apq * c * s);
        const double npq = (cc - ss) * apq + (aqq - app) * c * s;
        A(p, q) = npq;
        A(q, p) = npq;
        // Columns p and q are searched for their largest elements, now known.
        const double fpq = std::fabs(npq);
        maxima.refresh(p, fpq > sums.largest_p ? fpq : sums.largest_p);
        if (q + 1 < nn) maxima.refresh(q, sums.largest_q);
        const double removed = (removed0 + removed1) + (removed2 + removed3);
        const double added = 2.0 * ((added0 + added1) + npq * npq);

        ++count;

        norm.update(removed, added);
        more = norm.decide(tol);
    } while (more && count < limit);
    *rotations = count;
    return more ? StatusNotConverged : StatusOk;
}

tv_long TV_STD Eigen(double* a, double* b, tv_long n, double tol, tv_long* rotations) noexcept {
    const tv::internal::fp_environment_guard fp_environment(a, b, n, tol, rotations);
    if (n <= 0) return StatusOk;
    const tv_long cells = tv::internal::square_cells(n);
    if (cells < 0) return StatusNoMemory;
    tv::internal::work_buffer<double> w1(cells), w2(cells);
    if (!w1.ok() || !w2.ok()) return StatusNoMemory;

    tv_long status = Choleski(b, w1.data(), n);  // W1 = L, B = L L'
    if (status != StatusOk) return status;
    ArrayToArray(w1.data(), b, cells);  // B keeps L
    status = InverseMatrix(w1.data(), w2.data(), n);  // W2 = L^-1
    if (status != StatusOk) return status;
    MatrixMultiplyMatrix(w2.data(), a, w1.data(), n, n, n);   // W1 = L^-1 A
    MatrixMultiplyMatrixT(w1.data(), w2.data(), a, n, n, n);  // A = L^-1 A L^-T
    MatrixT(b, w2.data(), n, n);                              // W2 = L'
    tv_long count = 0;
    status = Jacobi(a, n, tol, &count, b);  // B = Y, the eigenvectors of H
    if (status != StatusOk) return status;
    *rotations = count;
    return Gauss(w2.data(), b, n, n, tol);  // B = X with L' X = Y
}
