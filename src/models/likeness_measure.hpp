// The pairwise measure of LikenessMatrix, shared with the cluster analyses so
// that every distance they use is computed by the one routine on the same
// copied points, whether it comes from a whole matrix or is measured alone.
#ifndef TAVREL_MODELS_LIKENESS_MEASURE_HPP
#define TAVREL_MODELS_LIKENESS_MEASURE_HPP

#include "tavrel.h"

#include <cstddef>

namespace tv::internal {

// The measure that `code` selects (compared as an unsigned number, so every
// value outside 0..10 is the Kemeny distance) of u and v, p values each,
// written to *value.  Both vectors are working copies: the Mahalanobis
// distance overwrites them.  Returns StatusOk, or the StatusNoMemory of
// Spearman or Kendall, in which case *value is not written.
tv_long likeness_measure(tv_long code, double* u, double* v, const double* W, tv_long p, double* value) noexcept;

// Copies the p coordinates of point i of a DataTable of `rows` points
// (coordinate l at X[i + l*rows]) into out.
inline void copy_point(const double* X, std::ptrdiff_t rows, std::ptrdiff_t i, tv_long p, double* out) noexcept {
    for (std::ptrdiff_t l = 0; l < p; ++l) out[l] = X[i + l * rows];
}

}  // namespace tv::internal

#endif
