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
#include <cstdint>
#include <limits>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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


// ---- the same search with fewer evaluations ----
//
// The steps above depend on F only through the sign of (p - F(mid)) * fl and
// whether that product is 0.  Where the side of a midpoint is certain, F need
// not be evaluated there: bisection_search_certified replays the steps one by
// one, with the same midpoints, tests and endings, and evaluates F only at the
// midpoints whose side is not certain (and at lo when the exact product is
// needed).  Its result, step count and ending are those of bisection_search.
//
// What makes a side certain.  The caller states how far its computed F may
// stray from monotone: for points y farther from the root than an evaluated
// point a, on the same side and with no break point between them,
//     rising F:  y < a  ->  F(y) <= F(a) + margin(a, F(a)),
//                y > a  ->  F(y) >= F(a) - margin(a, F(a)),
// (falling F the other way round), and across each break point the bound
// loosens by `jump`.  The margins cover the rounding of F's last operations,
// the change in the number of series or fraction terms from one argument to
// the next, and the switch between two formulas (a break point); each is set
// well above the largest such effect (see the callers).  Then, writing
// g(x) = (p - F(x)) for a rising F and -(p - F(x)) for a falling one, an
// evaluated a with g(a) - margin > 0 proves g(y) > 0, with |p - F(y)| at least
// g(a) - margin, for every y <= a; one with g(b) + margin < 0 proves g(y) < 0
// for every y >= b.  A midpoint so covered has p - F(mid) of known sign and
// known nonzero size, so F(mid) is never NaN or exactly p there, and the
// product with fl has a known sign; it cannot underflow to 0 when the product
// of the two lower bounds exceeds 2^-1000 (otherwise both factors are made
// exact).  Nothing else of F enters the steps, so a decided step moves the
// same end as the written one.
//
// Where the certificates come from: before the replay a few probes locate the
// root, starting from the caller's prediction (any guess; a poor one costs
// evaluations, never correctness): pairs of points h either side of the
// estimate, the next estimate the secant through the pair, until two probes
// certify opposite sides.  Targets that are NaN or infinite, brackets that are
// not finite with lo < hi, and a certificate that contradicts another (F not
// within its margins) fall back to evaluating every midpoint.
struct bisection_model {
    bool rising = true;                                     // F rises with its argument
    double prediction = std::numeric_limits<double>::quiet_NaN();  // a guess of the root
    double breaks[2] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
    double jump = 0;  // how far F may move against its direction at a break point
    // A proved band: g(x) >= band_bound for x <= band_lo and g(x) <= -band_bound
    // for x >= band_hi (NaN ends: no band).  It replaces the probes.
    double band_lo = std::numeric_limits<double>::quiet_NaN();
    double band_hi = std::numeric_limits<double>::quiet_NaN();
    double band_bound = 0;
};

namespace bisection_detail {

// One evaluated point that proves the sign of g beyond it.
struct certificate {
    double x = std::numeric_limits<double>::quiet_NaN();
    double g = 0;       // g(x), exact
    double margin = 0;  // margin(x, F(x))
};

// The sign of p - F(x) where it is known, with a lower bound on its size.
struct known_side {
    int sign = 0;      // +1, -1, or 0 where not certain
    double bound = 0;  // |p - F(x)| >= bound when sign != 0
};

// The certificates nearest the root, one per side and per stretch between
// break points (one far beyond a break still decides what lies beyond it).
class certifier {
public:
    explicit certifier(const bisection_model& m) noexcept : model_(m) {
        if (m.band_lo < m.band_hi && m.band_bound > 0) {
            const double inf = std::numeric_limits<double>::infinity();
            pos_cover_[3] = {m.band_lo, -inf, m.band_bound};
            neg_cover_[3] = {m.band_hi, inf, m.band_bound};
        }
    }
    bool has_band() const noexcept { return !std::isnan(pos_cover_[3].near); }

