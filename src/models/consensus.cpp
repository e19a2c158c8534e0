// Consensus rankings and the Kemeny search.
//
// A set of m rankings of k objects is a table of m rows of k values (row r,
// entry j: the rank or score ranking r gives object j).  MeanRank ranks the
// objects by their sums of mid-ranks, Concord is Kendall's W with the tie
// correction, KemenyMedian picks the given ranking closest to all of them and
// KemenyMean searches all k! orders for the one closest to all of them.
//
// Likeness(double*, double*, long) is the Kemeny distance of two vectors: the
// sum over all ordered pairs (i, j) of |s_a(i, j) - s_b(i, j)|, s_v(i, j) the
// sign of v_i - v_j (0 for equal values or a NaN on either side).  The signs
// are formed pair by pair instead of in two n x n matrices: the same terms
// added in the same row-by-row order, with no storage to fail and no n * n
// product to overflow.
//
// Per and Sav are the library's only exported data: Per points to the
// permutation under examination while a Kemeny-mean search runs and is null
// otherwise; Sav holds the smallest total distance found.  Antilex visits the
// arrangements of Per[0..level-1] in antilexicographic order (swap, then
// Reverse of the prefix), and a leaf whose total t is strictly below Sav sets
// Sav := t and copies Per into best.
//
// Method.  Every distance is a sum of the integers 0, 2 and 4, so every total
// is an exact integer in double whatever the order of its additions (as long
// as it stays below 2^53, which is checked).  The search therefore precomputes,
// for each pair of positions i < q and each sign s of Per[i] - Per[q], the
// weight sum over rankings of 2|s - s_r(i, q)|, and keeps partial totals
// P[j] = the weights of the pairs with both positions >= j: a step of the
// search at level L moves only positions 0..L-1, so only P[L-1..0] are
// recomputed.  The leaves are the literal ones, in the literal order, with the
// literal totals; the walk is iterative (one counter per level), so a deep
// level cannot exhaust the stack.  When the weights cannot be obtained
// (Antilex called directly) the leaves are summed distance by distance.
// KemenyMedian uses the same weights for its candidates' totals, and sums
// them distance by distance when the weights cannot be obtained.
//
// Guards (our choices):
//   - k <= 0 or m <= 0 read no ranking: MeanRank writes the mid-rank of k
//     equal sums ((k + 1)/2 everywhere) for m <= 0 and nothing for k <= 0;
//     Concord returns NaN; KemenyMedian returns 1 and writes nothing;
//     KemenyMean writes the identity order with Sav = 0 (every order has total
//     0, so the search is skipped).
//   - m * k beyond the 32-bit range: MeanRank and KemenyMean return
//     StatusNoMemory, Concord NaN, KemenyMedian -1, before anything is read.
//   - KemenyMean obtains its working storage (Per, one row, the pair weights
//     and the search counters) before it touches Per or Sav; when any of it
//     fails it returns StatusNoMemory with Per null and Sav unchanged.
//   - Antilex with Per null does nothing, and a level above k is taken as k,
//     so no entry beyond Per[k-1] is touched; when its counters cannot be
//     obtained it changes nothing.  Reverse with Per null does nothing.
//
// Accuracy: the Kemeny totals are exact integers; MeanRank and Concord use
// only + - * /; all three builds give the same bits.
#include "foundations/fp_environment.hpp"
#include "foundations/int32_arith.hpp"
#include "foundations/matrix_sizes.hpp"
#include "foundations/rank_idiom.hpp"
#include "foundations/work_buffer.hpp"
#include "tavrel.h"

#include <climits>
#include <limits>

double* Per = nullptr;
double Sav = 0.0;

