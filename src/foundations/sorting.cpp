// Sorting with permutation arrays, and the scatter back to input order.
//
// Every sort is the same selection sort with a different winning rule: for
// i = 0..n-1 the candidate starts at i, each later x[j] that wins against the
// candidate's value replaces it, and then x[i] and x[candidate] are exchanged
// together with the carried arrays.  The rules (first smallest: v > x[j];
// last smallest: v >= x[j]; last largest: x[j] >= v) decide where equal values
// go and hence the permutation recorded for ties, so they are reproduced
// exactly, NaN and signed zeros included.
//
// Method.  Ordered comparisons make a NaN lose every comparison, so a NaN
// candidate is never replaced and a NaN never wins: each step with a NaN at i
// exchanges nothing, and a NaN never moves.  At a step with a number at i the
// winner is, among the numbers at positions i..n-1 equal (by ==, so -0.0 and
// +0.0 are one value) to their extreme, the one at the lowest position (first)
// or the highest (last).  We group the numbers by value with one O(n log n)
// sort, keep each group's current positions, and replay the selection sort's
// n exchanges:
//   - the group of the current extreme is sorted by position when its turn
//     comes; its winners come off the front (first rule) or the back (last);
//   - a number displaced from i to the winner's position c belongs to a later
//     group, of which i was the lowest position; that group's positions form a
//     min-heap, so the displacement is one replace-top.
// Total O(n log n) time and about 28 bytes of working storage per value.  Small
// arrays, and any call whose working storage cannot be obtained, run the
// literal selection sort instead; both give the same result to the bit.
#include "foundations/sorting.hpp"

#include "tavrel.h"

#include <algorithm>
#include <cstring>

namespace tv::internal {
namespace {

enum class rule { first_smallest, last_smallest, last_largest };

// Up to this size the literal selection sort is faster than the replay.
constexpr tv_long kLiteralMaxSize = 16;

template <rule R>
inline bool wins(double candidate_value, double challenger) {
    if constexpr (R == rule::first_smallest) return candidate_value > challenger;
    if constexpr (R == rule::last_smallest) return candidate_value >= challenger;
    return challenger >= candidate_value;
}

// Exchanges nothing besides the sorted values.
struct carry_nothing {
    void operator()(tv_long, tv_long) const {}
};

template <class T>
struct carry_array {
    T* a;
    void operator()(tv_long i, tv_long c) const { std::swap(a[i], a[c]); }
};

template <rule R, class Carry>
void literal_selection_sort(double* x, tv_long n, Carry carry) {
    for (tv_long i = 0; i < n; ++i) {
        tv_long c = i;
        double v = x[i];
        for (tv_long j = i + 1; j < n; ++j) {
            if (wins<R>(v, x[j])) {
                c = j;
                v = x[j];
            }
        }
        std::swap(x[i], x[c]);
        carry(i, c);
    }
}

// Order-preserving key of a non-NaN double: ascending doubles give ascending
// keys, and both zeros give the key of +0.0.
inline std::uint64_t order_key(double v) {
    if (v == 0.0) v = 0.0;
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    constexpr std::uint64_t sign = std::uint64_t{1} << 63;
    return (b & sign) != 0 ? ~b : (b | sign);
}

// Replaces the least entry of the min-heap h[0..size) by `value` (no smaller
// than it) and restores the heap.
inline void replace_least(tv_long* h, tv_long size, tv_long value) {
    tv_long j = 0;
    for (;;) {
        tv_long l = 2 * j + 1;
        if (l >= size) break;
        if (l + 1 < size && h[l + 1] < h[l]) ++l;
        if (h[l] >= value) break;
        h[j] = h[l];
        j = l;
    }
    h[j] = value;
}

template <rule R, class Carry>
void replay_selection_sort(double* x, tv_long n, Carry carry, sort_workspace& ws) {
    constexpr bool kLast = R != rule::first_smallest;
    constexpr bool kDescending = R == rule::last_largest;
    keyed_position* keys = ws.keys();
    tv_long* group_of = ws.group_of();
    tv_long* heap = ws.heap();
    tv_long* start = ws.start();

    // Group the numbers by value; NaN positions get no group and never move.
    tv_long m = 0;
    for (tv_long i = 0; i < n; ++i) {
        if (x[i] == x[i]) {
            keys[m].key = order_key(x[i]);
            keys[m].pos = i;
            ++m;
        } else {
            group_of[i] = -1;
        }
    }
    if (m == 0) return;
    std::sort(keys, keys + m, [](const keyed_position& a, const keyed_position& b) {
        return a.key < b.key || (a.key == b.key && a.pos < b.pos);
    });
    // Each group's positions, ascending, are a valid min-heap to start with.
    tv_long groups = 0;
    for (tv_long k = 0; k < m; ++k) {
        if (k == 0 || keys[k].key != keys[k - 1].key) start[groups++] = k;
        heap[k] = keys[k].pos;
        group_of[keys[k].pos] = groups - 1;
    }
    start[groups] = m;

    // The group of the current extreme holds its unplaced positions in
    // heap[lo..hi), sorted.
    tv_long g = kDescending ? groups : -1;
    tv_long lo = 0;
    tv_long hi = 0;
    for (tv_long i = 0; i < n; ++i) {
        const tv_long h = group_of[i];
        if (h < 0) continue;  // a NaN candidate keeps its place
        while (lo == hi) {
            g += kDescending ? -1 : 1;
            lo = start[g];
            hi = start[g + 1];
            std::sort(heap + lo, heap + hi);
        }
        if (h == g) {
            // i is the group's lowest position.  The first rule picks i itself;
            // the last rule picks the highest, which then holds x[i]'s number.
            ++lo;
            if constexpr (kLast) {
                const tv_long c = heap[hi - 1];
                if (c != i) {
                    std::swap(x[i], x[c]);
                    carry(i, c);
                }
            }
        } else {
            const tv_long c = kLast ? heap[--hi] : heap[lo++];
            std::swap(x[i], x[c]);
            carry(i, c);
            group_of[i] = g;
            group_of[c] = h;
            replace_least(heap + start[h], start[h + 1] - start[h], c);
        }
    }
}

template <rule R, class Carry>
void exact_sort(double* x, tv_long n, Carry carry, sort_workspace* ws) {
    if (n <= 1) return;
    if (n > kLiteralMaxSize) {
        if (ws != nullptr && ws->capacity() >= n) {
            replay_selection_sort<R>(x, n, carry, *ws);
            return;
        }
        sort_workspace own(n);
        if (own.ok()) {
            replay_selection_sort<R>(x, n, carry, own);
            return;
        }
    }
    literal_selection_sort<R>(x, n, carry);
}

template <rule R>
void sort_with_permutation(double* x, tv_long n, tv_long* idx, sort_workspace* ws) {
    if (n <= 0) return;
    if (idx == nullptr) {
        exact_sort<R>(x, n, carry_nothing{}, ws);
        return;
    }
    for (tv_long i = 0; i < n; ++i) idx[i] = i;
    exact_sort<R>(x, n, carry_array<tv_long>{idx}, ws);
}

}  // namespace

void sort_up(double* x, tv_long n, tv_long* idx, sort_workspace* ws) noexcept {
    sort_with_permutation<rule::first_smallest>(x, n, idx, ws);
}

void sort_down(double* x, tv_long n, tv_long* idx, sort_workspace* ws) noexcept {
    sort_with_permutation<rule::last_largest>(x, n, idx, ws);
}

}  // namespace tv::internal

