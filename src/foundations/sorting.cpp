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
// or the highest (last).  We group the numbers by value (a radix sort of
// order-preserving keys), keep each group's current set of positions, and
// replay the selection sort's n exchanges:
//   - the group of the current extreme is sorted by position when its turn
//     comes; its winners come off the front (first rule) or the back (last);
//   - a number displaced from i to the winner's position c belongs to a later
//     group; c simply takes the place of i in that group's set of positions.
// Each group is sorted once and each exchange costs O(1): O(n log n) time in
// all, and about 24 bytes of working storage per value.  The grouping sort
// orders 32 bits of the keys in at most three radix passes: the window that
// holds every bit in which the keys differ, when it is 32 bits wide or less
// (few distinct values, or values of one narrow range), which then orders
// them completely; the upper half otherwise, runs that share it being
// finished on the lower 32 bits.  When every number is distinct
// the order of ties never arises: the k-th smallest number ends at the k-th
// position that holds a number, with its carried values, whatever path the
// exchanges took, so the replay reduces to gathering the numbers in order.  Small arrays, and any call whose working
// storage cannot be obtained, run the literal selection sort instead; all
// give the same result to the bit.
#include "foundations/fp_environment.hpp"
#include "foundations/sorting.hpp"

#include "tavrel.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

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

// A hint to fetch the cache line of p ahead of use; no effect on results.
inline void prefetch(const void* p) {
#if defined(__GNUC__)
    __builtin_prefetch(p, 1);
#else
    (void)p;
#endif
}

// Exchanges nothing besides the sorted values.
struct carry_nothing {
    void operator()(tv_long, tv_long) const {}
    void prefetch(tv_long) const {}
};

