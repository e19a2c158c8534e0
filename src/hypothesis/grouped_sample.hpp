// Sizes of a grouped sample: k groups stored end to end, n[j] values each.
//
// The routines take N, the total of the group sizes, as the 32-bit sum of the
// array helpers.  Those that copy or walk the groups also form the total in
// 64 bits, so that a negative size or a total that wraps can never make them
// index past the caller's values or their own storage.
#ifndef TAVREL_GROUPED_SAMPLE_HPP
#define TAVREL_GROUPED_SAMPLE_HPP

#include "tavrel.h"

namespace tv::internal {

// N, the total of the group sizes, as the 32-bit sum of the array helpers.
inline tv_long total_size(const tv_long* n, tv_long k) noexcept { return VectorSum(const_cast<tv_long*>(n), k); }

// The number of values the groups hold, summed in 64 bits, or -1 when a group
// size is negative.
inline long long grouped_values(const tv_long* n, tv_long k) noexcept {
    long long total = 0;
    for (tv_long j = 0; j < k; ++j) {
        if (n[j] < 0) return -1;
        total += n[j];
    }
    return total;
}

// Whether working storage of N values holds every group: no negative group
// size and no 32-bit wrap of the total.
inline bool groups_fit(const tv_long* n, tv_long k, tv_long N) noexcept { return grouped_values(n, k) == N; }

}  // namespace tv::internal

#endif