using tv::internal::sort_down;
using tv::internal::sort_up;

void TV_STD SortArrayUp(double* x, tv_long n, tv_long* idx) noexcept { sort_up(x, n, idx, nullptr); }

void TV_STD SortArrayUp0(double* x, tv_long n) noexcept { sort_up(x, n, nullptr, nullptr); }

void TV_STD SortArrayUpI(double* x, tv_long n) noexcept { sort_up(x, n, nullptr, nullptr); }

void TV_STD SortArrayDown(double* x, tv_long n, tv_long* idx) noexcept { sort_down(x, n, idx, nullptr); }

void TV_STD SortArrayDown0(double* x, tv_long n) noexcept { sort_down(x, n, nullptr, nullptr); }

void TV_STD SortArrayCommonI(double* x, tv_long* v, tv_long n) noexcept {
    using namespace tv::internal;
    if (n <= 0) return;
    exact_sort<rule::last_smallest>(x, n, carry_array<tv_long>{v}, nullptr);
}

// Pass 1 orders the pairs by x (last smallest, y carried); pass 2 sorts y
// (first smallest) inside each run of exactly equal neighbouring x.
void TV_STD SortArrayCommon(double* x, double* y, tv_long n) noexcept {
    using namespace tv::internal;
    if (n <= 0) return;
    sort_workspace ws(n > kLiteralMaxSize ? n : 0);
    sort_workspace* shared = ws.ok() ? &ws : nullptr;
    exact_sort<rule::last_smallest>(x, n, carry_array<double>{y}, shared);
    tv_long s = 0;
    while (s < n) {
        tv_long t = 1;
        for (tv_long k = s; k + 1 < n && x[k + 1] == x[k]; ++k) ++t;
        if (t >= 2) exact_sort<rule::first_smallest>(y + s, t, carry_nothing{}, shared);
        s += t;
    }
}

// dst[idx[i]] = src[i].  An entry of idx outside 0..n-1 names no element of
// dst and is skipped, so a damaged permutation cannot write past the array.
void TV_STD UnSortArray(const double* src, double* dst, tv_long n, const tv_long* idx) noexcept {
    for (tv_long i = 0; i < n; ++i) {
        const tv_long k = idx[i];
        if (k >= 0 && k < n) dst[k] = src[i];
    }
}
