// Cluster analysis: k-means from the first k objects (McQueen), agglomerative
// clustering on the closest pair under a LikenessMatrix measure (King) and on
// a size-weighted Euclidean criterion (Ward), and the member lists of their
// results (ClusterPresentKW, ClusterPresentMQ).
//
// McQueen measures only the m*k centre-object values that the assignment
// reads, each by LikenessMatrix's own measure routine on copies of the same
// two points (centre first), so every value and every tie decision is the one
// a full matrix of the m + k points and centres would give.  King and Ward
// keep the values of the pairs of current points in a triangle (lower
// position first) with each row's first minimum; a merge changes only the
// pairs of the merged point, so only those are measured again, and the first
// minimal pair in scan order is read off the row minima.  A NaN value is never
// chosen unless it is the seed pair's, exactly as the strict scan behaves.
//
// Storage: McQueen holds k*p centres, three vectors of p or k doubles and
// 2m + 2k + 1 32-bit integers, less than the (m + k)^2 + (m + k)p doubles of
// the full matrix and working table; King holds the m(m - 1)/2 triangle, the
// row minima and a list of the current points (about m^2/2 + 2m doubles)
// beside the m*p working points, within the m^2 of the full matrix from m = 4
// on.  Ward keeps the same triangle instead of measuring every pair again at
// every step.
//
// Accuracy: every value is computed by the routine the measure names, on the
// same points, so all three builds agree wherever that routine does.
//
// Guards (our choices):
// - McQueen: m <= 0, k <= 0, k > m or p < 0 returns StatusDegenerate and
//   writes nothing.  The pass loop stops after 1000 passes (kMaxPasses) with
//   StatusNotConverged, cl and centres then holding the last pass's result; a
//   total deviation that never repeats (assignments that alternate, a NaN
//   total) ends there.  Unlike a full matrix of m + k points, the measured
//   pairs need no (m + k)^2 storage, so m + k up to the 32-bit range works.
// - King and Ward: p < 0 returns StatusDegenerate; m <= 1 returns StatusOk and
//   writes nothing; m*m beyond the 32-bit range returns StatusNoMemory.
// - Sizes m*p, k*p or p*p beyond the 32-bit range return StatusNoMemory.
// - ClusterPresentKW writes nothing when m <= 0, g outside 1..m, m*m beyond
//   the 32-bit range or any merge entry of the first m - g steps outside
//   0 <= L[s] < R[s] <= m - s - 1.  ClusterPresentMQ writes nothing when
//   m <= 0, some cl[i] lies outside 0..m-1 or (largest cl + 1)*m leaves the
//   32-bit range.
#include "tavrel.h"

#include "foundations/fp_environment.hpp"
#include "foundations/int32_arith.hpp"
#include "foundations/matrix_sizes.hpp"
#include "foundations/work_buffer.hpp"
#include "models/likeness_measure.hpp"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace tv::internal {
namespace {

using idx = std::ptrdiff_t;

constexpr tv_long kMaxPasses = 1000;

// The weight matrix of measure code 2: the inverse of the covariance matrix of
// X, its elements replaced by their absolute values first when `absolute`.
// W holds p*p doubles.
tv_long weight_matrix(const double* X, tv_long m, tv_long p, bool absolute, double* W) noexcept {
    const tv_long cells = square_cells(p);
    work_buffer<double> S(cells);
    if (!S.ok()) return StatusNoMemory;
    tv_long status = CovMatrix(X, S.data(), m, p);
    if (status != StatusOk) return status;
    if (absolute)
        for (idx q = 0; q < cells; ++q) S[static_cast<std::size_t>(q)] = std::fabs(S[static_cast<std::size_t>(q)]);
    return InverseMatrix(S.data(), W, p);
}

// The weight matrix when the measure is Mahalanobis's (code 2), in W; no
// matrix for any other code.
tv_long weights_for(tv_long code, const double* X, tv_long m, tv_long p, bool absolute,
                    work_buffer<double>& W) noexcept {
    if (!W.ok()) return StatusNoMemory;
    return code == 2 ? weight_matrix(X, m, p, absolute, W.data()) : StatusOk;
}

// The size of that weight matrix: p*p for code 2 (-1 beyond 32 bits), else 0.
tv_long weight_cells(tv_long code, tv_long p) noexcept { return code == 2 ? square_cells(p) : 0; }

// The values of all pairs (a, b), a < b, of m slots, kept in a triangle, with
// the current slots in a list in position order and, per slot, the first
// smallest non-NaN value of its row (b > a) and where it is.
class pair_table {
public:
    explicit pair_table(idx m) noexcept
        : m_(m), tri_(m * (m - 1) / 2), row_min_(m), row_arg_(m), next_(m) {}
    bool ok() const noexcept { return tri_.ok() && row_min_.ok() && row_arg_.ok() && next_.ok(); }

