// Statistics of an r x c table of counts, and tests of a square table.
//
// The table is column-major with the row index contiguous: the cell of row i
// and column j is t[i + r*j].  Ordinal association: Somers' d in both
// directions and Kendall's tau-b with the null variance of tau, from the
// concordant and discordant pair counts.  The chi-square family: Pearson's
// X^2 and the measures built on it (Cramer's V, the contingency coefficient,
// Simonoff-Tsai, Zelterman), the Hellinger-type and Cressie-Read divergences,
// G^2, and Haberman's statistic of the margins.  Square tables: Stuart-Maxwell
// and Bhapkar for marginal homogeneity, Bowker for symmetry.  Every routine
// returns its statistic only; degrees of freedom and probabilities are the
// caller's.
//
// The margins are summed in index order, the expected count of a cell is
// (C_j*R_i)/N, and cells are visited rows outer, columns inner, so that all
// builds round alike.  The chi-square family skips cells whose expected count
// is exactly 0 (an empty row or column); an all-zero table has N = 0 and
// expected counts 0/0, so its statistics are NaN.  Sizes below 1 are an empty
// table: no cell is read.  A table of more than 2^31 - 1 cells is refused
// before any cell is read: NaN, and NaN in every output.
//
// Somers and Kendall form the pair counts P and Q by the pair loops; for a
// table of integer counts whose magnitudes sum to at most 2^26.5 every
// partial result is an exact integer, so running sums over the columns give
// the same bits in O(r c) instead of O((r c)^2).
//
// Accuracy: against R on the same definitions, within 1e-13 relative (the
// sums are added in another order there); Simonoff-Tsai within 1e-6, from
// the bisection behind its 5% point.
//
// Our choices where the behaviour is ours to define:
//   - BowkerTest leaves out a pair i < j whose two cells are both 0 (its term
//     would be 0/0); the other pairs are summed as usual.
//   - StuartMaxwellTest and BhapkarTest return 0 when V is singular: when
//     InverseMatrix reports it, and also when an earlier zero pivot (which
//     InverseMatrix does not test) leaves a finite V with a non-finite
//     inverse.  They return 0 for k <= 1 (an empty quadratic form), and NaN
//     when working storage, theirs or the inversion's, cannot be obtained;
//     the routines that keep margins return NaN in that case too.
#include "tavrel.h"

#include "foundations/elementary.hpp"
#include "foundations/fp_environment.hpp"
#include "foundations/int32_arith.hpp"
#include "foundations/matrix_sizes.hpp"
#include "foundations/work_buffer.hpp"

#include <cmath>
#include <cstddef>
#include <limits>

namespace {

using idx = std::ptrdiff_t;
using tv::internal::work_buffer;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Cells a loop visits along a size: none for a size below 1.
idx extent(tv_long n) noexcept { return n > 0 ? static_cast<idx>(n) : 0; }

// Whether an r x c table has at most 2^31 - 1 cells, the library's largest
// array; a larger one is refused before any cell is read.
bool table_fits(tv_long r, tv_long c) noexcept {
    return tv::internal::fits_32bit(static_cast<long long>(extent(r)) * extent(c));
}

// Row totals, column totals and N of an r x c table.  R_i is summed over the
// columns in order, C_j over the rows in order, and N is the sum of the row
// totals in row order.
class table_margins {
public:
    table_margins(const double* t, tv_long r, tv_long c) noexcept
        : rows_(extent(r)), cols_(extent(c)), fits_(table_fits(r, c)), row_(fits_ ? rows_ : -1),
          col_(fits_ ? cols_ : -1) {
        if (!ok()) return;
        for (idx i = 0; i < rows_; ++i) {
            double s = 0.0;
            for (idx j = 0; j < cols_; ++j) s += t[i + rows_ * j];
            row_[static_cast<std::size_t>(i)] = s;
        }
        for (idx j = 0; j < cols_; ++j) {
            double s = 0.0;
            for (idx i = 0; i < rows_; ++i) s += t[i + rows_ * j];
            col_[static_cast<std::size_t>(j)] = s;
        }
        for (idx i = 0; i < rows_; ++i) total_ += row_[static_cast<std::size_t>(i)];
    }

    bool ok() const noexcept { return fits_ && row_.ok() && col_.ok(); }
    idx rows() const noexcept { return rows_; }
    idx cols() const noexcept { return cols_; }
    double row(idx i) const noexcept { return row_[static_cast<std::size_t>(i)]; }
    double col(idx j) const noexcept { return col_[static_cast<std::size_t>(j)]; }
    double total() const noexcept { return total_; }