namespace tv::internal {
namespace {

// +1, -1 or 0; ordered comparisons, so a NaN on either side gives 0.
inline int pair_sign(double vi, double vj) noexcept { return vi > vj ? 1 : vi < vj ? -1 : 0; }

// The Kemeny distance of a and b over n entries, ordered pairs in row order.
double kemeny_distance(const double* a, const double* b, tv_long n) noexcept {
    double total = 0.0;
    for (tv_long i = 0; i < n; ++i)
        for (tv_long j = 0; j < n; ++j) {
            const int d = pair_sign(a[i], a[j]) - pair_sign(b[i], b[j]);
            total += static_cast<double>(d < 0 ? -d : d);
        }
    return total;
}

// The total D(c) of candidate c against the m rankings of X, each ranking
// copied into row before its distance is taken, as the written search does.
double literal_total(const double* X, tv_long k, tv_long m, double* row, const double* c) noexcept {
    double t = 0.0;
    for (tv_long r = 0; r < m; ++r) {
        const double* x = X + static_cast<long long>(r) * k;
        for (tv_long j = 0; j < k; ++j) row[j] = x[j];
        t += kemeny_distance(row, c, k);
    }
    return t;
}

// Whether m rankings of k objects have a 32-bit cell count.
bool table_fits(tv_long k, tv_long m) noexcept { return matrix_cells(k, m) >= 0; }

// Whether every partial total of m distances of k entries is an integer
// below 2^53, so that adding them in any order gives the same double.  The
// largest total is 4 per unordered pair and ranking: 2 m k (k - 1).
bool totals_exact(tv_long k, tv_long m) noexcept {
    const double kd = static_cast<double>(k), md = static_cast<double>(m);
    return 2.0 * md * kd * (kd - 1.0) < 9007199254740992.0;
}

// For each pair of positions i < q and each sign s of c_i - c_q, the sum over
// the rankings of 2|s - s_r(i, q)|: the part of D(c) that the pair carries.
class pair_weights {
public:
    pair_weights(const double* X, tv_long k, tv_long m) noexcept
        : w_(cells(k)), k_(k), exact_(totals_exact(k, m)) {
        if (!usable()) return;
        for (tv_long r = 0; r < m; ++r) {
            const double* x = X + static_cast<long long>(r) * k;
            for (tv_long i = 0; i < k; ++i)
                for (tv_long q = i + 1; q < k; ++q) {
                    const int sr = pair_sign(x[i], x[q]);
                    double* w = at(i, q);
                    for (int s = -1; s <= 1; ++s) {
                        const int d = s - sr;
                        w[s + 1] += static_cast<double>(2 * (d < 0 ? -d : d));
                    }
                }
        }
    }
    // Whether the storage was obtained, and whether the weights were built
    // (they are not when the totals could not be exact).
    bool ok() const noexcept { return w_.ok(); }
    bool usable() const noexcept { return w_.ok() && exact_; }

    // The weight of pair (i, q), i < q, under candidate c.
    double weight(const double* c, tv_long i, tv_long q) const noexcept {
        return at(i, q)[1 + pair_sign(c[i], c[q])];
    }
    // The weights of the pairs (j, q), q > j.
    double row_sum(const double* c, tv_long j) const noexcept {
        double t = 0.0;
        for (tv_long q = j + 1; q < k_; ++q) t += weight(c, j, q);
        return t;
    }
    // D(c).
    double total(const double* c) const noexcept {
        double t = 0.0;
        for (tv_long j = 0; j < k_; ++j) t += row_sum(c, j);
        return t;
    }

private:
    // 3 k^2, or -1 (a failed buffer) for k <= 0 or a count beyond 64 bits.
    static long long cells(tv_long k) noexcept {
        const long long kk = static_cast<long long>(k) * k;
        return k > 0 && kk <= LLONG_MAX / 3 ? 3 * kk : -1;
    }
    double* at(tv_long i, tv_long q) noexcept { return w_.data() + 3 * (static_cast<long long>(i) * k_ + q); }
    const double* at(tv_long i, tv_long q) const noexcept {
        return w_.data() + 3 * (static_cast<long long>(i) * k_ + q);
    }

    work_buffer<double> w_;  // 3 k^2: one triple per pair (i, q), used for i < q
    tv_long k_;
    bool exact_;
};

// Reverses p[0..last]; last < 1 changes nothing.
void reverse_prefix(double* p, tv_long last) noexcept {
    tv_long i = 0;
    while (i < last) {
        const double t = p[i];
        p[i] = p[last];
        p[last] = t;
        ++i;
        --last;
    }
}

// The search of Antilex over per[0..level-1], 1 <= level <= k, with the
// storage it needs obtained by the caller: counters of level + 1 entries,
// partial totals of k + 1 entries and, optionally, the pair weights.
class kemeny_search {
public:
    kemeny_search(tv_long k, tv_long level, const double* X, tv_long m, double* row, double* best) noexcept
        : k_(k), level_(level), X_(X), m_(m), row_(row), best_(best),
          counter_(level > 1 ? static_cast<long long>(level) + 1 : 0),
          partial_(static_cast<long long>(k) + 1) {}

