// The normal quantile shared by the confidence intervals of the 2x2 and
// diagnostic-accuracy routines: each interval runs from estimate - z s to
// estimate + z s (on the log scale for the ratios).
#ifndef TAVREL_CONFIDENCE_INTERVAL_HPP
#define TAVREL_CONFIDENCE_INTERVAL_HPP

#include "tavrel.h"

namespace tv::internal {

// z = InverseNormalDistribution((1 + conf) / 2) for a confidence level conf in (0, 1).
inline double interval_z(double conf) noexcept { return InverseNormalDistribution((1.0 + conf) / 2.0); }

// lo = estimate - z s and hi = estimate + z s, unclamped.
inline void symmetric_interval(double estimate, double z, double s, double* lo, double* hi) noexcept {
    *lo = estimate - z * s;
    *hi = estimate + z * s;
}

}  // namespace tv::internal

#endif
