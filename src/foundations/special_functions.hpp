// Internal entry points of the special functions for the routines built on
// them, where the exported value (kept in [0, 1]) would differ.
#ifndef TAVREL_SPECIAL_FUNCTIONS_HPP
#define TAVREL_SPECIAL_FUNCTIONS_HPP

namespace tv::internal {

// I_x(a, b) exactly as BDistribution computes it, before the result is kept
// in [0, 1].  TDistribution and FDistribution are formed from this value.
double incomplete_beta(double a, double b, double x) noexcept;

// The 15-term Kuiper series 1 - S exactly as KuiperDistribution computes it,
// before it is kept in [0, 1]: above 1 below x = 0.084, where the terms
// overshoot, which the class-count search reads as samples too close to tell
// apart.
double kuiper_series(double x) noexcept;

}  // namespace tv::internal

#endif
