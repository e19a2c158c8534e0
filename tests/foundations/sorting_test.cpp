// Sorting with permutation arrays: the fast sorts against the literal
// selection sort, on many random arrays full of ties, NaN and signed zeros.
#include "support/check.hpp"
#include "tavrel.h"

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using tvtest::bits;
using tvtest::kInf;
using tvtest::kNaN;

// ---- the reference: the selection sort exactly as written ----

enum class Rule { kFirstSmallest, kLastSmallest, kLastLargest };

bool wins(Rule r, double v, double challenger) {
    switch (r) {
        case Rule::kFirstSmallest: return v > challenger;
        case Rule::kLastSmallest: return v >= challenger;
        default: return challenger >= v;
    }
}

// Sorts x by rule r, exchanging the entries of every carried array alongside.
template <class... Carried>
void reference_sort(Rule r, std::vector<double>& x, Carried&... carried) {
    const std::size_t n = x.size();
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t c = i;
        double v = x[i];
        for (std::size_t j = i + 1; j < n; ++j) {
            if (wins(r, v, x[j])) {
                c = j;
                v = x[j];
            }
        }
        std::swap(x[i], x[c]);
        (std::swap(carried[i], carried[c]), ...);
    }
}

std::vector<tv_long> identity(std::size_t n) {
    std::vector<tv_long> idx(n);
    for (std::size_t i = 0; i < n; ++i) idx[i] = static_cast<tv_long>(i);
    return idx;
}

void reference_pair_sort(std::vector<double>& x, std::vector<double>& y) {
    reference_sort(Rule::kLastSmallest, x, y);
    const std::size_t n = x.size();
    std::size_t s = 0;
    while (s < n) {
        std::size_t t = 1;
        for (std::size_t k = s; k + 1 < n && x[k + 1] == x[k]; ++k) ++t;
        if (t >= 2) {
            std::vector<double> run(y.begin() + s, y.begin() + s + t);
            reference_sort(Rule::kFirstSmallest, run);
            std::copy(run.begin(), run.end(), y.begin() + s);
        }
        s += t;
    }
}

// ---- comparison helpers ----

::testing::AssertionResult same_bits(const std::vector<double>& got, const std::vector<double>& want) {
    if (got.size() != want.size()) return ::testing::AssertionFailure() << "sizes differ";
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (bits(got[i]) != bits(want[i]))
            return ::testing::AssertionFailure()
                   << "element " << i << ": got " << tvtest::show(got[i]) << ", expected " << tvtest::show(want[i]);
    }
    return ::testing::AssertionSuccess();
}

std::string show(const std::vector<double>& x) {
    std::string s;
    for (double v : x) s += tvtest::show(v) + " ";
    return s;
}

// Random arrays drawn from a few distinct values so that ties are the rule,
// with NaN, +0.0, -0.0 and infinities among them.
class TieHeavyArrays {
public:
    explicit TieHeavyArrays(std::uint64_t seed) : rng_(seed) {}
    std::vector<double> next(std::size_t n) {
        static const double kPool[] = {0.0, -0.0, 1.0, 2.0, -3.5, kNaN, kInf, -kInf, 7.25, 1e300, -0.0, 0.0};
        constexpr int kPoolSize = sizeof kPool / sizeof kPool[0];
        const int distinct = std::uniform_int_distribution<int>(1, kPoolSize)(rng_);
        const int offset = std::uniform_int_distribution<int>(0, kPoolSize - 1)(rng_);
        std::uniform_int_distribution<int> pick(0, distinct - 1);
        std::vector<double> x(n);
        for (auto& v : x) v = kPool[(offset + pick(rng_)) % kPoolSize];
        return x;
    }
    std::size_t size(std::size_t max) { return std::uniform_int_distribution<std::size_t>(0, max)(rng_); }

private:
    std::mt19937_64 rng_;
};

// ---- the fast sorts are the selection sort ----

using PermutationSort = void(TV_STD*)(double*, tv_long, tv_long*);
using ValueSort = void(TV_STD*)(double*, tv_long);
struct PermutationSortRow {
    const char* name;
    Rule rule;
    PermutationSort with_permutation;
    ValueSort value_only, value_only_twin;
};
const PermutationSortRow kPermutationSorts[] = {
    {"SortArrayUp, SortArrayUp0, SortArrayUpI", Rule::kFirstSmallest, SortArrayUp, SortArrayUp0, SortArrayUpI},
    {"SortArrayDown, SortArrayDown0", Rule::kLastLargest, SortArrayDown, SortArrayDown0, nullptr},
};

