// Sorting and ranking benchmarks.  SortArrayUp with its permutation beside a
// stable argsort (std::stable_sort of (value, index) pairs) on the same data
// in the same run; both start from a fresh copy of the input every iteration.
// The R yardstick, order() on data of the same kinds (best of 7 runs of 10):
//   Rscript -e 'set.seed(42); x1 <- rnorm(1e6); x2 <- sample(0:999, 1e6, TRUE) * 0.125
//     for (x in list(x1, x2)) print(min(replicate(7, system.time(for (j in 1:10) order(x))[[3]])) * 100)'
// The 1000-distinct data with signed zeros and NaN mixed in (one value in 50
// of each) and the descending sort show the grouping's other paths.
#include "tavrel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace {

// Random doubles; with `distinct` > 0 drawn from that many values only.
std::vector<double> make_input(std::size_t n, int distinct) {
    std::mt19937_64 rng(42);
    std::vector<double> x(n);
    if (distinct > 0) {
        std::uniform_int_distribution<int> pick(0, distinct - 1);
        for (auto& v : x) v = pick(rng) * 0.125;
    } else if (distinct < 0) {
        std::uniform_int_distribution<int> pick(0, -distinct - 1);
        for (auto& v : x) {
            const int k = pick(rng);
            v = k % 50 == 1 ? -0.0 : k % 50 == 2 ? std::numeric_limits<double>::quiet_NaN() : k * 0.125;
        }
    } else {
        std::normal_distribution<double> dist;
        for (auto& v : x) v = dist(rng);
    }
    return x;
}

void sort_array_up(benchmark::State& state, int distinct) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const std::vector<double> input = make_input(n, distinct);
    std::vector<double> x(n);
    std::vector<tv_long> idx(n);
    for (auto _ : state) {
        std::copy(input.begin(), input.end(), x.begin());
        SortArrayUp(x.data(), static_cast<tv_long>(n), idx.data());
        benchmark::DoNotOptimize(x.data());
        benchmark::DoNotOptimize(idx.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(n));
}

void stable_argsort(benchmark::State& state, int distinct) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const std::vector<double> input = make_input(n, distinct);
    std::vector<std::pair<double, tv_long>> pairs(n);
    std::vector<double> x(n);
    std::vector<tv_long> idx(n);
    for (auto _ : state) {
        for (std::size_t i = 0; i < n; ++i) pairs[i] = {input[i], static_cast<tv_long>(i)};
        std::stable_sort(pairs.begin(), pairs.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t i = 0; i < n; ++i) {
            x[i] = pairs[i].first;
            idx[i] = pairs[i].second;
        }
        benchmark::DoNotOptimize(x.data());
        benchmark::DoNotOptimize(idx.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(n));
}

void BM_SortArrayUp(benchmark::State& state) { sort_array_up(state, 0); }
void BM_StableArgsort(benchmark::State& state) { stable_argsort(state, 0); }
void BM_SortArrayUp_1000Distinct(benchmark::State& state) { sort_array_up(state, 1000); }
void BM_StableArgsort_1000Distinct(benchmark::State& state) { stable_argsort(state, 1000); }
void BM_SortArrayUp_1000DistinctZerosNaN(benchmark::State& state) { sort_array_up(state, -1000); }

void BM_SortArrayDown_1000Distinct(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const std::vector<double> input = make_input(n, 1000);
    std::vector<double> x(n);
    std::vector<tv_long> idx(n);
    for (auto _ : state) {
        std::copy(input.begin(), input.end(), x.begin());
        SortArrayDown(x.data(), static_cast<tv_long>(n), idx.data());
        benchmark::DoNotOptimize(x.data());
        benchmark::DoNotOptimize(idx.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(n));
}

void BM_Rank_Sorted(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    std::vector<double> xs = make_input(n, 0);
    std::sort(xs.begin(), xs.end());
    std::vector<double> r(n);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Rank(xs.data(), r.data(), static_cast<tv_long>(n)));
        benchmark::DoNotOptimize(r.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(n));
}

}  // namespace

BENCHMARK(BM_SortArrayUp)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StableArgsort)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortArrayUp_1000Distinct)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StableArgsort_1000Distinct)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortArrayUp_1000DistinctZerosNaN)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortArrayDown_1000Distinct)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Rank_Sorted)->Arg(1000000)->Unit(benchmark::kMicrosecond);
