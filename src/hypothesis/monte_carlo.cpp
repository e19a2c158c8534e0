// Simulation and counting over r x c tables of counts with fixed margins, and
// the uniform generator that drives the simulation.
//
// r8_uniform_01 is the Park-Miller minimal standard generator
// s <- 16807 s mod (2^31 - 1), computed by Schrage's decomposition so that no
// intermediate value leaves 32 bits; the caller owns the state, so the
// library keeps no state between calls.
//
// FreemanHaltonMC estimates the Freeman-Halton probability (the share of
// tables with the observed margins that are less probable than the observed
// one) from simulated tables drawn by Patefield's method: each cell is drawn
// from its hypergeometric distribution given the cells before it, starting at
// the conditional mode and walking outwards in alternate steps.  Its own
// generator state starts at 123456789 on every call, so equal inputs give
// equal results.
//
// GailMantel estimates the number of tables with the observed margins by the
// normal approximation of Gail and Mantel (1977), rounded up.
//
// The table is column-major: the cell of row i and column j is t[i + r*j].
//
// Accuracy: the generator is exact integer arithmetic.  FreemanHaltonMC is a
// Monte Carlo estimate with sampling error sqrt(p(1-p)/reps) about the exact
// probability (as fisher.test in R gives it).
//
// Our choices where the behaviour is ours to define:
//   - FreemanHaltonMC returns NaN, drawing nothing, for r or c below 2, a
//     cell that is NaN, infinite, negative or 2^31 or more after truncation,
//     margins whose sum passes 2^31 - 1, reps above 2^31 - 1 (or +inf), or
//     when its working storage cannot be obtained.  reps below 1 (and NaN)
//     draws no table and returns 0/reps, as the method is written.
//   - A cell whose walk over the whole support has not been accepted after a
//     redraw (which exact arithmetic excludes: the second pass sums the same
//     terms to the same S) takes the last value visited, so every draw ends.
//   - GailMantel returns NaN for r or c below 2 and for a table whose total
//     is not positive.
#include "tavrel.h"

#include "foundations/elementary.hpp"
#include "foundations/fp_environment.hpp"
#include "foundations/int32_arith.hpp"
#include "foundations/log_factorial_table.hpp"
#include "foundations/matrix_sizes.hpp"
#include "foundations/work_buffer.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

