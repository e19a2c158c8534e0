// Two-sample scale and distribution tests at real data sizes: the
// Ansari-Bradley rank test and Smirnov's distribution-function test on two
// samples of 5e5 doubles each (1e6 pooled values).
#include "samples.hpp"
#include "tavrel.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using tvbench::normal_sample;

void BM_AnsariBradleyTest(benchmark::State& state) {
    const tv_long n = static_cast<tv_long>(state.range(0));
    const auto x = normal_sample(n, 0.0, 1.0, 1), y = normal_sample(n, 0.0, 1.01, 2);
    double p = 0;
    for (auto _ : state) benchmark::DoNotOptimize(AnsariBradleyTest(x.data(), n, y.data(), n, &p, 1));
    state.SetItemsProcessed(state.iterations() * 2 * n);
}
BENCHMARK(BM_AnsariBradleyTest)->Arg(500000)->Unit(benchmark::kMillisecond);

void BM_SmirnovExactTest(benchmark::State& state) {
    const tv_long n = static_cast<tv_long>(state.range(0));
    const auto x = normal_sample(n, 0.0, 1.0, 3), y = normal_sample(n, 0.0, 1.01, 4);
    double p = 0;
    for (auto _ : state) benchmark::DoNotOptimize(SmirnovExactTest(x.data(), n, y.data(), n, &p));
    state.SetItemsProcessed(state.iterations() * 2 * n);
}
BENCHMARK(BM_SmirnovExactTest)->Arg(500000)->Unit(benchmark::kMillisecond);

}  // namespace
