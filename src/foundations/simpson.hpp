// The composite Simpson rule shared by the distributions that have no closed
// form (studentized maximum modulus, range of normals, studentized range).
//
// Each instance fixes an interval, an even number N of subintervals (N/2
// panels of width w = 2(hi - lo)/N) and the way the final weight w/6 is
// applied.  The points advance by repeated addition and the sums are formed
// in a fixed order, so every build rounds alike and each instance evaluates
// its integrand exactly N + 1 times:
//
//   e = lo + w, m = lo + w/2;  for i = 1, 3, ... while i < N - 1:
//       S_end = f(e) + S_end;  S_mid = f(m) + S_mid;  e += w;  m += w;
//   T = 4 (f(m) + S_mid) + ((f(lo) + f(hi)) + (S_end + S_end)),
//
// with f taken at lo, then hi, then the last midpoint m, and the integral
// T w/6 or (T/6) w as the instance says.
#ifndef TAVREL_SIMPSON_HPP
#define TAVREL_SIMPSON_HPP

namespace tv::internal {

// Where the final weight w/6 meets the weighted sum T.
enum class simpson_weight {
    times_width_over_six,  // (T * w) / 6
    sixth_times_width,     // (T / 6) * w
};

struct simpson_panels {
    double lo;
    double hi;
    int subintervals;  // N, even; the loop count is fixed by it, never by data
    simpson_weight weight;
};

template <class F>
double simpson_panel_rule(const simpson_panels& rule, F&& f) noexcept {
    const double lo = rule.lo;
    const double hi = rule.hi;
    const int n = rule.subintervals;
    const double w = ((hi - lo) + (hi - lo)) / static_cast<double>(n);
    double e = lo + w;
    double m = w / 2.0 + lo;
    double s_end = 0.0;
    double s_mid = 0.0;
    for (int i = 1; i < n - 1; i += 2) {
        s_end = f(e) + s_end;
        s_mid = f(m) + s_mid;
        e = e + w;
        m = m + w;
    }
    const double f_lo = f(lo);
    const double f_hi = f(hi);
    const double f_m = f(m);
    const double t = 4.0 * (f_m + s_mid) + ((f_lo + f_hi) + (s_end + s_end));
    if (rule.weight == simpson_weight::times_width_over_six) return t * w / 6.0;
    return (t / 6.0) * w;
}

}  // namespace tv::internal

#endif
