// The bisection inverse: the root search behind every inverse distribution
// function and every probability defined through an inverse.
//
// Given a monotone function F (rising or falling), a target p, a bracket
// [lo, hi] and a tolerance tol, each step is
//
//     fl  = p - F(lo)
//     mid = (lo + hi) / 2
//     f   = (p - F(mid)) * fl
//     f == 0 exactly      -> the result is mid at once (exact hit)
//     f > 0               -> lo = mid
//     otherwise (f < 0 or NaN) -> hi = mid
//     |lo - hi| > tol     -> next step, otherwise the result is mid
//
// so the result is always a midpoint, never an end of the bracket.  When
// p - F has no sign change on the bracket every step moves lo and the search
// runs to the upper end; p == F(lo) stops at the first midpoint.
//
// Two additions keep every search finite without changing any result that the
// steps above reach:
//   - F is a pure function of its argument, so F(lo) is carried over from the
//     step that moved lo to mid instead of being evaluated again: the same
//     value, half the evaluations.
//   - When the bracket is down to two adjacent doubles whose midpoint rounds to
//     the end that the step replaces, the step leaves (lo, hi) as it was; the
//     next step would repeat it forever, so the search ends there with that
//     midpoint (a tolerance finer than the spacing of doubles near the root,
//     or an infinite end of the bracket, leads there).  A cap far above the
//     2100 or so halvings that separate any two doubles guards against a
//     callable that is not pure.
#ifndef TAVREL_BISECTION_HPP
#define TAVREL_BISECTION_HPP

#include <cmath>
#include <utility>

namespace tv::internal {

// How a bisection search ended.
enum class bisection_end {
    exact_hit,  // (p - F(mid)) * (p - F(lo)) was exactly 0
    tolerance,  // |lo - hi| <= tol after the step
    stalled,    // the step left the bracket unchanged (see above)
    step_cap,   // only a callable that is not a pure function gets here
};

struct bisection_outcome {
    double root;        // the last midpoint
    int steps;          // midpoints formed, the last one included
    bisection_end end;  // why the search stopped
};

// Never reached by a pure F: 2^4096 halvings would outlast any bracket of doubles.
constexpr int kBisectionStepCap = 4096;

// The full search, with its step count and the reason it ended.  F is called
// as F(double) -> double.
template <class F>
bisection_outcome bisection_search(F&& dist, double target, double lo, double hi, double tol) noexcept {
    double fl = target - dist(lo);
    for (int step = 1;; ++step) {
        const double mid = (lo + hi) / 2;
        const double fm = target - dist(mid);
        const double f = fm * fl;
        if (f == 0) return {mid, step, bisection_end::exact_hit};
        const double old_lo = lo;
        const double old_hi = hi;
        if (f > 0) {
            lo = mid;
            fl = fm;  // p - F(lo) for the new lo
        } else {
            hi = mid;
        }
        if (!(std::fabs(lo - hi) > tol)) return {mid, step, bisection_end::tolerance};
        // Bit patterns would also tell -0 from +0, but F(-0) == F(+0) for the
        // searches here, and == keeps NaN ends from being taken for a stall.
        if (lo == old_lo && hi == old_hi) return {mid, step, bisection_end::stalled};
        if (step >= kBisectionStepCap) return {mid, step, bisection_end::step_cap};
    }
}

// The root alone: what every inverse routine returns.
template <class F>
double bisection_inverse(F&& dist, double target, double lo, double hi, double tol) noexcept {
    return bisection_search(std::forward<F>(dist), target, lo, hi, tol).root;
}

}  // namespace tv::internal

#endif
