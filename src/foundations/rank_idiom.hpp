// The one way every rank test scores its data: pool the samples end to end,
// sort the pool recording its permutation, score the sorted pool with one
// score routine, scatter the scores back to pooled input order, and sum the
// scores of the observations the test names.
//
//     tv::internal::pooled_ranks pool(m + n);
//     if (!pool.ok()) return ...;               // StatusNoMemory or the test's guard
//     pool.add(x, m);
//     pool.add(y, n);
//     const double ties = pool.score(tv::internal::rank_scores::mid_ranks);
//     const double r2 = pool.sum(m, n);         // rank sum of the second sample
//
// The pool, its permutation and the scores are obtained by the constructor and
// released by the destructor.  The steps call the exported routines, so a test
// of this header exercises exactly what the rank tests run.
#ifndef TAVREL_RANK_IDIOM_HPP
#define TAVREL_RANK_IDIOM_HPP

#include "foundations/work_buffer.hpp"
#include "tavrel.h"

namespace tv::internal {

// Direction of the sort: SortArrayUp or SortArrayDown.
enum class rank_order { ascending, descending };

// The score routine applied to the sorted pool.
enum class rank_scores {
    mid_ranks,       // Rank: returns sum of (t^3 - t)/12
    friedman,        // RankFriedman: returns sum of t^3 over all runs
    kruskal,         // RankKruskal: returns 1 - (S/N)/(N^2 - 1)
    kendall,         // RankKendall: returns the number of tied pairs
    ansari_bradley,  // RankAB: returns the sum of squared scores if tied, else 0
    siegel_tukey,    // RankST: returns 0
    savage,          // RankSavage: the data only fix the order; returns 0
};

class pooled_ranks {
public:
    // Room for `total` pooled observations.
    // A pool is sorted with a 32-bit count, so a larger one is refused (ok()
    // is false) without asking for storage.
    explicit pooled_ranks(long long total) noexcept
        : values_(checked(total)), perm_(checked(total)), scores_(checked(total)), capacity_(total) {}
    pooled_ranks(const pooled_ranks&) = delete;
    pooled_ranks& operator=(const pooled_ranks&) = delete;

    bool ok() const noexcept { return values_.ok() && perm_.ok() && scores_.ok(); }

    // Appends n observations after those already pooled.  Returns false, and
    // pools nothing, when the storage failed, n < 0 or the pool would overflow.
    bool add(const double* x, tv_long n) noexcept {
        if (!ok() || n < 0 || size_ + n > capacity_) return false;
        double* w = values_.data() + size_;
        for (tv_long i = 0; i < n; ++i) w[i] = x[i];
        size_ += n;
        return true;
    }

    // Empties the pool, keeping its storage, for the next set of samples (the
    // blocks of a block design, for instance).
    void clear() noexcept { size_ = 0; }

    // Sorts the pooled observations, scores them and scatters the scores back
    // to pooled order (overwriting the pooled values).  Returns the score
    // routine's tie statistic, or 0 for the routines that have none.  Call once
    // per filling of the pool.
    double score(rank_scores kind, rank_order order = rank_order::ascending) noexcept {
        if (!ok() || size_ <= 0) return 0.0;
        const tv_long n = static_cast<tv_long>(size_);
        double* w = values_.data();
        tv_long* p = perm_.data();
        double* s = scores_.data();
        if (order == rank_order::ascending) SortArrayUp(w, n, p);
        else SortArrayDown(w, n, p);
        double ties = 0.0;
        switch (kind) {
            case rank_scores::mid_ranks: ties = Rank(w, s, n); break;
            case rank_scores::friedman: ties = RankFriedman(w, s, n); break;
            case rank_scores::kruskal: ties = RankKruskal(w, s, n); break;
            case rank_scores::kendall: ties = RankKendall(w, s, n); break;
            case rank_scores::ansari_bradley: ties = RankAB(w, s, n); break;
            case rank_scores::siegel_tukey: RankST(w, s, n); break;
            case rank_scores::savage: RankSavage(s, n); break;
        }
        UnSortArray(s, w, n, p);
        return ties;
    }

    // After score(): the score of pooled observation k.
    double operator[](long long k) const noexcept { return values_[static_cast<std::size_t>(k)]; }
    const double* scores() const noexcept { return values_.data(); }

    // After score(): the scores of pooled observations first..first+count-1,
    // added from 0 in index order.
    double sum(long long first, long long count) const noexcept {
        double total = 0.0;
        if (first < 0 || count <= 0 || first + count > size_) return total;
        const double* w = values_.data() + first;
        for (long long i = 0; i < count; ++i) total += w[i];
        return total;
    }

    // After score(): entry i is the pooled position of the i-th sorted value.
    const tv_long* permutation() const noexcept { return perm_.data(); }
    // After score(): the sorted pool's scores, in sorted order.
    const double* sorted_scores() const noexcept { return scores_.data(); }
    long long size() const noexcept { return size_; }

private:
    static long long checked(long long total) noexcept { return total <= 0x7fffffffLL ? total : -1; }

    work_buffer<double> values_;
    work_buffer<tv_long> perm_;
    work_buffer<double> scores_;
    long long capacity_;
    long long size_ = 0;
};

}  // namespace tv::internal

#endif
