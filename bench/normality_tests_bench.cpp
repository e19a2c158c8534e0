// Normality-test benchmarks at 1e3 to 1e6 values: the distribution-function
// tests sort a copy (the fast sort, O(n log n)) and evaluate the normal
// distribution function once per value; the moment tests are two passes.
#include "tavrel.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

std::vector<double> normal_sample(std::size_t n) {
    std::mt19937_64 rng(7);
    std::normal_distribution<double> dist;
    std::vector<double> x(n);
    for (auto& v : x) v = dist(rng);
    return x;
}

using OneSample = double(TV_STD*)(const double*, tv_long, double*);

void one_sample(benchmark::State& state, OneSample test) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const std::vector<double> x = normal_sample(n);
    double p = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(test(x.data(), static_cast<tv_long>(n), &p));
        benchmark::DoNotOptimize(p);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(n));
}

}  // namespace

BENCHMARK_CAPTURE(one_sample, AndersonDarlingTest, AndersonDarlingTest)->Range(1000, 1000000);
BENCHMARK_CAPTURE(one_sample, KolmogorovTest, KolmogorovTest)->Range(1000, 1000000);
BENCHMARK_CAPTURE(one_sample, DAgostinoTest, DAgostinoTest)->Range(1000, 1000000);
BENCHMARK_CAPTURE(one_sample, JarqueBeraTest, JarqueBeraTest)->Range(1000, 1000000);