    // Calls f(o, e) for every cell, rows outer and columns inner, where o is
    // the observed count and e = C_j*R_i/N its expected count.
    template <class F>
    void each_cell(const double* t, F&& f) const noexcept {
        for (idx i = 0; i < rows_; ++i)
            for (idx j = 0; j < cols_; ++j) f(t[i + rows_ * j], col(j) * row(i) / total_);
    }

private:
    idx rows_;
    idx cols_;
    bool fits_;
    work_buffer<double> row_;
    work_buffer<double> col_;
    double total_ = 0.0;
};

// The sum of term(o, e) over the cells whose expected count is not exactly 0.
template <class Term>
double sum_over_expected(const table_margins& m, const double* t, Term&& term) noexcept {
    double sum = 0.0;
    m.each_cell(t, [&sum, &term](double o, double e) {
        if (e != 0.0) sum += term(o, e);
    });
    return sum;
}

double pearson_x2(const table_margins& m, const double* t) noexcept {
    return sum_over_expected(m, t, [](double o, double e) { return (o - e) * (o - e) / e; });
}

// The sum of all cells in storage order.
double storage_order_total(const double* t, tv_long r, tv_long c) noexcept {
    const long long cells = static_cast<long long>(extent(r)) * extent(c);
    double n = 0.0;
    for (long long k = 0; k < cells; ++k) n += t[k];
    return n;
}

// The pair counts behind Somers' d and Kendall's tau-b.
struct pair_counts {
    double concordant = 0.0;  // P
    double discordant = 0.0;  // Q
    double row_ties = 0.0;    // TR: pairs in the same row
    double col_ties = 0.0;    // TC: pairs in the same column
    double all = 0.0;         // A0 = (N - 1) N / 2
};

// Whether every cell is an integer and the sum of their magnitudes B is at
// most 2^26.5, so that B^2 <= 2^53: then every partial sum and product of the
// pair counts is an integer below 2^53, exact in double, and any order of the
// additions gives the same bits as the pair loops.
bool exact_integer_pairs(const double* t, long long cells) noexcept {
    constexpr double kBound = 94906265.0;  // floor(2^26.5)
    double b = 0.0;
    for (long long k = 0; k < cells; ++k) {
        const double v = t[k];
        if (!(std::fabs(v) <= kBound) || v != std::floor(v)) return false;
        b += std::fabs(v);
        if (!(b <= kBound)) return false;
    }
    return true;
}

// P and Q of an integer table in O(r c): acc[i] holds the sum of the cells
// in rows i' >= i of the columns already passed (right of column j for P,
// left of it for Q).  Exact, so the same bits as the loops below.
bool pairs_by_running_sums(const double* t, idx rows, idx cols, pair_counts* pc) noexcept {
    work_buffer<double> acc(rows + 1);
    if (!acc.ok()) return false;
    auto cell = [t, rows](idx i, idx j) { return t[i + rows * j]; };
    // Adds column j to acc: acc[i] += sum of the column's cells i' >= i.
    auto add_column = [&acc, &cell, rows](idx j) {
        double below = 0.0;
        for (idx i = rows - 1; i >= 0; --i) {
            below += cell(i, j);
            acc[static_cast<std::size_t>(i)] += below;
        }
    };
    double p = 0.0;
    for (idx j = cols - 1; j >= 0; --j) {
        for (idx i = 0; i + 1 < rows; ++i) p += cell(i, j) * acc[static_cast<std::size_t>(i + 1)];
        add_column(j);
    }
    for (idx i = 0; i <= rows; ++i) acc[static_cast<std::size_t>(i)] = 0.0;
    double q = 0.0;
    for (idx j = 0; j < cols; ++j) {
        for (idx i = 0; i + 1 < rows; ++i) q += cell(i, j) * acc[static_cast<std::size_t>(i + 1)];
        add_column(j);
    }
    pc->concordant = p;
    pc->discordant = q;
    return true;
}

// P sums n_ij times the cells below and to the right of (i, j), Q n_ij times
// the cells below and to the left; the loops run over columns, then rows, and
// each inner sum over the later (or earlier) columns and, within each, the
// later rows, so the rounding is that of the pair loops as written.  Tables
// of integer counts take the running sums instead, with the same bits.
pair_counts count_pairs(const double* t, tv_long r, tv_long c) noexcept {
    const idx rows = extent(r), cols = extent(c);
    auto cell = [t, rows](idx i, idx j) { return t[i + rows * j]; };
    pair_counts pc;
    if (!(exact_integer_pairs(t, static_cast<long long>(rows) * cols) && pairs_by_running_sums(t, rows, cols, &pc))) {
        for (idx j = 0; j + 1 < cols; ++j)
            for (idx i = 0; i + 1 < rows; ++i) {
                double s = 0.0;
                for (idx jj = j + 1; jj < cols; ++jj)
                    for (idx ii = i + 1; ii < rows; ++ii) s += cell(ii, jj);
                pc.concordant += cell(i, j) * s;
            }
        for (idx j = 1; j < cols; ++j)
            for (idx i = 0; i + 1 < rows; ++i) {
                double s = 0.0;
                for (idx jj = 0; jj < j; ++jj)
                    for (idx ii = i + 1; ii < rows; ++ii) s += cell(ii, jj);
                pc.discordant += cell(i, j) * s;
            }
    }
    const double n = storage_order_total(t, r, c);
    double tr = 0.0;
    for (idx i = 0; i < rows; ++i) {
        double ri = 0.0;
        for (idx j = 0; j < cols; ++j) ri += cell(i, j);
        tr += (ri - 1.0) * ri;
    }
    double tc = 0.0;
    for (idx j = 0; j < cols; ++j) {
        double cj = 0.0;
        for (idx i = 0; i < rows; ++i) cj += cell(i, j);
        tc += (cj - 1.0) * cj;
    }
    pc.row_ties = tr / 2.0;
    pc.col_ties = tc / 2.0;
    pc.all = (n - 1.0) * n / 2.0;
    return pc;
}

// r*c as the 32-bit product the callers form, as a double.
double cells32(tv_long r, tv_long c) noexcept { return static_cast<double>(tv::internal::mul32(r, c)); }

bool all_finite(const double* x, tv_long n) noexcept {
    for (tv_long s = 0; s < n; ++s)
        if (!std::isfinite(x[s])) return false;
    return true;
}

// The two marginal-homogeneity tests share their last steps: d_l = C_l - R_l
// for l < k - 1 and V_lm from the cells (counts or proportions) p.
//   V_ll = (R_l + C_l) - 2 p_ll,  V_lm = -(p_lm + p_ml)
// then, when `subtract_dd`, d_l d_m taken from every element.  Returns
// d' V^-1 d (the row d'V^-1 by MatrixTMultiplyMatrix, then its product with d
// by MatrixMultiplyMatrix), 0 when V is singular, NaN when storage fails.
double marginal_quadratic_form(const double* p, tv_long k, bool subtract_dd) noexcept {
    const idx kk = k;
    const tv_long m = k - 1;
    const tv_long mm = tv::internal::square_cells(m);
    if (mm < 0) return kNaN;
    work_buffer<double> d(m), v(mm), vinv(mm), row(m);
    if (!d.ok() || !v.ok() || !vinv.ok() || !row.ok()) return kNaN;
    auto cell = [p, kk](idx i, idx j) { return p[i + kk * j]; };
    work_buffer<double> rt(kk), ct(kk);
    if (!rt.ok() || !ct.ok()) return kNaN;
    for (idx i = 0; i < kk; ++i) {
        double s = 0.0;
        for (idx j = 0; j < kk; ++j) s += cell(i, j);
        rt[static_cast<std::size_t>(i)] = s;
    }
    for (idx j = 0; j < kk; ++j) {
        double s = 0.0;
        for (idx i = 0; i < kk; ++i) s += cell(i, j);
        ct[static_cast<std::size_t>(j)] = s;
    }
    const idx om = m;
    for (idx l = 0; l < om; ++l) {
        const auto ul = static_cast<std::size_t>(l);
        d[ul] = ct[ul] - rt[ul];
    }
    for (idx l = 0; l < om; ++l)
        for (idx q = 0; q < om; ++q) {
            const auto ul = static_cast<std::size_t>(l), uq = static_cast<std::size_t>(q);
            double x = l == q ? (rt[ul] + ct[ul]) - 2.0 * cell(l, l) : -(cell(l, q) + cell(q, l));
            if (subtract_dd) x -= d[ul] * d[uq];
            v[static_cast<std::size_t>(l + om * q)] = x;
        }
    const tv_long status = InverseMatrix(v.data(), vinv.data(), m);
    if (status == StatusDegenerate) return 0.0;
    if (status == StatusNoMemory) return kNaN;
    // InverseMatrix tests only its last pivot.  An earlier pivot of 0 (its
    // whole remaining column 0, so V is singular all the same) divides by
    // zero instead, and a finite V then comes back with a non-finite inverse:
    // that is the same singular case, and it gets the same 0.
    if (all_finite(v.data(), mm) && !all_finite(vinv.data(), mm)) return 0.0;
    MatrixTMultiplyMatrix(d.data(), vinv.data(), row.data(), 1, m, m);
    double form = 0.0;
    MatrixMultiplyMatrix(row.data(), d.data(), &form, 1, m, 1);
    return form;
}

}  // namespace

