// Shared test support: bit-exact comparison, named tolerances and guarded
// arrays that detect writes outside the caller's elements.
#ifndef TAVREL_TESTS_CHECK_HPP
#define TAVREL_TESTS_CHECK_HPP

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace tvtest {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

inline std::uint64_t bits(double x) {
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

inline double from_bits(std::uint64_t b) {
    double x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

inline std::string show(double x) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g [0x%016llx]", x, static_cast<unsigned long long>(bits(x)));
    return buf;
}

// Distance in units in the last place between two doubles: the number of
// representable doubles from one to the other (+0.0 and -0.0 are one apart).
inline double ulp_distance(double a, double b) {
    if (bits(a) == bits(b)) return 0.0;
    if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<double>::infinity();
    // Map the doubles monotonically onto unsigned integers, then subtract exactly.
    auto key = [](double x) {
        const std::uint64_t k = bits(x);
        return (k >> 63) != 0 ? ~k : k | (std::uint64_t{1} << 63);
    };
    const std::uint64_t ka = key(a), kb = key(b);
    return static_cast<double>(ka > kb ? ka - kb : kb - ka);
}

// A named tolerance: exact (bit pattern, NaN equals NaN), ulps(n), rel(x), abs(x).
struct Tolerance {
    enum Kind { kExact, kUlps, kRel, kAbs } kind;
    double amount;
    std::string name() const {
        char buf[48];
        switch (kind) {
            case kExact: return "exact";
            case kUlps: std::snprintf(buf, sizeof buf, "ulps(%g)", amount); return buf;
            case kRel: std::snprintf(buf, sizeof buf, "rel(%g)", amount); return buf;
            default: std::snprintf(buf, sizeof buf, "abs(%g)", amount); return buf;
        }
    }
};
inline Tolerance exact() { return {Tolerance::kExact, 0.0}; }
inline Tolerance ulps(double n) { return {Tolerance::kUlps, n}; }
inline Tolerance rel(double x) { return {Tolerance::kRel, x}; }
inline Tolerance abs_tol(double x) { return {Tolerance::kAbs, x}; }

inline ::testing::AssertionResult within(double actual, double expected, Tolerance tol) {
    bool ok;
    if (std::isnan(expected) || std::isnan(actual)) {
        ok = std::isnan(expected) && std::isnan(actual);
    } else {
        switch (tol.kind) {
            case Tolerance::kExact: ok = bits(actual) == bits(expected); break;
            case Tolerance::kUlps: ok = ulp_distance(actual, expected) <= tol.amount; break;
            case Tolerance::kRel:
                ok = actual == expected || std::fabs(actual - expected) <= tol.amount * std::fabs(expected);
                break;
            default: ok = actual == expected || std::fabs(actual - expected) <= tol.amount; break;
        }
    }
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << show(actual) << ", expected " << show(expected)
                                         << " within " << tol.name();
}

// The bit pattern of `actual` must equal `expected`: used where all three
// builds must agree to the last bit.
#define EXPECT_BITS(actual, expected) EXPECT_TRUE(::tvtest::within((actual), (expected), ::tvtest::exact()))

// An array of n elements surrounded by guard cells holding a sentinel; intact()
// tells whether anything outside the n elements was written.
template <class T>
class Guarded {
public:
    static constexpr int kGuard = 8;
    Guarded(std::size_t n, T fill, T sentinel)
        : cells_(n + 2 * kGuard, sentinel), n_(n), sentinel_(sentinel) {
        for (std::size_t i = 0; i < n; ++i) cells_[kGuard + i] = fill;
    }
    Guarded(const std::vector<T>& values, T sentinel)
        : cells_(values.size() + 2 * kGuard, sentinel), n_(values.size()), sentinel_(sentinel) {
        for (std::size_t i = 0; i < n_; ++i) cells_[kGuard + i] = values[i];
    }
    T* data() { return cells_.data() + kGuard; }
    T& operator[](std::size_t i) { return cells_[kGuard + i]; }
    std::size_t size() const { return n_; }
    bool intact() const {
        for (int i = 0; i < kGuard; ++i) {
            if (std::memcmp(&cells_[i], &sentinel_, sizeof(T)) != 0) return false;
            if (std::memcmp(&cells_[kGuard + n_ + i], &sentinel_, sizeof(T)) != 0) return false;
        }
        return true;
    }

private:
    std::vector<T> cells_;
    std::size_t n_;
    T sentinel_;
};

}  // namespace tvtest

#endif