    double& at(idx a, idx b) noexcept { return tri_[static_cast<std::size_t>(a * m_ - a * (a + 1) / 2 + b - a - 1)]; }

    // Measures every pair with value(a, b, &out), a first; a failure is returned.
    template <class Value>
    tv_long fill(Value&& value) noexcept {
        for (idx a = 0; a < m_; ++a) next_[static_cast<std::size_t>(a)] = static_cast<tv_long>(a + 1 < m_ ? a + 1 : -1);
        for (idx a = 0; a < m_; ++a)
            for (idx b = a + 1; b < m_; ++b) {
                const tv_long status = value(a, b, &at(a, b));
                if (status != StatusOk) return status;
            }
        for (idx a = 0; a < m_; ++a) scan_row(a);
        return StatusOk;
    }

    // The first pair in scan order with the smallest value, as the strict scan
    // seeded with the first two current points finds it.
    void closest(idx* a, idx* b, double* value) noexcept {
        idx ba = head_, bb = next(head_);
        double best = at(ba, bb);
        if (!std::isnan(best))
            for (idx r = head_; r >= 0; r = next(r)) {
                const idx arg = row_arg_[static_cast<std::size_t>(r)];
                if (arg >= 0 && row_min_[static_cast<std::size_t>(r)] < best) {
                    best = row_min_[static_cast<std::size_t>(r)];
                    ba = r;
                    bb = arg;
                }
            }
        *a = ba;
        *b = bb;
        *value = best;
    }

    // The position of slot s among the current slots.
    tv_long position(idx s) const noexcept {
        tv_long pos = 0;
        for (idx r = head_; r != s; r = next(r)) ++pos;
        return pos;
    }

    // Removes slot b and measures again every pair of slot a (a < b) with
    // value, keeping the row minima.
    template <class Value>
    tv_long merge(idx a, idx b, Value&& value) noexcept {
        for (idx r = a; r >= 0; r = next(r))
            if (next(r) == b) {
                next_[static_cast<std::size_t>(r)] = next_[static_cast<std::size_t>(b)];
                break;
            }
        for (idx r = head_; r != a; r = next(r)) {
            const tv_long status = value(r, a, &at(r, a));
            if (status != StatusOk) return status;
        }
        for (idx c = next(a); c >= 0; c = next(c)) {
            const tv_long status = value(a, c, &at(a, c));
            if (status != StatusOk) return status;
        }
        for (idx r = head_; r >= 0 && r < b; r = next(r)) {
            const idx arg = row_arg_[static_cast<std::size_t>(r)];
            if (r == a || arg == a || arg == b) {
                scan_row(r);
            } else if (r < a) {
                const double x = at(r, a);
                const double cur = row_min_[static_cast<std::size_t>(r)];
                if (!std::isnan(x) && (arg < 0 || x < cur || (x == cur && a < arg))) {
                    row_min_[static_cast<std::size_t>(r)] = x;
                    row_arg_[static_cast<std::size_t>(r)] = static_cast<tv_long>(a);
                }
            }
        }
        return StatusOk;
    }

private:
    idx next(idx s) const noexcept { return next_[static_cast<std::size_t>(s)]; }