    bool ok() const noexcept { return counter_.ok() && partial_.ok(); }

    // Visits every arrangement of per[0..level-1] in the written order and
    // leaves them reversed.  Without usable weights the leaves are summed
    // distance by distance.
    void run(double* per, const pair_weights& weights) noexcept {
        const bool fast = weights.usable();
        if (fast) {
            partial_[static_cast<std::size_t>(k_)] = 0.0;
            refresh(per, weights, k_);
        }
        // The first leaf is the arrangement found; later leaves follow a step
        // at level L, which moves positions 0..L-1 only.
        tv_long moved = 0;
        for (tv_long L = 2; L <= level_; ++L) counter_[static_cast<std::size_t>(L)] = 0;
        for (;;) {
            double t;
            if (fast) {
                refresh(per, weights, moved);
                t = partial_[0];
            } else {
                t = literal_total(X_, k_, m_, row_, per);
            }
            if (t < Sav) {
                Sav = t;
                for (tv_long j = 0; j < k_; ++j) best_[j] = per[j];
            }
            // Return up the levels whose loops are done; the first one that
            // is not makes its swap and reversal and descends again.
            tv_long L = 2;
            while (L <= level_ && counter_[static_cast<std::size_t>(L)] == L - 1) {
                counter_[static_cast<std::size_t>(L)] = 0;
                ++L;
            }
            if (L > level_) break;
            tv_long& i = counter_[static_cast<std::size_t>(L)];
            const double s = per[i];
            per[i] = per[L - 1];
            per[L - 1] = s;
            reverse_prefix(per, L - 2);
            ++i;
            moved = L;
        }
        // The written leaves copy every ranking into row; leave it as they do.
        if (fast && m_ > 0) {
            const double* x = X_ + static_cast<long long>(m_ - 1) * k_;
            for (tv_long j = 0; j < k_; ++j) row_[j] = x[j];
        }
    }

private:
    // Recomputes P[moved-1..0] after positions 0..moved-1 changed.
    void refresh(const double* per, const pair_weights& w, tv_long moved) noexcept {
        for (tv_long j = moved - 1; j >= 0; --j)
            partial_[static_cast<std::size_t>(j)] = partial_[static_cast<std::size_t>(j) + 1] + w.row_sum(per, j);
    }

    tv_long k_, level_;
    const double* X_;
    tv_long m_;
    double* row_;
    double* best_;
    work_buffer<tv_long> counter_;
    work_buffer<double> partial_;
};

// Turns ranking r of X into mid-ranks (the rank-test idiom on one ranking) and
// adds them to sums in object order; returns Rank's tie term.
double add_midranks(pooled_ranks& pool, const double* x, tv_long k, double* sums) noexcept {
    pool.clear();
    pool.add(x, k);
    const double ties = pool.score(rank_scores::mid_ranks);
    for (tv_long j = 0; j < k; ++j) sums[j] += pool[j];
    return ties;
}

}  // namespace
}  // namespace tv::internal

double Likeness(double* a, double* b, tv_long n) noexcept {
    const tv::internal::fp_environment_guard fp_environment(a, b, n);
    return tv::internal::kemeny_distance(a, b, n);
}

// Steps: mid-ranks of every ranking summed per object in ranking order, then
// the mid-ranks of the k sums (smallest sum rank 1).
tv_long TV_STD MeanRank(const double* X, tv_long k, tv_long m, double* out) noexcept {
    const tv::internal::fp_environment_guard fp_environment(X, k, m, out);
    using namespace tv::internal;
    if (k <= 0) return StatusOk;
    if (m < 0) m = 0;
    if (!table_fits(k, m)) return StatusNoMemory;
    pooled_ranks pool(k);
    work_buffer<double> sums(k);
    if (!pool.ok() || !sums.ok()) return StatusNoMemory;
    for (tv_long r = 0; r < m; ++r) add_midranks(pool, X + static_cast<long long>(r) * k, k, sums.data());
    pool.clear();
    pool.add(sums.data(), k);
    pool.score(rank_scores::mid_ranks);
    for (tv_long j = 0; j < k; ++j) out[j] = pool[j];
    return StatusOk;
}