    bool consistent() const noexcept { return consistent_; }
    bool have_pos() const noexcept { return !std::isnan(pos_x()); }
    bool have_neg() const noexcept { return !std::isnan(neg_x()); }
    // The nearest points of each side (NaN if none).
    double pos_x() const noexcept {
        double x = std::numeric_limits<double>::quiet_NaN();
        for (const certificate& c : pos_)
            if (!(c.x <= x)) x = std::isnan(c.x) ? x : c.x;
        return x;
    }
    double neg_x() const noexcept {
        double x = std::numeric_limits<double>::quiet_NaN();
        for (const certificate& c : neg_)
            if (!(c.x >= x)) x = std::isnan(c.x) ? x : c.x;
        return x;
    }

    // Takes the evaluated F(x) (x finite) with p - F(x) = d.  A value that
    // contradicts what the certificates claim marks them unusable.
    void record(double x, double Fx, double d, double margin) noexcept {
        const known_side claimed = side(x);
        if (claimed.sign != 0 && !(d * claimed.sign >= claimed.bound)) consistent_ = false;
        if (!std::isfinite(Fx) || !std::isfinite(d) || !(margin >= 0)) return;
        const double g = model_.rising ? d : -d;
        certificate& p = pos_[stretch(x)];
        certificate& n = neg_[stretch(x)];
        if (g - margin > 0) {
            if (have_neg() && !(x < neg_x())) consistent_ = false;
            if (!(x <= p.x)) p = {x, g, margin};
        } else if (g + margin < 0) {
            if (have_pos() && !(x > pos_x())) consistent_ = false;
            if (!(x >= n.x)) n = {x, g, margin};
        }
        refresh();
    }

    // The side of p - F(y) that the certificates prove, if any.
    known_side side(double y) const noexcept {
        if (!consistent_) return {};
        for (const cover& c : pos_cover_)
            if (y <= c.near && y > c.far) return {model_.rising ? 1 : -1, c.bound};
        for (const cover& c : neg_cover_)
            if (y >= c.near && y < c.far) return {model_.rising ? -1 : 1, c.bound};
        return {};
    }

    // The decided stretch holding y (closed, [a, b]) and its side; false if
    // none.  With y NaN: the stretch of side `sign` nearest the root.
    bool stretch_of(double y, int sign, double* a, double* b, known_side* k) const noexcept {
        if (!consistent_) return false;
        const int pos_sign = model_.rising ? 1 : -1;
        const cover* best = nullptr;
        bool best_pos = false;
        for (const cover& c : pos_cover_) {
            if (std::isnan(c.near)) continue;
            if (std::isnan(y) ? sign == pos_sign && (!best || c.near > best->near) : y <= c.near && y > c.far) {
                best = &c;
                best_pos = true;
            }
        }
        for (const cover& c : neg_cover_) {
            if (std::isnan(c.near)) continue;
            if (std::isnan(y) ? sign == -pos_sign && (!best || c.near < best->near) : y >= c.near && y < c.far) {
                best = &c;
                best_pos = false;
            }
        }
        if (!best) return false;
        const double inf = std::numeric_limits<double>::infinity();
        if (best_pos) {
            *a = std::nextafter(best->far, inf);
            *b = best->near;
        } else {
            *a = best->near;
            *b = std::nextafter(best->far, -inf);
        }
        *k = {best_pos ? pos_sign : -pos_sign, best->bound};
        return true;
    }

    // A break point is taken a little wide: the formula's own switch may sit
    // an ulp or two from the value given.
    static double break_width(double t) noexcept { return std::fabs(t) * 0x1p-30 + 0x1p-60; }

private:
    // What one certificate decides: the points from `near` (its own) out to
    // `far` (excluded), with |p - F| at least `bound` there.  Each break point
    // passed costs `jump`; the cover ends at the first one it cannot afford.
    struct cover {
        double near = std::numeric_limits<double>::quiet_NaN();
        double far = std::numeric_limits<double>::quiet_NaN();
        double bound = 0;
    };

