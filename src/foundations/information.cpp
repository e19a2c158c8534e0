// Shannon's information measures of a distribution given as proportions: the
// entropy, the estimated variance of the entropy, the maximum entropy of S
// categories, evenness, redundancy, and Hutcheson's t comparison of two
// entropies.  lnbase is the natural logarithm of the unit's base (ln 2 for
// bits, 1 for nats).
//
// Method: the sums run over the entries p > 0 in index order from 0.0 (zero,
// negative and NaN entries are skipped); the variance of the entropy is
// (S - 1)/(2N²) + (sum p·L² - H²)/N with L = ln p / lnbase, and Hutcheson's
// t = |H1 - H2| / sqrt(D1 + D2) is referred to the t distribution with the
// Welch-type degrees of freedom (D1 + D2)² / (D1²/N1 + D2²/N2).  The
// logarithms are the library's own, so every build gives the same bits.
//
// Our choice: sample sizes of 0 or less and lnbase = 0 are used as given, so
// the divisions by them give IEEE infinities or NaN.
#include "tavrel.h"

#include "foundations/elementary.hpp"
#include "foundations/fp_environment.hpp"

#include <cmath>

namespace {

namespace el = tv::internal;  // exp and log with the same bits in every build

// One sample's entropy H and the variance of its estimate.
struct entropy_and_variance {
    double H;
    double D;
};

entropy_and_variance entropy_with_variance(const double* p, tv_long S, tv_long N,
                                           double lnbase) noexcept {
    double H = 0.0, Q = 0.0;
    for (tv_long i = 0; i < S; ++i) {
        if (!(p[i] > 0.0)) continue;
        const double L = el::log(p[i]) / lnbase;
        H = H - p[i] * L;
        Q = p[i] * L * L + Q;
    }
    const double dN = static_cast<double>(N);
    const double D = ((0.5 * (static_cast<double>(S) - 1.0)) / dN) / dN + (Q - H * H) / dN;
    return {H, D};
}

}  // namespace

double TV_STD Entropy(const double* p, tv_long n, double lnbase) noexcept {
    const tv::internal::fp_environment_guard fp_environment(p, n, lnbase);
    double s = 0.0;
    for (tv_long i = 0; i < n; ++i)
        if (p[i] > 0.0) s = el::log(p[i]) * p[i] + s;
    return (-s) / lnbase;
}

double TV_STD DispersionEntropy(const double* p, tv_long S, tv_long N, double lnbase) noexcept {
    const tv::internal::fp_environment_guard fp_environment(p, S, N, lnbase);
    double A = 0.0, B = 0.0;
    for (tv_long i = 0; i < S; ++i) {
        if (!(p[i] > 0.0)) continue;
        const double L = el::log(p[i]) / lnbase;
        A = p[i] * L + A;
        B = (p[i] * L) * L + B;
    }
    const double dN = static_cast<double>(N);
    return ((0.5 * (static_cast<double>(S) - 1.0)) / dN) / dN + (B - A * A) / dN;
}

void TV_STD Hutcheson(const double* p1, tv_long S1, tv_long N1, const double* p2, tv_long S2,
                      tv_long N2, double lnbase, double* diff, double* pval) noexcept {
    const tv::internal::fp_environment_guard fp_environment(p1, S1, N1, p2, S2, N2, lnbase, diff, pval);
    const entropy_and_variance a = entropy_with_variance(p1, S1, N1, lnbase);
    const entropy_and_variance b = entropy_with_variance(p2, S2, N2, lnbase);
    const double d = std::fabs(a.H - b.H);
    *diff = d;
    const double sum = a.D + b.D;
    const double df =
        (sum * sum) / ((a.D * a.D) / static_cast<double>(N1) + (b.D * b.D) / static_cast<double>(N2));
    const double t = d / std::sqrt(sum);
    *pval = TDistribution(df, t);
}

double TV_STD MaxEntropy(tv_long S, double lnbase) noexcept {
    const tv::internal::fp_environment_guard fp_environment(S, lnbase);
    return el::log(static_cast<double>(S)) / lnbase;
}

double TV_STD RelEntropy(double Hmax, double H) noexcept {
    const tv::internal::fp_environment_guard fp_environment(Hmax, H);
    return H / Hmax;
}

double TV_STD Surplus(double Hmax, double H) noexcept {
    const tv::internal::fp_environment_guard fp_environment(Hmax, H);
    return 100.0 * (1.0 - H / Hmax);
}

double TV_STD Organization(double Hmax, double H) noexcept {
    const tv::internal::fp_environment_guard fp_environment(Hmax, H);
    return Hmax - H;
}