TEST(Sorting, EverySortMatchesTheSelectionSortOnTiesNaNAndSignedZeros) {
    TieHeavyArrays gen(20270101);
    for (int trial = 0; trial < 2500; ++trial) {
        // Mostly small and medium arrays, now and then a larger one.
        const std::size_t n = trial % 100 == 99 ? 1500 + gen.size(1500) : gen.size(300);
        const std::vector<double> input = gen.next(n);
        const tv_long len = static_cast<tv_long>(n);
        SCOPED_TRACE("trial " + std::to_string(trial) + ", n " + std::to_string(n));

        // The sorts that write a permutation, and their value-only twins.
        for (const auto& row : kPermutationSorts) {
            SCOPED_TRACE(row.name);
            std::vector<double> want = input;
            std::vector<tv_long> want_idx = identity(n);
            reference_sort(row.rule, want, want_idx);
            std::vector<double> x = input;
            std::vector<tv_long> idx(n, -7);
            row.with_permutation(x.data(), len, idx.data());
            ASSERT_TRUE(same_bits(x, want)) << "on " << show(input);
            ASSERT_EQ(idx, want_idx) << "on " << show(input);
            for (ValueSort value_only : {row.value_only, row.value_only_twin}) {
                if (value_only == nullptr) continue;
                std::vector<double> x0 = input;
                value_only(x0.data(), len);
                ASSERT_TRUE(same_bits(x0, want)) << "value-only sort";
            }
        }
        {  // SortArrayCommonI: last smallest, carrying the caller's integers as filled
            std::vector<double> want = input;
            std::vector<tv_long> want_v(n);
            for (std::size_t i = 0; i < n; ++i) want_v[i] = static_cast<tv_long>(1000 - 3 * i);
            std::vector<tv_long> v = want_v;
            reference_sort(Rule::kLastSmallest, want, want_v);
            std::vector<double> x = input;
            SortArrayCommonI(x.data(), v.data(), len);
            ASSERT_TRUE(same_bits(x, want)) << "SortArrayCommonI on " << show(input);
            ASSERT_EQ(v, want_v) << "SortArrayCommonI on " << show(input);
        }
        {  // SortArrayCommon: pairs, y drawn from the same tie-heavy values
            const std::vector<double> y_input = gen.next(n);
            std::vector<double> want_x = input;
            std::vector<double> want_y = y_input;
            reference_pair_sort(want_x, want_y);
            std::vector<double> x = input;
            std::vector<double> y = y_input;
            SortArrayCommon(x.data(), y.data(), len);
            ASSERT_TRUE(same_bits(x, want_x)) << "SortArrayCommon x on " << show(input);
            ASSERT_TRUE(same_bits(y, want_y)) << "SortArrayCommon y on " << show(y_input);
        }
    }
}

