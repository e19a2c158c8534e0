// The order in which the factor, scaling and discriminant routines take the
// eigenpairs that Jacobi or Eigen leave: the eigenvalues gathered from the
// diagonal, then sorted into descending order by selection.
#ifndef TAVREL_MODELS_EIGEN_ORDER_HPP
#define TAVREL_MODELS_EIGEN_ORDER_HPP

#include "tavrel.h"

#include <cstddef>

namespace tv::internal {

// ev[i] := a(i, i) for the n x n matrix a.
inline void gather_diagonal(const double* a, double* ev, tv_long n) noexcept {
    const std::ptrdiff_t nn = n;
    for (std::ptrdiff_t i = 0; i < nn; ++i) ev[i] = a[i + i * nn];
}

// For each position i, the first largest value among positions i..n-1 (a later
// one wins only when strictly larger, so a NaN never wins and is never
// replaced once it is the candidate) is swapped into place, and the same two
// columns of the n x n eigenvector matrix v are exchanged.
inline void sort_eigenpairs_descending(double* ev, double* v, tv_long n) noexcept {
    for (tv_long i = 0; i < n; ++i) {
        tv_long best = i;
        for (tv_long j = i + 1; j < n; ++j)
            if (ev[j] > ev[best]) best = j;
        if (best == i) continue;
        const double t = ev[i];
        ev[i] = ev[best];
        ev[best] = t;
        ColInterchange(v, n, i, best);
    }
}

}  // namespace tv::internal

#endif
