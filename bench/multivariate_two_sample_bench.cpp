// Multivariate two-sample statistics at real data sizes: Hotelling's T^2 on
// two samples of 5e4 observations of 10 variables (two transposed products of
// 5e4 x 10 tables, one 10 x 10 inversion) and Puri-Sen's rank statistic on
// two samples of 5e4 observations of 5 variables (five sorts of 1e5 pooled
// values).
#include "samples.hpp"
#include "tavrel.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using tvbench::normal_sample;

void two_samples(benchmark::State& state, double(TV_STD* statistic)(const double*, const double*, tv_long, tv_long, tv_long),
                 tv_long p) {
    const tv_long n = static_cast<tv_long>(state.range(0));
    const std::size_t cells = static_cast<std::size_t>(n) * p;
    const auto x1 = normal_sample(cells, 0.0, 1.0, 1), x2 = normal_sample(cells, 0.05, 1.0, 2);
    for (auto _ : state) benchmark::DoNotOptimize(statistic(x1.data(), x2.data(), n, n, p));
    state.SetItemsProcessed(state.iterations() * 2 * static_cast<long long>(cells));
}

}  // namespace

BENCHMARK_CAPTURE(two_samples, Hotelling, Hotelling, 10)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(two_samples, PuriSen, PuriSen, 5)->Arg(50000)->Unit(benchmark::kMillisecond);
