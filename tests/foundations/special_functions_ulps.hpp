// Exact ulp distances for the special-function tests.
//
// tvtest::ulp_distance converts the 64-bit ordering keys to double before it
// subtracts them, and those keys (about 4.6e18 for doubles near 1) are spaced
// 512 apart as doubles: distances below a few hundred ulps come out as 0 or
// 512.  These helpers subtract the keys as integers.
#ifndef TAVREL_TESTS_SPECIAL_FUNCTIONS_ULPS_HPP
#define TAVREL_TESTS_SPECIAL_FUNCTIONS_ULPS_HPP

#include "support/check.hpp"

#include <cmath>
#include <cstdint>

namespace sftest {

// Distance in ulps between two non-NaN doubles (+0 and -0 are 1 apart).
inline std::uint64_t exact_ulps(double a, double b) {
    auto key = [](double x) {
        const std::uint64_t u = tvtest::bits(x);
        return (u >> 63) ? ~u + 1 + (std::uint64_t{1} << 63) : u + (std::uint64_t{1} << 63);
    };
    const std::uint64_t ka = key(a), kb = key(b);
    return ka > kb ? ka - kb : kb - ka;
}

inline ::testing::AssertionResult within_ulps(double actual, double expected, std::uint64_t n) {
    if (std::isnan(actual) || std::isnan(expected)) {
        if (std::isnan(actual) && std::isnan(expected)) return ::testing::AssertionSuccess();
    } else if (exact_ulps(actual, expected) <= n) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "got " << tvtest::show(actual) << ", expected " << tvtest::show(expected)
                                         << " within " << n << " ulps";
}

}  // namespace sftest

#endif
