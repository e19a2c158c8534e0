// Array helpers: sums, mean, extremes, fills, copies and the integer power of two.
//
// Sums start at zero and add in ascending index order, which fixes the rounding
// of the double sums in every build.  Extremes keep the first of equal values
// and use ordered comparisons, so a NaN never replaces the current extreme and
// a NaN in x[0] is never replaced.  For n <= 0 nothing is read: the double
// extremes return NaN, MaximumOf(long*, long) returns 0, MinimumOf returns -1.
#include "tavrel.h"

#include "foundations/fp_environment.hpp"
#include "foundations/int32_arith.hpp"

#include <cstdint>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

double TV_STD VectorSum(const double* x, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n);
    double s = 0.0;
    for (tv_long i = 0; i < n; ++i) s += x[i];
    return s;
}

tv_long VectorSum(tv_long* x, tv_long n) noexcept {
    // 32-bit wrap-around arithmetic without signed-overflow undefined behaviour.
    std::uint32_t s = 0;
    for (tv_long i = 0; i < n; ++i) s += static_cast<std::uint32_t>(x[i]);
    return static_cast<tv_long>(static_cast<std::int32_t>(s));
}

double TV_STD Mean(const double* x, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n);
    // n = 0 gives 0.0/0.0, a NaN.
    return VectorSum(x, n) / static_cast<double>(n);
}

double TV_STD Minimum(const double* x, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n);
    if (n <= 0) return kNaN;
    double m = x[0];
    for (tv_long i = 1; i < n; ++i)
        if (x[i] < m) m = x[i];
    return m;
}

double TV_STD Maximum(const double* x, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n);
    if (n <= 0) return kNaN;
    double m = x[0];
    for (tv_long i = 1; i < n; ++i)
        if (x[i] > m) m = x[i];
    return m;
}

double TV_STD MaximumOf(const double* x, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n);
    return Maximum(x, n);
}

double MaximumOf(double* x, tv_long n, tv_long* pos) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, pos);
    *pos = 0;
    if (n <= 0) return kNaN;
    double m = x[0];
    for (tv_long i = 1; i < n; ++i) {
        if (x[i] > m) {
            m = x[i];
            *pos = i;
        }
    }
    return m;
}

tv_long MaximumOf(tv_long* x, tv_long n) noexcept {
    if (n <= 0) return 0;
    tv_long m = x[0];
    for (tv_long i = 1; i < n; ++i)
        if (x[i] > m) m = x[i];
    return m;
}

tv_long TV_STD MinimumOf(const double* x, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n);
    if (n <= 0) return -1;
    double m = x[0];
    tv_long at = 0;
    for (tv_long i = 1; i < n; ++i) {
        if (x[i] < m) {
            m = x[i];
            at = i;
        }
    }
    return at;
}

void TV_STD ArrayToArray(const double* src, double* dst, tv_long cnt) noexcept {
    const tv::internal::fp_environment_guard fp_environment(src, dst, cnt);
    for (tv_long i = 0; i < cnt; ++i) dst[i] = src[i];
}

void FillUp(double* x, tv_long n, double v) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, v);
    for (tv_long i = 0; i < n; ++i) x[i] = v;
}

void FillUp(tv_long* x, tv_long n, tv_long v) noexcept {
    for (tv_long i = 0; i < n; ++i) x[i] = v;
}

void FillUpCol(double* a, tv_long rows, tv_long col, double v) noexcept {
    const tv::internal::fp_environment_guard fp_environment(a, rows, col, v);
    // A negative column is outside every matrix: nothing is written.  The
    // first index is a 32-bit product, wrapped as the callers' sizes are.
    if (col < 0) return;
    const std::int32_t first = tv::internal::mul32(col, rows);
    for (tv_long i = 0; i < rows; ++i) a[first + i] = v;
}

tv_long TV_STD TwoDegree(tv_long k) noexcept {
    // Doubling in 32-bit arithmetic: k = 31 gives -2^31, k >= 32 gives 0.
    std::uint32_t p = 1;
    for (tv_long i = 0; i < k && i < 32; ++i) p *= 2u;
    return static_cast<tv_long>(static_cast<std::int32_t>(p));
}