TEST(Sorting, LargeArraysWithFewAndManyDistinctValuesMatchTheSelectionSort) {
    // Few groups of thousands of equal values, mostly distinct values with one
    // heavily repeated value, and (distinct = 0) doubles of every magnitude
    // and sign with signed zeros and NaN mixed in, so that every digit of the
    // grouping sort's keys varies; (distinct = -1) tied values that share the
    // upper 32 bits of their keys and differ only in the lower ones;
    // (distinct = -2) all numbers distinct, with NaN among them; keys that
    // differ only inside one window of at most 32 bits, which the grouping
    // sort orders alone: (distinct = -3) 1000 multiples of 1/8 with both
    // zeros and NaN, (distinct = -4) ties near 1 differing in the lowest bits,
    // (distinct = -5, -6) values whose keys differ across exactly 32 and 33
    // bits.
    std::mt19937_64 rng(7);
    std::normal_distribution<double> normal;
    for (int distinct : {2, 3, 40, 5000, 0, -1, -2, -3, -4, -5, -6}) {
        SCOPED_TRACE(distinct);
        const std::size_t n = 6000;
        std::uniform_int_distribution<int> pick(0, distinct > 0 ? distinct - 1 : 0);
        std::vector<double> input(n);
        for (auto& v : input) {
            if (distinct > 0) {
                v = (rng() % 5 == 0) ? 0.5 : static_cast<double>(pick(rng)) - distinct / 2;
            } else if (distinct == -2) {
                v = rng() % 10 == 0 ? kNaN : normal(rng) * 1e3;
            } else if (distinct == -3) {
                const int kind = static_cast<int>(rng() % 50);
                v = kind == 0 ? -0.0 : kind == 1 ? kNaN : static_cast<double>(rng() % 1000) * 0.125;
            } else if (distinct == -4) {
                v = 1.0 + std::ldexp(static_cast<double>(rng() % 700), -52);
            } else if (distinct <= -5) {
                // 1 + a 2^-52 with bits 0 and 31 (-5) or 32 (-6) of a free:
                // the keys differ across exactly 32 or 33 bits.
                const std::uint64_t r = rng();
                const int top = distinct == -5 ? 31 : 32;
                const std::uint64_t a = (r & 1) | (((r >> 1) & 1) << top) | (((r >> 2) % 5) << 10);
                v = 1.0 + std::ldexp(static_cast<double>(a), -52);
            } else if (distinct < 0) {
                const int kind = static_cast<int>(rng() % 16);
                const double base = kind < 8 ? 1.0 : -3.0;
                v = kind == 0 ? -0.0 : kind == 1 ? kNaN : base + std::ldexp(static_cast<double>(rng() % 300), -50);
            } else {
                const int kind = static_cast<int>(rng() % 20);
                v = kind == 0 ? 0.0 : kind == 1 ? -0.0 : kind == 2 ? kNaN : std::ldexp(normal(rng), static_cast<int>(rng() % 200) - 100);
            }
        }
        for (Rule r : {Rule::kFirstSmallest, Rule::kLastLargest}) {
            std::vector<double> want = input;
            std::vector<tv_long> want_idx = identity(n);
            reference_sort(r, want, want_idx);
            std::vector<double> x = input;
            std::vector<tv_long> idx(n);
            if (r == Rule::kFirstSmallest) SortArrayUp(x.data(), static_cast<tv_long>(n), idx.data());
            else SortArrayDown(x.data(), static_cast<tv_long>(n), idx.data());
            ASSERT_TRUE(same_bits(x, want));
            ASSERT_EQ(idx, want_idx);
        }
        // The pair sorts: y and the integer companions ride along.
        std::vector<double> y(n);
        std::vector<tv_long> v(n);
        for (std::size_t i = 0; i < n; ++i) y[i] = std::floor(normal(rng) * 4), v[i] = static_cast<tv_long>(n - i);
        std::vector<double> want_x = input, want_y = y, xi = input;
        std::vector<tv_long> want_v = v;
        reference_pair_sort(want_x, want_y);
        std::vector<double> x = input;
        SortArrayCommon(x.data(), y.data(), static_cast<tv_long>(n));
        ASSERT_TRUE(same_bits(x, want_x));
        ASSERT_TRUE(same_bits(y, want_y));
        std::vector<double> want_xi = input;
        reference_sort(Rule::kLastSmallest, want_xi, want_v);
        SortArrayCommonI(xi.data(), v.data(), static_cast<tv_long>(n));
        ASSERT_TRUE(same_bits(xi, want_xi));
        ASSERT_EQ(v, want_v);
    }
}

// ---- the documented small cases ----

struct PermutationCase {
    const char* what;
    bool down;
    std::vector<double> x;
    std::vector<double> sorted;
    std::vector<tv_long> idx;
};