// ---- ordinal association ----

void TV_STD Somers(const double* t, tv_long r, tv_long c, double* d1, double* d2) noexcept {
    const tv::internal::fp_environment_guard fp_environment(t, r, c, d1, d2);
    if (!table_fits(r, c)) {
        *d1 = *d2 = kNaN;
        return;
    }
    const pair_counts pc = count_pairs(t, r, c);
    *d1 = (pc.concordant - pc.discordant) / (pc.all - pc.row_ties);
    *d2 = (pc.concordant - pc.discordant) / (pc.all - pc.col_ties);
}

double Kendall(double* t, tv_long r, tv_long c, double* v) noexcept {
    const tv::internal::fp_environment_guard fp_environment(t, r, c, v);
    if (!table_fits(r, c)) {
        *v = kNaN;
        return kNaN;
    }
    const pair_counts pc = count_pairs(t, r, c);
    const double n = storage_order_total(t, r, c);
    *v = (4.0 * n + 10.0) / (9.0 * n * (n - 1.0));
    return (pc.concordant - pc.discordant) / std::sqrt((pc.all - pc.col_ties) * (pc.all - pc.row_ties));
}

// ---- the chi-square family ----

double TV_STD ChiSquare(const double* t, tv_long r, tv_long c) noexcept {
    const tv::internal::fp_environment_guard fp_environment(t, r, c);
    const table_margins m(t, r, c);
    if (!m.ok()) return kNaN;
    return pearson_x2(m, t);
}

