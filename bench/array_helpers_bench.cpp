// Array helper benchmarks.
#include "tavrel.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

// Times VectorSum on n normal values drawn once from a fixed seed, before the timed loop, so
// generating them does not count towards the result.
static void BM_VectorSum(benchmark::State& state) {
    const tv_long n = static_cast<tv_long>(state.range(0));
    std::mt19937_64 rng(1);
    std::normal_distribution<double> dist;
    std::vector<double> x(n);
    for (auto& v : x) v = dist(rng);
    for (auto _ : state) benchmark::DoNotOptimize(VectorSum(x.data(), n));
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_VectorSum)->Arg(1000000);
