// Rank-test benchmarks at real data sizes: MannWhitneyTest on two samples of
// 5e5 doubles, VanDerWaerdenTest on the same, KruskalWallis on 10 groups of 1e5.
#include "samples.hpp"
#include "tavrel.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using tvbench::normal_sample;

void BM_MannWhitneyTest(benchmark::State& state) {
    const tv_long n = static_cast<tv_long>(state.range(0));
    const auto x = normal_sample(n, 0.0, 1.0, 1), y = normal_sample(n, 0.01, 1.0, 2);
    double p = 0;
    for (auto _ : state) benchmark::DoNotOptimize(MannWhitneyTest(x.data(), n, y.data(), n, &p));
    state.SetItemsProcessed(state.iterations() * 2 * n);
}
BENCHMARK(BM_MannWhitneyTest)->Arg(500000)->Unit(benchmark::kMillisecond);

// One normal quantile per pooled rank and per index: 1.5e6 inverses.
void BM_VanDerWaerdenTest(benchmark::State& state) {
    const tv_long n = static_cast<tv_long>(state.range(0));
    const auto x = normal_sample(n, 0.0, 1.0, 1), y = normal_sample(n, 0.01, 1.0, 2);
    double p = 0;
    for (auto _ : state) benchmark::DoNotOptimize(VanDerWaerdenTest(x.data(), n, y.data(), n, &p));
    state.SetItemsProcessed(state.iterations() * 2 * n);
}
BENCHMARK(BM_VanDerWaerdenTest)->Arg(500000)->Unit(benchmark::kMillisecond);

void BM_KruskalWallis(benchmark::State& state) {
    const tv_long per = static_cast<tv_long>(state.range(0)), k = 10;
    const auto x = normal_sample(static_cast<std::size_t>(per) * k, 0.0, 1.0, 3);
    std::vector<tv_long> n(k, per);
    for (auto _ : state) benchmark::DoNotOptimize(KruskalWallis(x.data(), n.data(), k, 1));
    state.SetItemsProcessed(state.iterations() * per * k);
}
BENCHMARK(BM_KruskalWallis)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