double TV_STD Zelterman(const double* t, tv_long r, tv_long c) noexcept {
    const tv::internal::fp_environment_guard fp_environment(t, r, c);
    const table_margins m(t, r, c);
    if (!m.ok()) return kNaN;
    const double s = sum_over_expected(m, t, [](double o, double e) { return ((o - e) * (o - e) - o) / e; });
    return cells32(r, c) + s;
}

// sqrt(q/X^2) S/X^2/3, with S the sum of |o - e|^3/e^2 and q the upper 5%
// point of chi-square on (r - 1)(c - 1) degrees of freedom.
double TV_STD SimonoffTsai(const double* t, tv_long r, tv_long c) noexcept {
    const tv::internal::fp_environment_guard fp_environment(t, r, c);
    const table_margins m(t, r, c);
    if (!m.ok()) return kNaN;
    const double s = sum_over_expected(m, t, [](double o, double e) {
        const double d = o - e;
        return std::fabs(d) * (d * d / e) / e;
    });
    const double x2 = pearson_x2(m, t);
    const tv_long df = tv::internal::mul32(tv::internal::sub32(r, 1), tv::internal::sub32(c, 1));
    const double q = InverseChiSquareDistribution(static_cast<double>(df), 0.05);
    return std::sqrt(q / x2) * s / x2 / 3.0;
}

// The quotient (o - e)/((1 - lambda) sqrt(e) + lambda sqrt(o)) is formed
// first and then squared.
double TV_STD Hellinger(const double* t, tv_long r, tv_long c, double lambda) noexcept {
    const tv::internal::fp_environment_guard fp_environment(t, r, c, lambda);
    const table_margins m(t, r, c);
    if (!m.ok()) return kNaN;
    return sum_over_expected(m, t, [lambda](double o, double e) {
        const double q = (o - e) / ((1.0 - lambda) * std::sqrt(e) + lambda * std::sqrt(o));
        return q * q;
    });
}