    void scan_row(idx a) noexcept {
        idx arg = -1;
        double best = 0.0;
        for (idx c = next(a); c >= 0; c = next(c)) {
            const double x = at(a, c);
            if (!std::isnan(x) && (arg < 0 || x < best)) {
                best = x;
                arg = c;
            }
        }
        row_min_[static_cast<std::size_t>(a)] = best;
        row_arg_[static_cast<std::size_t>(a)] = static_cast<tv_long>(arg);
    }

    idx m_;
    idx head_ = 0;
    work_buffer<double> tri_;
    work_buffer<double> row_min_;
    work_buffer<tv_long> row_arg_;
    work_buffer<tv_long> next_;
};

// The current points of King and Ward, one slot per object (coordinate l of
// slot s at P[s + l*m]); a merge leaves the midpoint in the lower slot.
struct current_points {
    work_buffer<double> P, u, v;
    idx m;
    tv_long p;
    current_points(const double* X, tv_long rows, tv_long vars) noexcept
        : P(static_cast<long long>(rows) * vars), u(vars), v(vars), m(rows), p(vars) {
        if (ok() && m * p > 0) std::memcpy(P.data(), X, sizeof(double) * static_cast<std::size_t>(m * p));
    }
    bool ok() const noexcept { return P.ok() && u.ok() && v.ok(); }
    // Copies slots a and b into u and v.
    void load(idx a, idx b) noexcept {
        copy_point(P.data(), m, a, p, u.data());
        copy_point(P.data(), m, b, p, v.data());
    }
    void midpoint(idx a, idx b) noexcept {
        for (idx l = 0; l < p; ++l) P[static_cast<std::size_t>(a + l * m)] =
            (P[static_cast<std::size_t>(b + l * m)] + P[static_cast<std::size_t>(a + l * m)]) / 2;
    }
};

// The merge loop shared by King and Ward over a pair table: pick, record,
// merge, measure the merged point's pairs again (not after the last step).
template <class Value, class Merge>
tv_long agglomerate(pair_table& table, idx m, tv_long* L, tv_long* R, double* lev, Value&& value,
                    Merge&& merge_points) noexcept {
    tv_long status = table.fill(value);
    if (status != StatusOk) return status;
    for (idx s = 0; s + 1 < m; ++s) {
        idx a = 0, b = 0;
        double best = 0.0;
        table.closest(&a, &b, &best);
        L[s] = table.position(a);
        R[s] = table.position(b);
        lev[s] = best;
        merge_points(a, b);
        if (s + 2 < m && (status = table.merge(a, b, value)) != StatusOk) return status;
    }
    return StatusOk;
}

// Ward's criterion of current slots a < b: n_b (n_a d)/(n_a + n_b), d the
// Euclidean distance of the two points, the sizes added as integers.
double ward_value(current_points& pts, const tv_long* n, idx a, idx b) noexcept {
    pts.load(a, b);
    const double d = Euclid(pts.u.data(), pts.v.data(), pts.p);
    const tv_long na = n[a], nb = n[b];
    return static_cast<double>(nb) * (static_cast<double>(na) * d) / static_cast<double>(add32(na, nb));
}

}  // namespace
}  // namespace tv::internal

using tv::internal::idx;

