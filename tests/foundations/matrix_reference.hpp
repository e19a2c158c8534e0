// Reference loops and data for the matrix product tests: the literal triple
// loops the fast kernels must reproduce bit for bit, and data that makes any
// other order of summation visible.
#ifndef TAVREL_TESTS_MATRIX_REFERENCE_HPP
#define TAVREL_TESTS_MATRIX_REFERENCE_HPP

#include "support/check.hpp"

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace tvtest::matrix {

// Each element set to 0.0 in the output, then A*B terms added in increasing
// order of the summed index.
inline void naive_ab(const double* a, const double* b, double* out, int m, int n, int p) {
    for (int j = 0; j < p; ++j)
        for (int i = 0; i < m; ++i) {
            out[i + j * m] = 0.0;
            for (int s = 0; s < n; ++s) out[i + j * m] = out[i + j * m] + a[i + s * m] * b[s + j * n];
        }
}

inline void naive_atb(const double* a, const double* b, double* out, int m, int n, int p) {
    for (int j = 0; j < p; ++j)
        for (int i = 0; i < m; ++i) {
            out[i + j * m] = 0.0;
            for (int s = 0; s < n; ++s) out[i + j * m] = out[i + j * m] + a[s + i * n] * b[s + j * n];
        }
}

inline void naive_abt(const double* a, const double* b, double* out, int m, int n, int p) {
    for (int j = 0; j < p; ++j)
        for (int i = 0; i < m; ++i) {
            out[i + j * m] = 0.0;
            for (int s = 0; s < n; ++s) out[i + j * m] = out[i + j * m] + a[i + s * m] * b[j + s * p];
        }
}

inline bool same_bits(double x, double y) {
    if (std::isnan(x) && std::isnan(y)) return true;
    return std::memcmp(&x, &y, sizeof x) == 0;
}

// Values spread over many binades with both signs, exact zeros of both signs,
// subnormals and, at rate `special`, NaN and infinities: sums of such terms
// round differently in almost any other order.
inline std::vector<double> random_data(std::mt19937_64& rng, std::size_t count, double special) {
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> expo(-40, 40);
    std::uniform_real_distribution<double> pick(0.0, 1.0);
    std::vector<double> x(count);
    for (auto& v : x) {
        const double u = pick(rng);
        if (u < special) {
            const double w = pick(rng);
            v = w < 0.4 ? kNaN : (w < 0.7 ? kInf : -kInf);
        } else if (u < 0.03) {
            v = u < 0.015 ? 0.0 : -0.0;
        } else if (u < 0.035) {
            v = std::ldexp(unit(rng), -1060);  // subnormal
        } else {
            v = std::ldexp(unit(rng), expo(rng));
        }
    }
    return x;
}

}  // namespace tvtest::matrix

#endif