double TV_STD LikelihoodRatio(const double* t, tv_long r, tv_long c) noexcept {
    const tv::internal::fp_environment_guard fp_environment(t, r, c);
    const table_margins m(t, r, c);
    if (!m.ok()) return kNaN;
    const double s = sum_over_expected(m, t, [](double o, double e) {
        return o == 0.0 ? 0.0 : o * tv::internal::log(o / e);
    });
    return 2.0 * s;
}

double TV_STD CressieRead(const double* t, tv_long r, tv_long c, double lambda) noexcept {
    const tv::internal::fp_environment_guard fp_environment(t, r, c, lambda);
    const table_margins m(t, r, c);
    if (!m.ok()) return kNaN;
    const double s = sum_over_expected(m, t, [lambda](double o, double e) {
        if (o == 0.0) return 0.0;
        return (tv::internal::exp(lambda * tv::internal::log(o / e)) - 1.0) * o / lambda / (1.0 + lambda);
    });
    return 2.0 * s;
}

// The running total becomes (N/R_i/C_j + total) - (r c)/N cell by cell, that
// is the sum of 1/e_ij less (r c)^2/N, over sqrt(32 (r c - 1)).
double TV_STD Haberman(const double* t, tv_long r, tv_long c) noexcept {
    const tv::internal::fp_environment_guard fp_environment(t, r, c);
    const table_margins m(t, r, c);
    if (!m.ok()) return kNaN;
    const double n = m.total();
    const double rc = cells32(r, c);
    double total = 0.0;
    for (idx i = 0; i < m.rows(); ++i)
        for (idx j = 0; j < m.cols(); ++j) total = (n / m.row(i) / m.col(j) + total) - rc / n;
    const double rc_less_1 = static_cast<double>(tv::internal::sub32(tv::internal::mul32(r, c), 1));
    return total / std::sqrt(32.0 * rc_less_1);
}

double TV_STD Cramer(const double* t, tv_long r, tv_long c, double* f) noexcept {
    const tv::internal::fp_environment_guard fp_environment(t, r, c, f);
    if (!table_fits(r, c)) {
        *f = kNaN;
        return kNaN;
    }
    const double n = storage_order_total(t, r, c);
    const double a = static_cast<double>(tv::internal::sub32(r < c ? r : c, 1));
    *f = 1.0 / a / n;
    return std::sqrt(ChiSquare(t, r, c) / a / n);
}

double TV_STD PearsonX(const double* t, tv_long r, tv_long c, double* x2) noexcept {
    const tv::internal::fp_environment_guard fp_environment(t, r, c, x2);
    if (!table_fits(r, c)) {
        *x2 = kNaN;
        return kNaN;
    }
    const double chi2 = ChiSquare(t, r, c);
    *x2 = chi2;
    const double n = storage_order_total(t, r, c);
    return std::sqrt(chi2 / (chi2 + n));
}

// ---- square tables ----

double TV_STD StuartMaxwellTest(const double* t, tv_long k) noexcept {
    const tv::internal::fp_environment_guard fp_environment(t, k);
    if (k <= 1) return 0.0;
    if (!table_fits(k, k)) return kNaN;
    return marginal_quadratic_form(t, k, false);
}

double TV_STD BhapkarTest(const double* t, tv_long k) noexcept {
    const tv::internal::fp_environment_guard fp_environment(t, k);
    if (k <= 1) return 0.0;
    const tv_long kk = tv::internal::square_cells(k);
    if (kk < 0) return kNaN;
    work_buffer<double> p(kk);
    if (!p.ok()) return kNaN;
    double n = 0.0;
    for (tv_long s = 0; s < kk; ++s) n += t[s];
    for (tv_long s = 0; s < kk; ++s) p[static_cast<std::size_t>(s)] = t[s] / n;
    return n * marginal_quadratic_form(p.data(), k, true);
}

double TV_STD BowkerTest(const double* t, tv_long k) noexcept {
    const tv::internal::fp_environment_guard fp_environment(t, k);
    if (!table_fits(k, k)) return kNaN;
    const idx kk = extent(k);
    double sum = 0.0;
    for (idx i = 0; i + 1 < kk; ++i)
        for (idx j = i + 1; j < kk; ++j) {
            const double a = t[i + kk * j];
            const double b = t[j + kk * i];
            if (a == 0.0 && b == 0.0) continue;  // no defined term: the pair is left out
            const double d = a - b;
            sum += d * d / (b + a);
        }
    return sum;
}