tv_long TV_STD McQueen(const double* X, tv_long m, tv_long p, tv_long k, tv_long code, tv_long* cl,
                       double* centres) noexcept {
    const tv::internal::fp_environment_guard fp_environment(X, m, p, k, code, cl, centres);
    using namespace tv::internal;
    if (m <= 0 || k <= 0 || k > m || p < 0) return StatusDegenerate;
    if (matrix_cells(m, p) < 0 || !fits_32bit(static_cast<long long>(m) + k)) return StatusNoMemory;
    if (weight_cells(code, p) < 0) return StatusNoMemory;
    work_buffer<double> W(weight_cells(code, p));
    if (const tv_long status = weights_for(code, X, m, p, true, W); status != StatusOk) return status;
    const idx objects = m, groups = k, vars = p;
    work_buffer<double> C(static_cast<long long>(k) * p), u(p), v(p), sums(k);
    work_buffer<tv_long> next(m), order(m), start(static_cast<long long>(k) + 1), cursor(k);
    if (!C.ok() || !u.ok() || !v.ok() || !sums.ok() || !next.ok() || !order.ok() || !start.ok() || !cursor.ok())
        return StatusNoMemory;
    const double* w = code == 2 ? W.data() : nullptr;
    auto centre = [&](idx c, idx j) -> double& { return C[static_cast<std::size_t>(c + j * groups)]; };
    for (idx c = 0; c < groups; ++c)
        for (idx j = 0; j < vars; ++j) centre(c, j) = X[c + j * objects];

    double previous = 0.0;
    for (tv_long pass = 1;; ++pass) {
        // Assignment: the first nearest centre, centre c measured first.
        for (idx i = 0; i < objects; ++i) {
            tv_long best = 0;
            double nearest = 0.0;
            for (idx c = 0; c < groups; ++c) {
                copy_point(C.data(), groups, c, p, u.data());
                copy_point(X, objects, i, p, v.data());
                double d = 0.0;
                const tv_long status = likeness_measure(code, u.data(), v.data(), w, p, &d);
                if (status != StatusOk) return status;
                if (c == 0) nearest = d;
                else if (d < nearest) {
                    nearest = d;
                    best = static_cast<tv_long>(c);
                }
            }
            next[static_cast<std::size_t>(i)] = best;
        }
        for (idx i = 0; i < objects; ++i) cl[i] = next[static_cast<std::size_t>(i)];

        // Members of each centre in object order: start[c] .. start[c + 1] of order.
        for (idx c = 0; c <= groups; ++c) start[static_cast<std::size_t>(c)] = 0;
        for (idx i = 0; i < objects; ++i) ++start[static_cast<std::size_t>(cl[i] + 1)];
        for (idx c = 0; c < groups; ++c) start[static_cast<std::size_t>(c + 1)] += start[static_cast<std::size_t>(c)];
        for (idx c = 0; c < groups; ++c) cursor[static_cast<std::size_t>(c)] = start[static_cast<std::size_t>(c)];
        for (idx i = 0; i < objects; ++i)
            order[static_cast<std::size_t>(cursor[static_cast<std::size_t>(cl[i])]++)] = static_cast<tv_long>(i);

        // Update: each centre's mean, its members summed in object order.
        for (idx j = 0; j < vars; ++j) {
            for (idx c = 0; c < groups; ++c) sums[static_cast<std::size_t>(c)] = 0.0;
            for (idx i = 0; i < objects; ++i) sums[static_cast<std::size_t>(cl[i])] += X[i + j * objects];
            for (idx c = 0; c < groups; ++c) {
                const tv_long members = start[static_cast<std::size_t>(c + 1)] - start[static_cast<std::size_t>(c)];
                centre(c, j) = members > 0 ? sums[static_cast<std::size_t>(c)] / static_cast<double>(members) : 0.0;
            }
        }

        // Total deviation: variables, centres, then the members in object order.
        double total = 0.0;
        for (idx j = 0; j < vars; ++j)
            for (idx c = 0; c < groups; ++c) {
                const double z = centre(c, j);
                for (tv_long q = start[static_cast<std::size_t>(c)]; q < start[static_cast<std::size_t>(c + 1)]; ++q)
                    total += std::fabs(z - X[order[static_cast<std::size_t>(q)] + j * objects]);
            }

        if (total == previous || pass == kMaxPasses) {
            for (idx c = 0; c < groups; ++c)
                for (idx j = 0; j < vars; ++j) centres[c + j * groups] = centre(c, j);
            return total == previous ? StatusOk : StatusNotConverged;
        }
        previous = total;
    }
}