    cover make_cover(const certificate& c, bool pos) const noexcept {
        cover v;
        const double own = pos ? c.g - c.margin : -c.g - c.margin;
        if (std::isnan(c.x) || !(own > 0)) return v;
        const double inf = std::numeric_limits<double>::infinity();
        v.near = c.x;
        v.far = pos ? -inf : inf;
        v.bound = own;
        // Break points beyond c.x, nearest first (there are at most two).
        double t[2];
        int n = 0;
        for (double b : model_.breaks) {
            if (std::isnan(b)) continue;
            const double w = break_width(b);
            if (pos ? b - w <= c.x : b + w >= c.x) t[n++] = b;
        }
        if (n == 2 && (pos ? t[1] > t[0] : t[1] < t[0])) std::swap(t[0], t[1]);
        for (int k = 0; k < n; ++k) {
            const double after = v.bound - model_.jump;
            if (!(after > 0)) {
                v.far = pos ? t[k] + break_width(t[k]) : t[k] - break_width(t[k]);
                break;
            }
            v.bound = after;
        }
        return v;
    }

    void refresh() noexcept {
        for (int k = 0; k < 3; ++k) {
            pos_cover_[k] = make_cover(pos_[k], true);
            neg_cover_[k] = make_cover(neg_[k], false);
        }
    }

    int stretch(double x) const noexcept {
        int k = 0;
        for (double t : model_.breaks)
            if (x > t + break_width(t)) ++k;
        return k;
    }