TEST(Sorting, TiesAreOrderedByTheWinningRule) {
    const std::vector<PermutationCase> cases = {
        {"up: equal 1s keep order, 2s reversed", false, {2, 1, 2, 1}, {1, 1, 2, 2}, {1, 3, 2, 0}},
        {"up: three 3s", false, {3, 1, 3, 1, 3}, {1, 1, 3, 3, 3}, {1, 3, 2, 0, 4}},
        {"down: last largest", true, {1, 2, 1, 2}, {2, 2, 1, 1}, {3, 1, 0, 2}},
        {"down: three 3s", true, {3, 1, 3, 1, 3}, {3, 3, 3, 1, 1}, {4, 0, 2, 1, 3}},
        // A NaN never moves and never wins; the numbers sort around it.
        {"up: NaN stays put", false, {3, kNaN, 1, 2}, {1, kNaN, 2, 3}, {2, 1, 3, 0}},
        {"up: NaN first", false, {kNaN, 2, 1}, {kNaN, 1, 2}, {0, 2, 1}},
        {"down: NaN stays put", true, {1, kNaN, 3}, {3, kNaN, 1}, {2, 1, 0}},
        // +0.0 and -0.0 are ties: first smallest takes the earlier one.
        {"up: zeros tie", false, {0.0, -1, -0.0}, {-1, 0.0, -0.0}, {1, 0, 2}},
        {"down: zeros tie", true, {0.0, -0.0, -1}, {-0.0, 0.0, -1}, {1, 0, 2}},
        {"up: infinities", false, {kInf, -kInf, 0}, {-kInf, 0, kInf}, {1, 2, 0}},
        {"single", false, {4}, {4}, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const tv_long n = static_cast<tv_long>(c.x.size());
        tvtest::Guarded<double> x(c.x, -99.0);
        tvtest::Guarded<tv_long> idx(c.x.size(), -5, -9);
        if (c.down) SortArrayDown(x.data(), n, idx.data());
        else SortArrayUp(x.data(), n, idx.data());
        for (tv_long i = 0; i < n; ++i) {
            EXPECT_BITS(x[i], c.sorted[i]) << "position " << i;
            EXPECT_EQ(idx[i], c.idx[i]) << "position " << i;
        }
        EXPECT_TRUE(x.intact());
        EXPECT_TRUE(idx.intact());
    }
}

TEST(Sorting, PairSortOrdersByXThenYWithinEqualX) {
    std::vector<double> x = {1, 0, 1, 0};
    std::vector<double> y = {5, 7, 3, 6};
    SortArrayCommon(x.data(), y.data(), 4);
    EXPECT_TRUE(same_bits(x, {0, 0, 1, 1}));
    EXPECT_TRUE(same_bits(y, {6, 7, 3, 5}));

    // The last run reaches position n-1: its y values are sorted and nothing
    // beyond the arrays is touched, though the guard cells after x hold the
    // run's own value and those after y smaller values.
    tvtest::Guarded<double> gx(std::vector<double>{3, 1, 3, 3}, 3.0);
    tvtest::Guarded<double> gy(std::vector<double>{8, 1, 6, 4}, -1.0);
    SortArrayCommon(gx.data(), gy.data(), 4);
    EXPECT_TRUE(same_bits({gx[0], gx[1], gx[2], gx[3]}, {1, 3, 3, 3}));
    EXPECT_TRUE(same_bits({gy[0], gy[1], gy[2], gy[3]}, {1, 4, 6, 8}));
    EXPECT_TRUE(gx.intact());
    EXPECT_TRUE(gy.intact());

    // Integer companions ride along with x, by the last-smallest rule.
    std::vector<double> xi = {2, 1, 2, 1};
    std::vector<tv_long> v = {10, 11, 12, 13};
    SortArrayCommonI(xi.data(), v.data(), 4);
    EXPECT_TRUE(same_bits(xi, {1, 1, 2, 2}));
    EXPECT_EQ(v, (std::vector<tv_long>{13, 11, 10, 12}));
}

TEST(Sorting, UnSortArrayRestoresTheInput) {
    TieHeavyArrays gen(99);
    for (int trial = 0; trial < 50; ++trial) {
        const std::vector<double> input = gen.next(gen.size(200));
        const tv_long n = static_cast<tv_long>(input.size());
        for (bool down : {false, true}) {
            std::vector<double> x = input;
            std::vector<tv_long> idx(input.size());
            if (down) SortArrayDown(x.data(), n, idx.data());
            else SortArrayUp(x.data(), n, idx.data());
            tvtest::Guarded<double> back(input.size(), 12345.0, -1.0);
            UnSortArray(x.data(), back.data(), n, idx.data());
            std::vector<double> restored(back.data(), back.data() + input.size());
            EXPECT_TRUE(same_bits(restored, input));
            EXPECT_TRUE(back.intact());
        }
    }
}

TEST(Sorting, UnSortArraySkipsPermutationEntriesOutsideTheArray) {
    const double src[] = {1, 2, 3, 4};
    const tv_long idx[] = {2, -1, 4, 0};
    tvtest::Guarded<double> dst(4, 0.0, -9.0);
    UnSortArray(src, dst.data(), 4, idx);
    EXPECT_TRUE(same_bits({dst[0], dst[1], dst[2], dst[3]}, {4, 0, 1, 0}));
    EXPECT_TRUE(dst.intact());
}

TEST(Sorting, NonPositiveCountsReadAndWriteNothing) {
    for (tv_long n : {0, -1, -2147483647 - 1}) {
        SCOPED_TRACE(n);
        // Null arrays prove nothing is read; guarded arrays that nothing is written.
        SortArrayUp(nullptr, n, nullptr);
        SortArrayUp0(nullptr, n);
        SortArrayUpI(nullptr, n);
        SortArrayDown(nullptr, n, nullptr);
        SortArrayDown0(nullptr, n);
        SortArrayCommonI(nullptr, nullptr, n);
        SortArrayCommon(nullptr, nullptr, n);
        UnSortArray(nullptr, nullptr, n, nullptr);

        tvtest::Guarded<double> x(std::vector<double>{3, 1, 2}, -9.0);
        tvtest::Guarded<tv_long> idx(3, 77, -9);
        SortArrayUp(x.data(), n, idx.data());
        SortArrayDown(x.data(), n, idx.data());
        EXPECT_TRUE(same_bits({x[0], x[1], x[2]}, {3, 1, 2}));
        EXPECT_EQ(idx[0], 77);
        EXPECT_TRUE(x.intact());
        EXPECT_TRUE(idx.intact());
    }
}

}  // namespace
