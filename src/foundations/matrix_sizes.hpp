// Element counts of matrices and working matrices, checked against the
// library's 32-bit sizes.
//
// The library's sizes are 32-bit: a matrix of more than 2^31 - 1 elements is
// outside every routine's domain, and the products and copies that the
// decompositions call take 32-bit counts.  These helpers form the count in
// 64-bit arithmetic and report such a size as -1, which the routines turn
// into StatusNoMemory before they touch any array.
#ifndef TAVREL_MATRIX_SIZES_HPP
#define TAVREL_MATRIX_SIZES_HPP

#include <cstdint>

#include "tavrel.h"

namespace tv::internal {

// Whether an element count formed in 64 bits can be held in a 32-bit count.
inline bool fits_32bit(long long count) noexcept { return count <= INT32_MAX; }

// rows * cols, or -1 when it does not fit in a 32-bit count.
inline tv_long matrix_cells(tv_long rows, tv_long cols) noexcept {
    const long long c = static_cast<long long>(rows) * static_cast<long long>(cols);
    return fits_32bit(c) ? static_cast<tv_long>(c) : tv_long{-1};
}

inline tv_long square_cells(tv_long n) noexcept { return matrix_cells(n, n); }

// Whether a rows x cols array, a size below 1 counting as 0, has at most
// 2^31 - 1 elements: the test that refuses a larger one before it is read.
inline bool cells_fit(tv_long rows, tv_long cols) noexcept {
    return fits_32bit(static_cast<long long>(rows > 0 ? rows : 0) * static_cast<long long>(cols > 0 ? cols : 0));
}

}  // namespace tv::internal

#endif