    bisection_model model_;
    certificate pos_[3], neg_[3];
    cover pos_cover_[4], neg_cover_[4];  // the last: the proved band, if any
    bool consistent_ = true;
};

// One decided step on sum = lo + hi: with sum in [s0, s1] lo moves to
// sum / 2, with sum in [o0, o1] hi does; otherwise neither (the caller then
// leaves the loop).  Written with masks: which end moves is as good as
// random, and a branch on it would be mispredicted half the time.
inline void move_end(double sum, double s0, double s1, double o0, double o1, double* lo, double* hi, bool* same,
                     bool* other) noexcept {
#if defined(__SSE2__)
    const __m128d m = _mm_set_sd(sum);
    const __m128d mid = _mm_mul_sd(m, _mm_set_sd(0.5));
    const __m128d in_same = _mm_and_pd(_mm_cmpge_sd(m, _mm_set_sd(s0)), _mm_cmple_sd(m, _mm_set_sd(s1)));
    const __m128d in_other = _mm_and_pd(_mm_cmpge_sd(m, _mm_set_sd(o0)), _mm_cmple_sd(m, _mm_set_sd(o1)));
    *lo = _mm_cvtsd_f64(_mm_or_pd(_mm_and_pd(in_same, mid), _mm_andnot_pd(in_same, _mm_set_sd(*lo))));
    *hi = _mm_cvtsd_f64(_mm_or_pd(_mm_and_pd(in_other, mid), _mm_andnot_pd(in_other, _mm_set_sd(*hi))));
    *same = (_mm_movemask_pd(in_same) & 1) != 0;
    *other = (_mm_movemask_pd(in_other) & 1) != 0;
#else
    *same = (sum >= s0) & (sum <= s1);
    *other = (sum >= o0) & (sum <= o1);
    if (*same) *lo = sum / 2;
    if (*other) *hi = sum / 2;
#endif
}

// Index bounds of the grid points n·u (nl <= n <= nh, all exact) with
// n·u <= x (the largest such n, nl - 1 if none) and with n·u >= x (the
// smallest, nh + 1 if none).
inline std::int64_t grid_at_most(double x, double u, std::int64_t nl, std::int64_t nh) noexcept {
    if (!(x >= static_cast<double>(nl) * u)) return nl - 1;
    if (x >= static_cast<double>(nh) * u) return nh;
    std::int64_t n = static_cast<std::int64_t>(std::floor(x / u));
    n = n < nl ? nl : n > nh ? nh : n;
    while (n < nh && static_cast<double>(n + 1) * u <= x) ++n;
    while (n > nl && static_cast<double>(n) * u > x) --n;
    return n;
}
inline std::int64_t grid_at_least(double x, double u, std::int64_t nl, std::int64_t nh) noexcept {
    if (!(x <= static_cast<double>(nh) * u)) return nh + 1;
    if (x <= static_cast<double>(nl) * u) return nl;
    std::int64_t n = static_cast<std::int64_t>(std::ceil(x / u));
    n = n < nl ? nl : n > nh ? nh : n;
    while (n > nl && static_cast<double>(n - 1) * u >= x) --n;
    while (n < nh && static_cast<double>(n) * u < x) ++n;
    return n;
}

// The integer search of grid_run in closed form.  From [l, h] = [0, 2^K],
// each midpoint n = (l + h)/2 at most a sets l = n, else one in [b0, b1]
// sets h = n, else the search stops at n; it ends after K steps.  With c = a
// clamped to [0, 2^K - 1] (the midpoints lie in [1, 2^K - 1]), the midpoints
// at most c are those that set l, one for each one bit of c, and those above
// c are, in order, n_t = (c with bits t and below cleared) + 2^t for each zero
// bit t of c from the top: decreasing.  So the search stops at the first n_t
// when that is above b1 or below b0, else at the first n_t below b0, which is
// the number of (c, b0) with the most trailing zeros; without a stop the
// last midpoint is c | 1.  A stop at n with t trailing zeros happens at level
// K - t, with l = n - 2^t and h = n + 2^t; l has moved when c has a one bit
// above t.
struct grid_path {
    std::int64_t n;  // the last midpoint
    int level;       // its step, 1..K
    bool stopped;    // at n, which neither bound decides
    bool lo_moved;   // some midpoint set l
};

inline grid_path grid_descent(std::int64_t a, std::int64_t b0, std::int64_t b1, int K) noexcept {
    const std::int64_t top = std::int64_t{1} << K;
    const std::int64_t c = a < 0 ? 0 : a >= top ? top - 1 : a;
    const auto stop_at = [&](std::int64_t n) {
        const int t = __builtin_ctzll(static_cast<std::uint64_t>(n));
        return grid_path{n, K - t, true, (c >> (t + 1)) != 0};
    };
    const grid_path end{c | 1, K, false, c != 0};
    const std::uint64_t zeros = ~static_cast<std::uint64_t>(c) & static_cast<std::uint64_t>(top - 1);
    if (zeros == 0) return end;
    const int t = 63 - __builtin_clzll(zeros);
    const std::int64_t first = ((c >> (t + 1)) << (t + 1)) | (std::int64_t{1} << t);
    if (first > b1 || first < b0) return stop_at(first);
    const std::int64_t u0 = c + 1, u1 = b0 - 1;
    if (u0 > u1) return end;
    if (u0 == u1) return stop_at(u0);
    // u0 and u1 share the bits above hb; the prefix followed by zeros, or by a
    // one at hb and zeros, is the number of [u0, u1] with the most trailing zeros.
    const int hb = 63 - __builtin_clzll(static_cast<std::uint64_t>(u0 ^ u1));
    const std::int64_t prefix = (u1 >> (hb + 1)) << (hb + 1);
    return stop_at(prefix >= u0 ? prefix : prefix | (std::int64_t{1} << hb));
}

// The decided steps in integers, where that is exact: when lo and hi are
// multiples nl·u and nh·u of u = (hi - lo)/2^K, K the steps left before the
// tolerance test ends the search, and every n·u between them is a double,
// each midpoint (lo + hi)/2 is the grid point (nl + nh)/2 exactly, so the
// steps are those of a binary search over the integers: one comparison with
// an index bound instead of a floating-point chain.  A midpoint at most
// same1 moves lo, one in [other0, other1] moves hi.  Returns true with the
// outcome when the tolerance ends the search; otherwise leaves lo, hi, mid
// and step at the first midpoint in neither stretch (unchanged when the grid
// is not exact).
inline bool grid_run(double& lo, double& hi, double& mid, int& step, double tol, double same1, double other0,
                     double other1, bool& lo_moved, bisection_outcome* done) noexcept {
    const double width = hi - lo;
    if (!(width > 0) || !std::isfinite(width)) return false;
    int K = 0;
    double w = width;
    do {
        w *= 0.5;
        ++K;
    } while (w > tol && K < 53);
    if (w > tol || step + K > kBisectionStepCap) return false;
    const double u = std::ldexp(width, -K);
    if (!(u >= 0x1p-1000)) return false;
    const double nl_d = lo / u;
    if (!(std::fabs(nl_d) < 0x1p52) || nl_d != std::floor(nl_d)) return false;
    const std::int64_t nl = static_cast<std::int64_t>(nl_d);
    const std::int64_t nh = nl + (std::int64_t{1} << K);
    if (static_cast<double>(nl) * u != lo || static_cast<double>(nh) * u != hi) return false;
    // Every n·u exact: the odd part of u's significand times |n| below 2^53.
    int e;
    std::uint64_t odd = static_cast<std::uint64_t>(std::frexp(u, &e) * 0x1p53);
    while ((odd & 1) == 0) odd >>= 1;
    const std::int64_t most = (nl < 0 ? -nl : nl) > (nh < 0 ? -nh : nh) ? (nl < 0 ? -nl : nl) : (nh < 0 ? -nh : nh);
    if (!(static_cast<double>(most) * static_cast<double>(odd) < 0x1p53)) return false;
    const std::int64_t ia = grid_at_most(same1, u, nl, nh);
    const std::int64_t ib0 = grid_at_least(other0, u, nl, nh), ib1 = grid_at_most(other1, u, nl, nh);
    // Indices from nl, so that every one is in [0, 2^K]; a bound below nl
    // becomes -1 (as signed), one above nh 2^K + 1.
    const std::int64_t a = ia - nl, b0 = ib0 - nl, b1 = ib1 - nl;
    const grid_path path = grid_descent(a, b0, b1, K);
    lo_moved |= path.lo_moved;
    if (!path.stopped) {
        *done = {static_cast<double>(path.n + nl) * u, step + K - 1, bisection_end::tolerance};
        return true;
    }
    const std::int64_t half = std::int64_t{1} << (K - path.level);
    lo = static_cast<double>(path.n - half + nl) * u;
    hi = static_cast<double>(path.n + half + nl) * u;
    mid = static_cast<double>(path.n + nl) * u;
    step += path.level - 1;
    return false;
}

// Products of lower bounds above this cannot round to 0.
constexpr double kSafeProduct = 0x1p-1000;

}  // namespace bisection_detail

