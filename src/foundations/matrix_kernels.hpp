// The dense product kernel behind MatrixMultiplyMatrix, MatrixTMultiplyMatrix
// and MatrixMultiplyMatrixT.
#ifndef TAVREL_MATRIX_KERNELS_HPP
#define TAVREL_MATRIX_KERNELS_HPP

#include <cstddef>

namespace tv::internal {

// How the operands are stored; the result is always m x p, column-major, and
// n is the summed dimension.
enum class Layout {
    kAB,   // A is m x n, B is n x p: out = A B
    kAtB,  // A is n x m, B is n x p: out = A' B
    kABt,  // A is m x n, B is p x n: out = A B'
};

// out(i, j) = 0.0 + t_0 + t_1 + ... + t_{n-1}, t_s = A(i, s) B(s, j) in the
// orientation of `layout`, added left to right: the rounding of the literal
// triple loop.  m, p > 0; n <= 0 gives zeros.  out shares no storage with a, b.
void product(Layout layout, const double* a, const double* b, double* out, std::ptrdiff_t m, std::ptrdiff_t n,
             std::ptrdiff_t p) noexcept;

}  // namespace tv::internal

#endif
