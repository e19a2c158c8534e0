// Constant tables of the Shapiro-Wilk, Vasicek and Epps-Pulley tests.
#ifndef TAVREL_SHAPIRO_WILK_TABLES_HPP
#define TAVREL_SHAPIRO_WILK_TABLES_HPP

namespace tv::internal {

// Shapiro-Wilk coefficients a(n, 1) > a(n, 2) > ... > a(n, floor(n/2)) for
// n = 3 .. 50, rows back to back in order of n; the row of n starts at
// sum over k = 3 .. n - 1 of floor(k/2).
constexpr int shapiro_wilk_coefficient_count = 624;
extern const double shapiro_wilk_coefficients[shapiro_wilk_coefficient_count];

// Offset of the row of n in shapiro_wilk_coefficients, for 2 <= n <= 50
// (n = 2 shares the start of the n = 3 row).
constexpr int shapiro_wilk_row(int n) {
    int start = 0;
    for (int k = 3; k < n; ++k) start += k / 2;
    return start;
}

// Johnson SB normalisation of W: z = ln((W - eps)/(1 - W)) eta - g.
struct sb_constants {
    double eps, eta, g;
};
extern const sb_constants shapiro_wilk_sb[48];  // n = 3 .. 50

// Vasicek 5% critical values, entry (n, m) for n = 3 .. 18, m = 1 .. 8.
extern const double vasicek_critical[16 * 8];
// Critical value q2 n^2 + q1 n + q0 for n > 18: rows m = 1 .. 8, then any other m.
struct vasicek_quadratic {
    double q2, q1, q0;
};
extern const vasicek_quadratic vasicek_large_n[9];

// Epps-Pulley upper tail p = c / T^e for n = 4 .. 9.
struct epps_pulley_tail {
    double c, e;
};
extern const epps_pulley_tail epps_pulley_tails[6];

}  // namespace tv::internal

#endif
