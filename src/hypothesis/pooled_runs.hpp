// The number of runs of two samples in their pooled ascending order, shared by
// the exact and the normal-approximation runs tests.
#ifndef TAVREL_POOLED_RUNS_HPP
#define TAVREL_POOLED_RUNS_HPP

#include "foundations/work_buffer.hpp"
#include "tavrel.h"

#include <cstdint>
#include <limits>

namespace tv::internal {

// Pools x then y, sorts the pool with SortArrayUp recording its permutation,
// labels each sorted position by the sample its value came from (x when the
// recorded pooled position is below m) and returns 1 plus the number of
// neighbouring positions whose labels differ.  Tied values of both samples
// count in the order SortArrayUp leaves them.  Returns NaN, reading nothing,
// for a negative size or sizes whose sum leaves the 32-bit range, and NaN when
// working storage is not obtained.
inline double pooled_runs(const double* x, tv_long m, const double* y, tv_long n) noexcept {
    const std::int64_t total = static_cast<std::int64_t>(m) + n;
    if (m < 0 || n < 0 || total > std::numeric_limits<tv_long>::max()) return std::numeric_limits<double>::quiet_NaN();
    work_buffer<double> pool(total);
    work_buffer<tv_long> perm(total);
    if (!pool.ok() || !perm.ok()) return std::numeric_limits<double>::quiet_NaN();
    for (tv_long i = 0; i < m; ++i) pool[static_cast<std::size_t>(i)] = x[i];
    for (tv_long i = 0; i < n; ++i) pool[static_cast<std::size_t>(m) + static_cast<std::size_t>(i)] = y[i];
    SortArrayUp(pool.data(), static_cast<tv_long>(total), perm.data());
    double runs = 1.0;
    for (std::int64_t j = 1; j < total; ++j) {
        const bool here = perm[static_cast<std::size_t>(j)] < m;
        const bool before = perm[static_cast<std::size_t>(j - 1)] < m;
        if (here != before) runs += 1.0;
    }
    return runs;
}

}  // namespace tv::internal

#endif
