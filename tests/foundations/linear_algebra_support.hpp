// Test helpers for the elimination, eigen and factorisation tests: column-major
// matrices written row by row, random fixtures, and the x87 control word.
#ifndef TAVREL_TESTS_LINEAR_ALGEBRA_SUPPORT_HPP
#define TAVREL_TESTS_LINEAR_ALGEBRA_SUPPORT_HPP

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "support/check.hpp"

namespace latest {

// A column-major n x c matrix from its rows written out row by row.
inline std::vector<double> by_rows(int rows, int cols, std::vector<double> row_major) {
    std::vector<double> m(static_cast<std::size_t>(rows) * cols);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) m[i + static_cast<std::size_t>(j) * rows] = row_major[i * cols + j];
    return m;
}

// A random symmetric n x n matrix.  `ties` draws small integers so that equal
// magnitudes (and +-0) occur; otherwise standard normal values.
inline std::vector<double> random_symmetric(int n, std::mt19937_64& rng, bool ties) {
    std::normal_distribution<double> normal;
    std::uniform_int_distribution<int> small(-3, 3);
    std::vector<double> a(static_cast<std::size_t>(n) * n);
    for (int j = 0; j < n; ++j) {
        for (int i = j; i < n; ++i) {
            double x = ties ? static_cast<double>(small(rng)) : normal(rng);
            if (ties && x == 0.0 && (rng() & 1)) x = -0.0;
            a[i + static_cast<std::size_t>(j) * n] = x;
            a[j + static_cast<std::size_t>(i) * n] = x;
        }
    }
    return a;
}

inline std::vector<double> random_matrix(int rows, int cols, std::mt19937_64& rng) {
    std::normal_distribution<double> normal;
    std::vector<double> a(static_cast<std::size_t>(rows) * cols);
    for (auto& x : a) x = normal(rng);
    return a;
}

// Element-wise bit equality; any NaN equals any NaN (the sign and payload of a
// NaN depend on operand order inside the processor, not on the algorithm).
inline ::testing::AssertionResult same_bits(const std::vector<double>& actual, const std::vector<double>& expected) {
    if (actual.size() != expected.size()) return ::testing::AssertionFailure() << "sizes differ";
    for (std::size_t q = 0; q < actual.size(); ++q) {
        if (actual[q] != actual[q] && expected[q] != expected[q]) continue;
        if (tvtest::bits(actual[q]) != tvtest::bits(expected[q]))
            return ::testing::AssertionFailure() << "element " << q << ": got " << tvtest::show(actual[q])
                                                 << ", expected " << tvtest::show(expected[q]);
    }
    return ::testing::AssertionSuccess();
}

#if defined(__i386__) || defined(__x86_64__)
inline std::uint16_t x87_control_word() {
    std::uint16_t cw;
    __asm__ __volatile__("fnstcw %0" : "=m"(cw) : : "memory");
    return cw;
}
inline void set_x87_control_word(std::uint16_t cw) { __asm__ __volatile__("fldcw %0" : : "m"(cw) : "memory"); }

// Runs the scope with the x87 precision-control field set to `bits_code`
// (0x300: 64-bit significands, 0x200: 53-bit), restoring it afterwards.
class x87_precision_scope {
public:
    explicit x87_precision_scope(std::uint16_t bits_code) : saved_(x87_control_word()) {
        set_x87_control_word(static_cast<std::uint16_t>((saved_ & ~0x0300u) | bits_code));
    }
    ~x87_precision_scope() { set_x87_control_word(saved_); }

private:
    std::uint16_t saved_;
};
#endif

// The 10 bytes of an x87 extended value: 64-bit significand with its explicit
// integer bit, then sign and 15-bit exponent, little-endian.
struct extended_bytes {
    std::uint64_t significand;
    std::uint16_t sign_exponent;
};

// The extended value equal to a finite, normal or zero double.
inline extended_bytes extended_from_double(double d) {
    std::uint64_t b = tvtest::bits(d);
    const std::uint16_t sign = static_cast<std::uint16_t>((b >> 63) << 15);
    const int exponent = static_cast<int>((b >> 52) & 0x7ff);
    const std::uint64_t fraction = b & ((std::uint64_t{1} << 52) - 1);
    if (exponent == 0 && fraction == 0) return {0, sign};
    return {(std::uint64_t{1} << 63) | (fraction << 11), static_cast<std::uint16_t>(sign | (exponent - 1023 + 16383))};
}

inline void store_extended(unsigned char* slot, extended_bytes e) {
    std::memcpy(slot, &e.significand, 8);
    std::memcpy(slot + 8, &e.sign_exponent, 2);
}

inline extended_bytes load_extended(const unsigned char* slot) {
    extended_bytes e;
    std::memcpy(&e.significand, slot, 8);
    std::memcpy(&e.sign_exponent, slot + 8, 2);
    return e;
}

}  // namespace latest

#endif