template <class T>
struct carry_array {
    T* a;
    void operator()(tv_long i, tv_long c) const { std::swap(a[i], a[c]); }
    void prefetch(tv_long c) const { tv::internal::prefetch(a + c); }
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
// Free of branches: the signs of random data would defeat a predictor.
inline std::uint64_t order_key(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    b &= -static_cast<std::uint64_t>((b << 1) != 0);  // -0.0 -> +0.0
    constexpr std::uint64_t sign = std::uint64_t{1} << 63;
    const std::uint64_t negative = 0 - (b >> 63);     // all ones for a negative value
    return b ^ (negative | sign);
}

// Sorts keys[0..m) by (key, pos) when the positions arrive ascending: a stable
// least-significant-digit radix sort on the key, skipping the passes in which
// every key has the same digit.  Returns the buffer (keys or spare) that holds
// the result.
keyed_position* sort_keys(keyed_position* keys, tv_long m, sort_workspace& ws) {
    if (m < sort_workspace::kRadixMinSize) {
        std::sort(keys, keys + m, [](const keyed_position& a, const keyed_position& b) {
            return a.key < b.key || (a.key == b.key && a.pos < b.pos);
        });
        return keys;
    }
    constexpr int kBits = sort_workspace::kRadixBits;
    constexpr int kBuckets = sort_workspace::kRadixBuckets;
    constexpr int kPasses = sort_workspace::kRadixPasses;
    tv_long* counts = ws.radix_counts();
    std::fill(counts, counts + kPasses * kBuckets, 0);
    for (tv_long k = 0; k < m; ++k) {
        const std::uint32_t key = keys[k].key;
        for (int d = 0; d < kPasses; ++d) ++counts[d * kBuckets + ((key >> (d * kBits)) & (kBuckets - 1))];
    }
    keyed_position* from = keys;
    keyed_position* to = reuse_storage_as<keyed_position>(ws.spare_keys(), m);
    for (int d = 0; d < kPasses; ++d) {
        tv_long* count = counts + d * kBuckets;
        const std::uint32_t first_digit = (from[0].key >> (d * kBits)) & (kBuckets - 1);
        if (count[first_digit] == m) continue;  // one digit throughout: order unchanged
        tv_long offset = 0;
        for (int b = 0; b < kBuckets; ++b) {
            const tv_long c = count[b];
            count[b] = offset;
            offset += c;
        }
        for (tv_long k = 0; k < m; ++k) to[count[(from[k].key >> (d * kBits)) & (kBuckets - 1)]++] = from[k];
        std::swap(from, to);
    }
    return from;
}

// The lower half of order_key(x[pos]).
inline std::uint32_t low_key(const double* x, tv_long pos) {
    return static_cast<std::uint32_t>(order_key(x[pos]));
}

// Finishes a run keys[a..b) that shares the upper half of its keys: orders it
// by (lower half, pos), leaving the lower halves in low[0..b - a).  The run
// arrives ordered by position.
void finish_run(const double* x, keyed_position* keys, tv_long a, tv_long b, std::uint32_t* low) {
    bool ordered = true;
    for (tv_long k = a; k < b; ++k) {
        low[k - a] = low_key(x, keys[k].pos);
        if (k > a && low[k - a] < low[k - a - 1]) ordered = false;
    }
    if (ordered) return;
    // The run's keys are no longer needed: they take the lower halves, and
    // (lower half, pos) is a total order, the positions being distinct.
    for (tv_long k = a; k < b; ++k) keys[k].key = low[k - a];
    std::sort(keys + a, keys + b, [](const keyed_position& u, const keyed_position& v) {
        return u.key < v.key || (u.key == v.key && u.pos < v.pos);
    });
    for (tv_long k = a; k < b; ++k) low[k - a] = keys[k].key;
}

// Every number distinct (no two equal by ==): each exchange carries a number
// straight to its place, so the selection sort leaves the k-th smallest (or
// largest) number at the k-th position that holds a number, NaN where they
// were, and the carried values with their numbers.  Gathered in two passes.
// Returns false, having changed nothing, where it cannot obtain storage.
// `spare` is the radix buffer that does not hold the keys.
template <bool kDescending, class Carry>
bool place_distinct(double* x, tv_long n, Carry carry, const keyed_position* keys, tv_long m,
                    keyed_position* spare, sort_workspace& ws) {
    static_assert(sizeof(keyed_position) == sizeof(double), "values kept in the spare radix buffer");
    double* value = reuse_storage_as<double>(spare, m);
    if constexpr (std::is_same_v<Carry, carry_array<tv_long>> || std::is_same_v<Carry, carry_array<double>>) {
        using T = std::remove_pointer_t<decltype(carry.a)>;
        work_buffer<double> own(std::is_same_v<T, double> ? m : 0, uninitialised);
        if (!own.ok()) return false;
        T* carried;
        if constexpr (std::is_same_v<T, double>) {
            carried = own.data();
        } else {
            carried = ws.members();
        }
        for (tv_long k = 0; k < m; ++k) value[k] = x[keys[kDescending ? m - 1 - k : k].pos];
        for (tv_long k = 0; k < m; ++k) carried[k] = carry.a[keys[kDescending ? m - 1 - k : k].pos];
        for (tv_long i = 0, k = 0; i < n; ++i) {
            if (x[i] != x[i]) continue;
            x[i] = value[k];
            carry.a[i] = carried[k];
            ++k;
        }
    } else {
        for (tv_long k = 0; k < m; ++k) value[k] = x[keys[kDescending ? m - 1 - k : k].pos];
        for (tv_long i = 0, k = 0; i < n; ++i) {
            if (x[i] != x[i]) continue;
            x[i] = value[k++];
        }
    }
    return true;
}

// Groups of at least this many positions are sorted by radix.
constexpr tv_long kRadixPositions = 256;

// Sorts the distinct positions a[0..s), all below n, ascending: an
// 11-bit-digit radix sort through tmp (s entries) where tmp is given and s is
// large, a comparison sort otherwise.
void sort_positions(tv_long* a, tv_long s, tv_long n, tv_long* tmp) {
    if (s < kRadixPositions || tmp == nullptr) {
        std::sort(a, a + s);
        return;
    }
    constexpr int kBits = 11;
    constexpr tv_long kBuckets = tv_long{1} << kBits;
    tv_long count[kBuckets];
    tv_long* from = a;
    tv_long* to = tmp;
    for (int shift = 0; shift < 31 && ((n - 1) >> shift) > 0; shift += kBits) {
        std::fill(count, count + kBuckets, 0);
        for (tv_long k = 0; k < s; ++k) ++count[(from[k] >> shift) & (kBuckets - 1)];
        tv_long offset = 0;
        for (tv_long b = 0; b < kBuckets; ++b) {
            const tv_long c = count[b];
            count[b] = offset;
            offset += c;
        }
        for (tv_long k = 0; k < s; ++k) to[count[(from[k] >> shift) & (kBuckets - 1)]++] = from[k];
        std::swap(from, to);
    }
    if (from != a) std::copy(from, from + s, a);
}

template <rule R, class Carry>
void replay_selection_sort(double* x, tv_long n, Carry carry, sort_workspace& ws) {
    constexpr bool kLast = R != rule::first_smallest;
    constexpr bool kDescending = R == rule::last_largest;
    tv_long* members = ws.members();
    tv_long* start = ws.start();

    // Group the numbers by value; NaN positions get no group and never move.
    // The radix sort orders 32 bits of the keys: the upper half, or, when
    // every bit that differs between the numbers' keys lies in one window of
    // 32 bits, that window, which then orders the keys completely.
    keyed_position* keys = reuse_storage_as<keyed_position>(ws.keys(), n);
    std::uint64_t all_and = ~std::uint64_t{0};
    std::uint64_t all_or = 0;
    tv_long m = 0;
    for (tv_long i = 0; i < n; ++i) {
        if (x[i] == x[i]) {
            const std::uint64_t k = order_key(x[i]);
            all_and &= k;
            all_or |= k;
            keys[m].key = static_cast<std::uint32_t>(k >> 32);
            keys[m].pos = i;
            ++m;
        }
    }
    // The bits in which the keys differ: all in the upper half, or all in one
    // narrower window, which then replaces the upper half.
    const std::uint64_t varying = all_and ^ all_or;
    bool complete = varying << 32 == 0;
    if (!complete && 63 - __builtin_clzll(varying) - __builtin_ctzll(varying) < 32) {
        const int shift = __builtin_ctzll(varying);
        for (tv_long k = 0; k < m; ++k) keys[k].key = static_cast<std::uint32_t>(order_key(x[keys[k].pos]) >> shift);
        complete = true;
    }
    if (m == 0) return;
    keys = sort_keys(keys, m, ws);
    // Runs sharing the upper half are finished on the lower half; members
    // serves as scratch for the lower halves of a run before it is filled.
    // members[start[g]..start[g+1]) then holds the current positions of group
    // g in no particular order; info[p].pos is where position p stands there.
    static_assert(sizeof(tv_long) == sizeof(std::uint32_t), "lower halves kept in members");
    std::uint32_t* low = reinterpret_cast<std::uint32_t*>(members);
    tv_long groups = 0;
    for (tv_long a = 0; a < m;) {
        tv_long b = a + 1;
        while (b < m && keys[b].key == keys[a].key) ++b;
        if (b - a == 1 || complete) {
            start[groups++] = a;
        } else {
            finish_run(x, keys, a, b, low + a);
            for (tv_long k = a; k < b; ++k)
                if (k == a || low[k] != low[k - 1]) start[groups++] = k;
        }
        a = b;
    }
    start[groups] = m;
    // The radix buffer that does not hold the sorted keys keeps, from here
    // on, where each position's number stands (storage already in use).
    keyed_position* spare = keys == ws.keys() ? ws.spare_keys() : ws.keys();
    if (groups == m && place_distinct<kDescending>(x, n, carry, keys, m, spare, ws)) return;
    position_info* info = reuse_storage_as<position_info>(spare, n);
    for (tv_long i = 0; i < n; ++i)
        if (x[i] != x[i]) info[i].key = kNoGroup;
    constexpr tv_long kFillAhead = 16;  // positions written soon, requested early
    for (tv_long g = 0, k = 0; k < m; ++k) {
        if (g + 1 < groups && k == start[g + 1]) ++g;
        if (k + kFillAhead < m) prefetch(info + keys[k + kFillAhead].pos);
        const tv_long p = keys[k].pos;
        members[k] = p;
        info[p].key = static_cast<std::uint32_t>(g);
        info[p].pos = k;
    }

    // Every number of a group has the same bits, except in the group of zero,
    // which may hold both signs.  So the replay writes each group's value at
    // the positions it fills, and moves the numbers themselves only in the
    // group of zero: x at the current position of each of its numbers holds
    // that number, and the other positions beyond i are left stale (only the
    // NaN positions, which never move, are read).  The sorted keys are no
    // longer needed; their storage takes the values.
    double* value = reuse_storage_as<double>(keys, groups);
    tv_long zero_group = -1;
    for (tv_long k = 0; k < groups; ++k) {
        value[k] = x[members[start[k]]];
        if (value[k] == 0.0) zero_group = k;
    }

    // Large groups sort their positions by radix, in this scratch space.
    tv_long largest = 0;
    for (tv_long k = 0; k < groups; ++k) largest = std::max(largest, start[k + 1] - start[k]);
    work_buffer<tv_long> scratch_buffer(largest >= kRadixPositions ? largest : 0, uninitialised);
    tv_long* scratch = scratch_buffer.ok() ? scratch_buffer.data() : nullptr;

    // The group of the current extreme holds its unplaced positions in
    // members[lo..hi), sorted when its turn comes.  The winners a few steps
    // ahead are known, so their cache lines are requested early.
    constexpr tv_long kAhead = 20;
    tv_long g = kDescending ? groups : -1;
    tv_long lo = 0;
    tv_long hi = 0;
    for (tv_long i = 0; i < n; ++i) {
        const std::uint32_t h = info[i].key;
        if (h == kNoGroup) continue;  // a NaN candidate keeps its place
        while (lo == hi) {
            g += kDescending ? -1 : 1;
            lo = start[g];
            hi = start[g + 1];
            if (hi - lo > 1) sort_positions(members + lo, hi - lo, n, scratch);
        }
        {
            // The slot of the winner kAhead steps on: inside this group, or
            // in the groups consumed next (a guess there, as they are unsorted).
            tv_long a;
            if (hi - lo > kAhead) a = kLast ? hi - 1 - kAhead : lo + kAhead;
            else if (kDescending) a = lo - (kAhead - (hi - lo));
            else a = hi + (kAhead - (hi - lo));
            if (a >= 0 && a < m) {
                const tv_long ahead = members[a];
                prefetch(info + ahead);
                carry.prefetch(ahead);
            }
        }
        if (static_cast<tv_long>(h) == g) {
            // i is the group's lowest position.  The first rule picks i itself;
            // the last rule picks the highest, which then holds x[i]'s number.
            ++lo;
            if (g != zero_group) x[i] = value[g];
            if constexpr (kLast) {
                const tv_long c = members[hi - 1];
                if (c != i) {
                    if (g == zero_group) std::swap(x[i], x[c]);
                    carry(i, c);
                }
            }
        } else {
            // The number at i, of a later group h, moves to the winner's
            // position c, which takes the place of i among h's positions.
            const tv_long c = kLast ? members[--hi] : members[lo++];
            const double winner = g == zero_group ? x[c] : value[g];
            if (static_cast<tv_long>(h) == zero_group) x[c] = x[i];
            x[i] = winner;
            carry(i, c);
            const tv_long s = info[i].pos;
            members[s] = c;
            info[c].key = h;
            info[c].pos = s;
        }
        if (i + kAhead < n) {
            const tv_long later = info[i + kAhead].pos;
            if (info[i + kAhead].key != kNoGroup) prefetch(members + later);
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

void TV_STD SortArrayUp(double* x, tv_long n, tv_long* idx) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, idx);
    sort_up(x, n, idx, nullptr);
}

void TV_STD SortArrayUp0(double* x, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n);
    sort_up(x, n, nullptr, nullptr);
}

void TV_STD SortArrayUpI(double* x, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n);
    sort_up(x, n, nullptr, nullptr);
}

void TV_STD SortArrayDown(double* x, tv_long n, tv_long* idx) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n, idx);
    sort_down(x, n, idx, nullptr);
}

void TV_STD SortArrayDown0(double* x, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, n);
    sort_down(x, n, nullptr, nullptr);
}

void TV_STD SortArrayCommonI(double* x, tv_long* v, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, v, n);
    using namespace tv::internal;
    if (n <= 0) return;
    exact_sort<rule::last_smallest>(x, n, carry_array<tv_long>{v}, nullptr);
}

// Pass 1 orders the pairs by x (last smallest, y carried); pass 2 sorts y
// (first smallest) inside each run of exactly equal neighbouring x.
void TV_STD SortArrayCommon(double* x, double* y, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, y, n);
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
    const tv::internal::fp_environment_guard fp_environment(src, dst, n, idx);
    for (tv_long i = 0; i < n; ++i) {
        const tv_long k = idx[i];
        if (k >= 0 && k < n) dst[k] = src[i];
    }
}
