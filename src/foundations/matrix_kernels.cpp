// Dense product kernel.
#include "foundations/matrix_kernels.hpp"

namespace tv::internal {

void product(Layout layout, const double* a, const double* b, double* out, std::ptrdiff_t m, std::ptrdiff_t n,
             std::ptrdiff_t p) noexcept {
    for (std::ptrdiff_t j = 0; j < p; ++j) {
        for (std::ptrdiff_t i = 0; i < m; ++i) {
            double acc = 0.0;
            for (std::ptrdiff_t s = 0; s < n; ++s) {
                double x, y;
                switch (layout) {
                case Layout::kAB: x = a[i + s * m]; y = b[s + j * n]; break;
                case Layout::kAtB: x = a[s + i * n]; y = b[s + j * n]; break;
                default: x = a[i + s * m]; y = b[j + s * p]; break;
                }
                acc = acc + x * y;
            }
            out[i + j * m] = acc;
        }
    }
}

}  // namespace tv::internal
