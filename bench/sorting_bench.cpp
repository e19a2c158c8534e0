// Sorting and ranking benchmarks.  SortArrayUp with its permutation beside a
// stable argsort (std::stable_sort of (value, index) pairs) on the same data
// in the same run; both start from a fresh copy of the input every iteration.
#include "tavrel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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
BENCHMARK(BM_Rank_Sorted)->Arg(1000000)->Unit(benchmark::kMicrosecond);
