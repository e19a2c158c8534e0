// Consensus rankings and the Kemeny search.
//
// Per and Sav are the library's only exported data: Per points to the
// permutation under examination while a Kemeny-mean search runs and is null
// otherwise; Sav holds the smallest total distance the last search found.
//
// Likeness(double*, double*, long) is the Kemeny distance of two vectors: the
// sum over all ordered pairs (i, j) of |s_a(i, j) - s_b(i, j)|, s_v(i, j) the
// sign of v_i - v_j (0 for equal values or a NaN on either side).  The signs
// are formed pair by pair instead of in two n x n matrices: the same terms
// added in the same row-by-row order, with no storage to fail and no n * n
// product to overflow.  A count n <= 0 gives 0.
//
// Accuracy: every distance is a sum of the integers 0, 2 and 4, exact in
// double; all three builds give the same bits.
#include "tavrel.h"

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

}  // namespace
}  // namespace tv::internal

double Likeness(double* a, double* b, tv_long n) noexcept { return tv::internal::kemeny_distance(a, b, n); }