// The search of bisection_search, evaluating F only where the certificates
// leave the side of a midpoint open.  margin is called as
// margin(x, F(x)) -> double (see above).
template <class F, class M>
bisection_outcome bisection_search_certified(F&& dist, double target, double lo, double hi, double tol,
                                             const bisection_model& model, M&& margin) noexcept {
    using namespace bisection_detail;
    if (!std::isfinite(target) || !std::isfinite(lo) || !std::isfinite(hi) || !(lo < hi))
        return bisection_search(dist, target, lo, hi, tol);

    certifier cert(model);
    const auto evaluate = [&](double x) {
        const double Fx = dist(x);
        const double d = target - Fx;
        cert.record(x, Fx, d, margin(x, Fx));
        return d;
    };
    const double lo0 = lo, hi0 = hi;

    // Locate the root: pairs of probes around an estimate.
    {
        double estimate = model.prediction;
        double h = std::fabs(tol) / 16;
        bool ends_probed = false;
        for (int round = 0; round < 6 && cert.consistent() && !cert.has_band(); ++round) {
            const double left = cert.have_pos() ? cert.pos_x() : lo0;
            const double right = cert.have_neg() ? cert.neg_x() : hi0;
            if (cert.have_pos() && cert.have_neg() && right - left <= std::fabs(tol) / 8) break;
            // Every midpoint already on one side: nothing left to locate.
            if (cert.side(lo0).sign != 0 && cert.side(hi0).sign != 0 &&
                cert.side(lo0).sign == cert.side(hi0).sign)
                break;
            if (!(estimate > left && estimate < right)) {
                if (!ends_probed) {
                    // No usable guess: the ends say whether the root is inside at all.
                    ends_probed = true;
                    evaluate(lo0);
                    evaluate(hi0);
                    estimate = (lo0 + hi0) / 2;
                    continue;
                }
                estimate = left + (right - left) / 2;
            }
            const double spacing = std::fabs(estimate) * 0x1p-50;
            const double step = h > spacing ? h : spacing;
            const double x1 = estimate - step > lo0 ? estimate - step : lo0;
            const double x2 = estimate + step < hi0 ? estimate + step : hi0;
            const double d1 = evaluate(x1);
            const double d2 = evaluate(x2);
            const bool certified1 = cert.side(x1).sign != 0, certified2 = cert.side(x2).sign != 0;
            if (certified1 && certified2 && cert.side(x1).sign != cert.side(x2).sign) break;
            const double slope = (d2 - d1) / (x2 - x1);
            estimate = x1 - d1 / slope;  // NaN or off the bracket: bisected next round
            // The next pair at least as far apart as the zone where F is
            // within its margins of the target.
            const double zone = 4 * (margin(x1, target - d1) + margin(x2, target - d2)) / std::fabs(slope);
            if (zone > h && zone < hi0 - lo0) h = zone;
            if (!certified1 && !certified2) h *= 8;  // both inside the uncertain zone
        }
        // One probe just beyond each break point on the far side from the
        // root decides everything beyond it.
        for (double t : model.breaks) {
            const double w = 4 * certifier::break_width(t);
            if (cert.have_neg() && t >= cert.neg_x() && t + w < hi0 && cert.side(t + w).sign == 0) evaluate(t + w);
            if (cert.have_pos() && t <= cert.pos_x() && t - w > lo0 && cert.side(t - w).sign == 0) evaluate(t - w);
        }
    }

    // The replay of the written steps.
    const bool fast = cert.consistent();
    known_side fl_side = fast ? cert.side(lo) : known_side{};
    double fl = 0;
    bool fl_exact = false;
    if (fl_side.sign == 0) {
        fl = target - dist(lo);
        fl_exact = true;
    }
    // The stretch that holds lo and the nearest one of the other side: while
    // the midpoints fall in them, each step is a comparison (see below).
    double same0 = 0, same1 = -1, other0 = 0, other1 = -1;
    known_side same_side{}, other_side{};
    const auto prepare_decided = [&]() {
        if (!fast || !cert.stretch_of(lo, 0, &same0, &same1, &same_side)) return false;
        if (!cert.stretch_of(std::numeric_limits<double>::quiet_NaN(), -same_side.sign, &other0, &other1,
                             &other_side)) {
            other0 = 0, other1 = -1, other_side.bound = same_side.bound;
        }
        const double bl = fl_exact ? std::fabs(fl) : fl_side.bound;
        const double fl_least = bl < same_side.bound ? bl : same_side.bound;
        return (same_side.bound * 0.5) * (fl_least * 0.5) > kSafeProduct &&
               (other_side.bound * 0.5) * (fl_least * 0.5) > kSafeProduct &&
               (fl_exact ? (fl > 0 ? 1 : -1) : fl_side.sign) == same_side.sign;
    };
    bool run_decided = prepare_decided();
    for (int step = 1;; ++step) {
        double mid = (lo + hi) / 2;
        if (run_decided) {
            // fl has the sign of the stretch holding lo: a midpoint there
            // moves lo, one in the other side's stretch moves hi, with the
            // product's size above the underflow bound in both.
            // The tests compare lo + hi with doubled bounds, which is the
            // same as comparing mid = (lo + hi) / 2 wherever halving is exact
            // (a sum not below 2^-1020 in size; doubling a bound may overflow
            // to an infinity, which compares the same way).
            bool lo_moved = false;
            bisection_outcome done;
            if (grid_run(lo, hi, mid, step, tol, same1, other0, other1, lo_moved, &done)) return done;
            const double s0 = 2 * same0, s1 = 2 * same1, o0 = 2 * other0, o1 = 2 * other1;
            for (;;) {
                const double sum = lo + hi;
                if (!(std::fabs(sum) >= 0x1p-1020) && sum != 0) break;
                const double old_lo = lo;
                const double old_hi = hi;
                bool same, other;
                move_end(sum, s0, s1, o0, o1, &lo, &hi, &same, &other);
                mid = sum / 2;
                if (!(same | other)) break;
                lo_moved |= same;
                if (!(std::fabs(lo - hi) > tol)) return {mid, step, bisection_end::tolerance};
                if (lo == old_lo && hi == old_hi) return {mid, step, bisection_end::stalled};
                if (step >= kBisectionStepCap) return {mid, step, bisection_end::step_cap};
                ++step;
            }
            if (lo_moved) {
                fl_exact = false;
                fl_side = same_side;
            }
            run_decided = false;  // the stretches change once F is evaluated
        }
        known_side fm_side = fast ? cert.side(mid) : known_side{};
        double fm = 0;
        bool fm_exact = false;
        if (fm_side.sign == 0) {
            const double Fm = dist(mid);
            fm = target - Fm;
            fm_exact = true;
            if (fast) {
                cert.record(mid, Fm, fm, margin(mid, Fm));
                // F strayed beyond its margins: the decided steps are not proved.
                if (!cert.consistent()) return bisection_search(dist, target, lo0, hi0, tol);
            }
        }
        bool moves_lo;
        if (fm_exact && fl_exact) {
            const double f = fm * fl;
            if (f == 0) return {mid, step, bisection_end::exact_hit};
            moves_lo = f > 0;
        } else {
            const double bm = fm_exact ? std::fabs(fm) : fm_side.bound;
            const double bl = fl_exact ? std::fabs(fl) : fl_side.bound;
            if ((bm * 0.5) * (bl * 0.5) > kSafeProduct) {
                const int sm = fm_exact ? (fm > 0 ? 1 : -1) : fm_side.sign;
                const int sl = fl_exact ? (fl > 0 ? 1 : -1) : fl_side.sign;
                moves_lo = sm == sl;
            } else {
                // The product could round to 0: form it as written.
                if (!fm_exact) {
                    fm = target - dist(mid);
                    fm_exact = true;
                }
                if (!fl_exact) {
                    fl = target - dist(lo);
                    fl_exact = true;
                }
                const double f = fm * fl;
                if (f == 0) return {mid, step, bisection_end::exact_hit};
                moves_lo = f > 0;
            }
        }
        const double old_lo = lo;
        const double old_hi = hi;
        if (moves_lo) {
            lo = mid;
            fl = fm;
            fl_exact = fm_exact;
            fl_side = fm_side;
        } else {
            hi = mid;
        }
        if (!(std::fabs(lo - hi) > tol)) return {mid, step, bisection_end::tolerance};
        if (lo == old_lo && hi == old_hi) return {mid, step, bisection_end::stalled};
        if (step >= kBisectionStepCap) return {mid, step, bisection_end::step_cap};
        if (fm_exact) run_decided = prepare_decided();
    }
}

}  // namespace tv::internal

#endif
