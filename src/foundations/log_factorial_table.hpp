// A table of ln(i!) for i = 0..top, for the routines that weigh many tables
// or splits by factorials.
//
// Entry i is the running sum ln(1) + ln(2) + ... + ln(i) from 0.0, the same
// additions in the same order as a fresh LogFactorial(i) or LogFactorialD(i),
// so every entry has their bits while the whole table costs top logarithms
// instead of top^2 / 2.
//
//     tv::internal::log_factorial_table lf(top);
//     if (!lf.ok()) return ...;        // storage not obtained, or top < 0
//     lf[i];                           // ln(i!), 0 <= i <= top
//     lf.of_floor(x);                  // LogFactorialD(x) for x < top + 1
#ifndef TAVREL_LOG_FACTORIAL_TABLE_HPP
#define TAVREL_LOG_FACTORIAL_TABLE_HPP

#include "foundations/elementary.hpp"
#include "foundations/work_buffer.hpp"

#include <cmath>
#include <cstddef>
#include <limits>

namespace tv::internal {

class log_factorial_table {
public:
    // Entries 0..top.  A negative top gives a failed, empty table.
    explicit log_factorial_table(long long top) noexcept : lf_(top < 0 ? -1 : top + 1) {
        if (!lf_.ok()) return;
        double sum = 0.0;
        lf_[0] = sum;
        for (long long i = 1; i <= top; ++i) {
            sum = sum + tv::internal::log(static_cast<double>(i));
            lf_[static_cast<std::size_t>(i)] = sum;
        }
    }

    bool ok() const noexcept { return lf_.ok() && lf_.size() > 0; }
    const double* data() const noexcept { return lf_.data(); }
    long long top() const noexcept { return static_cast<long long>(lf_.size()) - 1; }

    double operator[](long long i) const noexcept { return lf_[static_cast<std::size_t>(i)]; }

    // ln(floor(x)!), the value of LogFactorialD(x): 0 for x < 1 or NaN, NaN
    // when floor(x) lies beyond the table.
    double of_floor(double x) const noexcept {
        if (!(x >= 1.0)) return 0.0;
        if (!(x < static_cast<double>(lf_.size()))) return std::numeric_limits<double>::quiet_NaN();
        return lf_[static_cast<std::size_t>(std::floor(x))];
    }

private:
    work_buffer<double> lf_;
};

// Below 2^53 LogFactorialD(x) is the running sum ln(1) + ... + ln(floor(x)),
// so the sums at several arguments are the values that one running sum
// passes on its way to the largest: ln(floor(x[j])!) for j < count, written
// to out[j], from max floor(x[j]) logarithms instead of their total.  Every
// x[j] must be below 2^53 (NaN and x < 1 give 0, as LogFactorialD does).
inline void log_factorials_in_one_pass(const double* x, int count, double* out) noexcept {
    double top = 0.0;
    for (int j = 0; j < count; ++j) {
        out[j] = 0.0;
        if (x[j] >= 1.0 && std::floor(x[j]) > top) top = std::floor(x[j]);
    }
    double sum = 0.0;
    for (double c = 1.0; c <= top; c += 1.0) {
        sum = tv::internal::log(c) + sum;
        for (int j = 0; j < count; ++j)
            if (x[j] >= c && x[j] < c + 1.0) out[j] = sum;
    }
}

}  // namespace tv::internal

#endif
