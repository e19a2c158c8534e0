// Probabilities kept in [0, 1].
//
// A probability formed as 1 - S, or by a truncated series, can leave the
// unit interval by rounding or truncation (1 - S = -6e-11 where S rounds a
// little above 1).  The routines that return or write a probability pass it
// through unit_interval at the boundary: a value already in [0, 1] keeps its
// bits, one below 0 becomes 0, one above 1 becomes 1, and NaN stays NaN.
// Internal callers keep the unclamped value, so no other result changes.
#ifndef TAVREL_UNIT_INTERVAL_HPP
#define TAVREL_UNIT_INTERVAL_HPP

namespace tv::internal {

constexpr double unit_interval(double p) noexcept {
    if (p < 0.0) return 0.0;
    if (p > 1.0) return 1.0;
    return p;
}

}  // namespace tv::internal

#endif