tv_long TV_STD King(const double* X, tv_long m, tv_long p, tv_long code, tv_long* L, tv_long* R,
                    double* lev) noexcept {
    const tv::internal::fp_environment_guard fp_environment(X, m, p, code, L, R, lev);
    using namespace tv::internal;
    if (p < 0) return StatusDegenerate;
    if (m <= 1) return StatusOk;
    if (square_cells(m) < 0 || matrix_cells(m, p) < 0) return StatusNoMemory;
    if (weight_cells(code, p) < 0) return StatusNoMemory;
    work_buffer<double> W(weight_cells(code, p));
    if (const tv_long status = weights_for(code, X, m, p, false, W); status != StatusOk) return status;
    current_points pts(X, m, p);
    pair_table table(m);
    if (!pts.ok() || !table.ok()) return StatusNoMemory;
    const double* w = code == 2 ? W.data() : nullptr;
    auto value = [&](idx a, idx b, double* out) noexcept {
        pts.load(a, b);
        return likeness_measure(code, pts.u.data(), pts.v.data(), w, p, out);
    };
    return agglomerate(table, m, L, R, lev, value, [&](idx a, idx b) { pts.midpoint(a, b); });
}

tv_long TV_STD Ward(const double* X, tv_long m, tv_long p, tv_long* L, tv_long* R, double* lev) noexcept {
    const tv::internal::fp_environment_guard fp_environment(X, m, p, L, R, lev);
    using namespace tv::internal;
    if (p < 0) return StatusDegenerate;
    if (m <= 1) return StatusOk;
    if (square_cells(m) < 0 || matrix_cells(m, p) < 0) return StatusNoMemory;
    current_points pts(X, m, p);
    work_buffer<tv_long> n(m);
    if (!pts.ok() || !n.ok()) return StatusNoMemory;
    for (idx i = 0; i < m; ++i) n[static_cast<std::size_t>(i)] = 1;
    auto merge_points = [&](idx a, idx b) {
        pts.midpoint(a, b);
        n[static_cast<std::size_t>(a)] = add32(n[static_cast<std::size_t>(a)], 1);
    };
    pair_table table(m);
    if (!table.ok()) return StatusNoMemory;
    auto value = [&](idx a, idx b, double* out) noexcept {
        *out = ward_value(pts, n.data(), a, b);
        return StatusOk;
    };
    return agglomerate(table, m, L, R, lev, value, merge_points);
}

void TV_STD ClusterPresentKW(const tv_long* L, const tv_long* R, tv_long* members, tv_long* size, tv_long m,
                             tv_long g) noexcept {
    using namespace tv::internal;
    if (m <= 0 || g < 1 || g > m || square_cells(m) < 0) return;
    const idx n = m, steps = m - g;
    for (idx s = 0; s < steps; ++s)
        if (L[s] < 0 || L[s] >= R[s] || R[s] > n - s - 1) return;
    for (idx i = 0; i < n; ++i) {
        members[i * n] = static_cast<tv_long>(i + 1);
        size[i] = 1;
    }
    for (idx s = 0; s < steps; ++s) {
        const idx P = L[s], Q = R[s], last = n - s - 1;
        tv_long* to = members + P * n + size[P];
        const tv_long* from = members + Q * n;
        for (idx t = 0; t < size[Q]; ++t) to[t] = from[t];
        size[P] += size[Q];
        // Blocks Q + 1 .. last, whole blocks of m entries, move up by one.
        std::memmove(members + Q * n, members + (Q + 1) * n, sizeof(tv_long) * static_cast<std::size_t>((last - Q) * n));
        std::memmove(size + Q, size + Q + 1, sizeof(tv_long) * static_cast<std::size_t>(last - Q));
    }
}

void TV_STD ClusterPresentMQ(const tv_long* cl, tv_long* members, tv_long* size, tv_long m) noexcept {
    using namespace tv::internal;
    if (m <= 0) return;
    tv_long largest = 0;
    for (idx i = 0; i < m; ++i) {
        if (cl[i] < 0 || cl[i] >= m) return;
        if (cl[i] > largest) largest = cl[i];
    }
    if (matrix_cells(largest + 1, m) < 0) return;
    const idx n = m;
    for (idx c = 0; c < n; ++c) size[c] = 0;
    for (idx i = 1; i <= n; ++i) {
        const idx c = cl[i - 1];
        members[c * n + size[c]] = static_cast<tv_long>(i);
        ++size[c];
    }
}
