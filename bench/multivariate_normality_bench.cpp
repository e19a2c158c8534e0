// Multivariate normality tests over all n^2 ordered pairs: Mardia's skewness
// and Henze-Zirkler's statistic on 2,000 observations of 5 variables (4e6
// products of 5 terms; Henze-Zirkler adds one exponential per pair).
#include "samples.hpp"
#include "tavrel.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using tvbench::normal_sample;

void pairs(benchmark::State& state, double(TV_STD* test)(const double*, tv_long, tv_long, double*)) {
    const tv_long n = static_cast<tv_long>(state.range(0)), p = 5;
    const auto X = normal_sample(static_cast<std::size_t>(n) * p, 0.0, 1.0, 3);
    double prob = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(test(X.data(), n, p, &prob));
        benchmark::DoNotOptimize(prob);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(n) * n);
}

}  // namespace

BENCHMARK_CAPTURE(pairs, MardiaSkewnessTest, MardiaSkewnessTest)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pairs, HenzeZirklerTest, HenzeZirklerTest)->Arg(2000)->Unit(benchmark::kMillisecond);
