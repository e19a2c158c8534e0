// 32-bit signed products and sums that wrap as two's complement arithmetic,
// for the sizes that the library's callers form in 32 bits (n*n, m*n, t^3 - t),
// without the undefined behaviour of signed overflow in C++.
#ifndef TAVREL_INT32_ARITH_HPP
#define TAVREL_INT32_ARITH_HPP

#include <cstdint>

namespace tv::internal {

constexpr std::int32_t mul32(std::int32_t a, std::int32_t b) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

constexpr std::int32_t add32(std::int32_t a, std::int32_t b) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

constexpr std::int32_t sub32(std::int32_t a, std::int32_t b) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// a * b as a double: the value of the 32-bit product wherever that product is
// in range, and the true product beyond, where the 32-bit one would wrap.
// Used for counts such as m * n that enter a statistic, not an index.
constexpr double exact_product(std::int32_t a, std::int32_t b) noexcept {
    return static_cast<double>(a) * static_cast<double>(b);
}

}  // namespace tv::internal

#endif