namespace tv::internal {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One step of the minimal standard generator on a caller's state.
inline double uniform_01(std::int32_t& s) noexcept {
    const std::int32_t k = s / 127773;
    // s - 127773 k < 127773, so 16807 times it stays below 2^31; 2836 k too.
    s = sub32(mul32(16807, sub32(s, mul32(127773, k))), mul32(2836, k));
    if (s < 0) s = add32(s, 2147483647);
    return static_cast<double>(s) * 4.656612875e-10;
}

// Draws one cell given the cells before it: id is the column's remaining
// total, ia the row's, ie the total still to be placed in this and later
// columns of the remaining rows.  f is ln k!.  Returns the value and sets
// prob to its conditional probability.
inline std::int32_t draw_cell(std::int32_t ia, std::int32_t ib, std::int32_t ic, std::int32_t id,
                              std::int32_t ie, std::int32_t ii, const double* f, std::int32_t& state,
                              double& prob) noexcept {
    double u = uniform_01(state);
    // Two passes give the same sum S in exact arithmetic, so the redraw
    // u*S < S is accepted on the second; the cap only bounds the loop.
    for (int pass = 0;; ++pass) {
        const std::int32_t v = static_cast<std::int32_t>(
            std::floor(static_cast<double>(id) * static_cast<double>(ia) / static_cast<double>(ie) + 0.5));
        double x = tv::internal::exp(f[ia] + f[ib] + f[ic] + f[id] - f[ie] - f[v] - f[id - v] - f[ia - v] -
                                     f[ii + v]);
        if (u <= x) {
            prob = x;
            return v;
        }
        double s = x;
        double y = x;
        std::int32_t vu = v;
        std::int32_t vd = v;
        bool up = true;
        bool down = true;
        std::int32_t last = v;
        double last_prob = x;
        while (up || down) {
            if (up) {
                const std::int32_t j = mul32(sub32(id, vu), sub32(ia, vu));
                if (j == 0) {
                    up = false;
                } else {
                    vu = vu + 1;
                    x = static_cast<double>(j) * x / static_cast<double>(vu) / static_cast<double>(ii + vu);
                    s = s + x;
                    last = vu, last_prob = x;
                    if (u <= s) {
                        prob = x;
                        return vu;
                    }
                }
            }
            while (down) {
                const std::int32_t j = mul32(vd, add32(ii, vd));
                if (j == 0) {
                    down = false;
                    break;
                }
                vd = vd - 1;
                y = static_cast<double>(j) * y / static_cast<double>(id - vd) / static_cast<double>(ia - vd);
                s = s + y;
                last = vd, last_prob = y;
                if (u <= s) {
                    prob = y;
                    return vd;
                }
                if (up) break;
            }
        }
        if (pass >= 1) {
            prob = last_prob;
            return last;
        }
        u = uniform_01(state) * s;
    }
}

double freeman_halton_mc(const double* t, tv_long r, tv_long c, double reps) noexcept {
    if (t == nullptr || r < 2 || c < 2) return kNaN;
    const tv_long cells = matrix_cells(r, c);
    if (cells < 0) return kNaN;
    if (!(reps <= 2147483647.0)) {
        if (std::isnan(reps)) return 0.0 / reps;
        return kNaN;
    }
    work_buffer<std::int32_t> rows(r);
    work_buffer<std::int32_t> cols(c);
    work_buffer<std::int32_t> w(c);
    if (!rows.ok() || !cols.ok() || !w.ok()) return kNaN;

    // Margins of the truncated cells, in 64 bits so that an overflow is seen.
    work_buffer<long long> row_sum(r);
    if (!row_sum.ok()) return kNaN;
    long long n_total = 0;
    for (tv_long j = 0; j < c; ++j) {
        long long col_sum = 0;
        for (tv_long i = 0; i < r; ++i) {
            const double x = t[static_cast<std::size_t>(i) + static_cast<std::size_t>(r) * static_cast<std::size_t>(j)];
            if (!(x >= 0.0 && x < 2147483648.0)) return kNaN;
            const long long v = static_cast<long long>(x);
            col_sum += v;
            row_sum[static_cast<std::size_t>(i)] += v;
        }
        if (!fits_32bit(col_sum)) return kNaN;
        cols[static_cast<std::size_t>(j)] = static_cast<std::int32_t>(col_sum);
        n_total += col_sum;
        if (!fits_32bit(n_total)) return kNaN;
    }
    for (tv_long i = 0; i < r; ++i) rows[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(row_sum[static_cast<std::size_t>(i)]);
    const std::int32_t n = static_cast<std::int32_t>(n_total);

    log_factorial_table f(n);
    if (!f.ok()) return kNaN;

    // ln R_i! over the rows, then ln C_j! over the columns, as one sum.
    double lm = 0.0;
    for (tv_long i = 0; i < r; ++i) lm = lm + f[rows[static_cast<std::size_t>(i)]];
    for (tv_long j = 0; j < c; ++j) lm = lm + f[cols[static_cast<std::size_t>(j)]];
    double lc = 0.0;
    for (tv_long k = 0; k < cells; ++k) lc = lc + f.of_floor(t[static_cast<std::size_t>(k)]);
    const double p_obs = tv::internal::exp(lm - f[n] - lc);

    const double* fd = f.data();
    std::int32_t state = 123456789;
    double count = 0.0;
    for (double d = 1.0; d <= reps; d = d + 1.0) {
        for (tv_long m = 0; m < c - 1; ++m) w[static_cast<std::size_t>(m)] = cols[static_cast<std::size_t>(m)];
        std::int32_t jc = n;
        double pt = 1.0;
        for (tv_long l = 0; l < r - 1; ++l) {
            std::int32_t ia = rows[static_cast<std::size_t>(l)];
            std::int32_t ic = jc;
            jc = jc - ia;
            for (tv_long m = 0; m < c - 1; ++m) {
                const std::int32_t id = w[static_cast<std::size_t>(m)];
                const std::int32_t ie = ic;
                ic = ic - id;
                const std::int32_t ib = ie - ia;
                const std::int32_t ii = ib - id;
                if (ie == 0) break;  // nothing left: the rest of the row is 0
                double prob = 1.0;
                const std::int32_t v = draw_cell(ia, ib, ic, id, ie, ii, fd, state, prob);
                pt = pt * prob;
                ia = ia - v;
                w[static_cast<std::size_t>(m)] = id - v;
            }
        }
        if (p_obs > pt) count = count + 1.0;
    }
    return count / reps;
}

double gail_mantel(const double* t, tv_long r, tv_long c) noexcept {
    if (t == nullptr || r < 2 || c < 2) return kNaN;
    if (matrix_cells(r, c) < 0) return kNaN;
    work_buffer<double> rows(r);
    work_buffer<double> cols(c);
    if (!rows.ok() || !cols.ok()) return kNaN;
    for (tv_long j = 0; j < c; ++j) {
        for (tv_long i = 0; i < r; ++i) {
            const double x = t[static_cast<std::size_t>(i) + static_cast<std::size_t>(r) * static_cast<std::size_t>(j)];
            rows[static_cast<std::size_t>(i)] = rows[static_cast<std::size_t>(i)] + x;
            cols[static_cast<std::size_t>(j)] = cols[static_cast<std::size_t>(j)] + x;
        }
    }
    // A: the totals of the larger dimension (the rows of a square table),
    // split into k = the smaller dimension parts.
    const bool by_rows = r >= c;
    const double* a = by_rows ? rows.data() : cols.data();
    const double* b = by_rows ? cols.data() : rows.data();
    const tv_long na = by_rows ? r : c;
    const tv_long nb = by_rows ? c : r;
    const tv_long ki = by_rows ? c : r;
    const double k = static_cast<double>(ki);

    const double lf_k1 = LogFactorial(static_cast<tv_long>(ki - 1));
    double w = 0.0, n = 0.0, s2 = 0.0;
    for (tv_long i = 0; i < na; ++i) {
        const double ai = a[static_cast<std::size_t>(i)];
        // ln((k + a_i - 1)!) and ln(a_i!) from one running sum below 2^53.
        const double at[2] = {k + ai - 1.0, ai};
        double lf[2];
        if (at[0] >= 9007199254740992.0 || at[1] >= 9007199254740992.0) {
            lf[0] = LogFactorialD(at[0]);
            lf[1] = LogFactorialD(at[1]);
        } else {
            log_factorials_in_one_pass(at, 2, lf);
        }
        w = w + (lf[0] - lf_k1 - lf[1]);
        n = n + ai;
        s2 = s2 + (k + ai) * ai;
    }
    if (!(n > 0.0)) return kNaN;
    const double f = (k - 1.0) * s2 / (k + 1.0) / k / k;
    double q = 0.0;
    for (tv_long j = 0; j < nb; ++j) q = q + b[static_cast<std::size_t>(j)] * b[static_cast<std::size_t>(j)];
    const double e = (k - 1.0) * (q - n * n / k) / f / k;
    const double est = tv::internal::exp(tv::internal::log(0.159154943092 * (k - 1.0) / f / k) * ((k - 1.0) * 0.5)) *
                       std::sqrt(k) / tv::internal::exp(e / 2.0) * tv::internal::exp(w);
    return std::ceil(est);
}

}  // namespace
}  // namespace tv::internal

double TV_STD r8_uniform_01(tv_long* s) noexcept {
    const tv::internal::fp_environment_guard fp_environment(s);
    if (s == nullptr) return std::numeric_limits<double>::quiet_NaN();
    std::int32_t state = static_cast<std::int32_t>(*s);
    const double u = tv::internal::uniform_01(state);
    *s = static_cast<tv_long>(state);
    return u;
}

double TV_STD FreemanHaltonMC(const double* T, tv_long r, tv_long c, double reps) noexcept {
    const tv::internal::fp_environment_guard fp_environment(T, r, c, reps);
    return tv::internal::freeman_halton_mc(T, r, c, reps);
}

double TV_STD GailMantel(const double* T, tv_long r, tv_long c) noexcept {
    const tv::internal::fp_environment_guard fp_environment(T, r, c);
    return tv::internal::gail_mantel(T, r, c);
}
