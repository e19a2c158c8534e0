// Rank-correlation benchmarks at real data sizes: Kendall (whose score S runs
// over all n(n - 1)/2 pairs, counted by merge sort) and Spearman on 1e5 and
// 1e6 pairs of normal values, and Kendall on data with many ties.
#include "tavrel.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

std::vector<double> correlated(std::size_t n, unsigned seed, double levels) {
    std::mt19937_64 rng(seed);
    std::normal_distribution<double> dist(0.0, 1.0);
    std::vector<double> v(n);
    for (auto& x : v) {
        x = dist(rng);
        if (levels > 0) x = std::floor(x * levels);
    }
    return v;
}

// Times one rank correlation on n pairs drawn with the given number of
// levels (0: continuous).
// The two-vector rank correlations (Kendall is overloaded, so the type is spelt out).
using RankCorrelation = tv_long(TV_STD*)(const double*, const double*, tv_long, double*);

void run(benchmark::State& state, RankCorrelation coefficient, unsigned seed, double levels) {
    const tv_long n = static_cast<tv_long>(state.range(0));
    const auto x = correlated(n, seed, levels), y = correlated(n, seed + 1, levels);
    double r = 0;
    for (auto _ : state) benchmark::DoNotOptimize(coefficient(x.data(), y.data(), n, &r));
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_Kendall(benchmark::State& state) { run(state, Kendall, 1, 0); }
BENCHMARK(BM_Kendall)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_KendallTied(benchmark::State& state) { run(state, Kendall, 3, 4); }
BENCHMARK(BM_KendallTied)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_Spearman(benchmark::State& state) { run(state, Spearman, 5, 0); }
BENCHMARK(BM_Spearman)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
