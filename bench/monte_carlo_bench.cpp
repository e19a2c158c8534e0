// Monte Carlo Freeman-Halton benchmarks: simulated tables per second for a
// small and a larger table, and the generator alone.
#include "tavrel.h"

#include <benchmark/benchmark.h>

#include <vector>

static void BM_FreemanHaltonMC(benchmark::State& state) {
    const tv_long k = static_cast<tv_long>(state.range(0));
    std::vector<double> t(static_cast<std::size_t>(k * k));
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<double>((i * 7) % 11);
    const double reps = 10000;
    for (auto _ : state) benchmark::DoNotOptimize(FreemanHaltonMC(t.data(), k, k, reps));
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(reps));
}
BENCHMARK(BM_FreemanHaltonMC)->Arg(3)->Arg(8);

static void BM_Uniform01(benchmark::State& state) {
    tv_long s = 123456789;
    for (auto _ : state) benchmark::DoNotOptimize(r8_uniform_01(&s));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Uniform01);