// W = S/((k^2 - 1)(m/12 m k) - m T), k^2 - 1 in 32-bit arithmetic and the
// product m/12 m k formed left to right; k = 1 gives 0/0.
double TV_STD Concord(const double* X, tv_long k, tv_long m) noexcept {
    const tv::internal::fp_environment_guard fp_environment(X, k, m);
    using namespace tv::internal;
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    if (k <= 0 || m <= 0 || !table_fits(k, m)) return kNaN;
    pooled_ranks pool(k);
    work_buffer<double> sums(k);
    if (!pool.ok() || !sums.ok()) return kNaN;
    double ties = 0.0;
    for (tv_long r = 0; r < m; ++r) ties += add_midranks(pool, X + static_cast<long long>(r) * k, k, sums.data());
    const double md = static_cast<double>(m);
    const double centre = md * (static_cast<double>(k) + 1.0) / 2.0;
    double s = 0.0;
    for (tv_long j = 0; j < k; ++j) {
        const double d = sums[j] - centre;
        s += d * d;
    }
    const double k2m1 = static_cast<double>(sub32(mul32(k, k), 1));
    return s / (k2m1 * (md * 0.08333333333333333 * md * static_cast<double>(k)) - md * ties);
}

// The earliest ranking with the smallest total against all m rankings.
tv_long TV_STD KemenyMedian(const double* X, tv_long k, tv_long m, double* out) noexcept {
    const tv::internal::fp_environment_guard fp_environment(X, k, m, out);
    using namespace tv::internal;
    if (m <= 0) return 1;
    if (k < 0) k = 0;
    if (!table_fits(k, m)) return StatusNoMemory;
    const pair_weights weights(X, k, m);
    double best = 0.0;
    tv_long chosen = 0;
    for (tv_long c = 0; c < m; ++c) {
        const double* x = X + static_cast<long long>(c) * k;
        double t = 0.0;
        if (weights.usable()) {
            t = weights.total(x);
        } else {
            for (tv_long r = 0; r < m; ++r) t += kemeny_distance(x, X + static_cast<long long>(r) * k, k);
        }
        if (c == 0 || best > t) {
            best = t;
            chosen = c;
        }
    }
    const double* x = X + static_cast<long long>(chosen) * k;
    for (tv_long j = 0; j < k; ++j) out[j] = x[j];
    return chosen + 1;
}

tv_long TV_STD KemenyMean(const double* X, tv_long k, tv_long m, double* out) noexcept {
    const tv::internal::fp_environment_guard fp_environment(X, k, m, out);
    using namespace tv::internal;
    Per = nullptr;
    if (k < 0) k = 0;
    if (m < 0) m = 0;
    if (!table_fits(k, m)) return StatusNoMemory;
    if (m == 0 || k == 0) {
        // Every order has total 0: the identity is the first of them.
        for (tv_long j = 0; j < k; ++j) out[j] = static_cast<double>(j + 1);
        Sav = 0.0;
        return StatusOk;
    }
    // All storage first, so that a failure leaves Sav as it was.
    const pair_weights weights(X, k, m);
    if (!weights.ok()) return StatusNoMemory;
    work_buffer<double> per(k), row(k);
    if (!per.ok() || !row.ok()) return StatusNoMemory;
    kemeny_search search(k, k, X, m, row.data(), out);
    if (!search.ok()) return StatusNoMemory;
    for (tv_long j = 0; j < k; ++j) per[static_cast<std::size_t>(j)] = static_cast<double>(j + 1);
    Per = per.data();
    Sav = literal_total(X, k, m, row.data(), Per);
    for (tv_long j = 0; j < k; ++j) out[j] = Per[j];
    search.run(Per, weights);
    Per = nullptr;
    return StatusOk;
}

void TV_STD Antilex(tv_long k, tv_long level, const double* X, tv_long m, double* row, double* best) noexcept {
    const tv::internal::fp_environment_guard fp_environment(k, level, X, m, row, best);
    using namespace tv::internal;
    if (Per == nullptr) return;
    if (k < 0) k = 0;
    if (m < 0) m = 0;
    if (level > k) level = k;
    const pair_weights weights(X, k, m);
    kemeny_search search(k, level, X, m, row, best);
    if (search.ok()) search.run(Per, weights);
}

void TV_STD Reverse(tv_long last) noexcept {
    if (Per != nullptr) tv::internal::reverse_prefix(Per, last);
}
