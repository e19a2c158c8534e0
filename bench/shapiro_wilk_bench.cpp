// Normality-test benchmarks: ShapiroWilkTest at its largest tabled size (50)
// and VasicekTest on 1e5 values (sort-bound), ShapiroFranciaTest on 5000
// values (one bisected normal quantile per score), EppsPulleyTest on 2000
// values (its pair sum is quadratic in n).
#include "tavrel.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

std::vector<double> normal_sample(std::size_t n, unsigned seed) {
    std::mt19937_64 rng(seed);
    std::normal_distribution<double> dist(0.0, 1.0);
    std::vector<double> v(n);
    for (auto& x : v) x = dist(rng);
    return v;
}

// The three tests of (x, n, p).
using OneSample = double(TV_STD*)(const double*, tv_long, double*);

void BM_OneSample(benchmark::State& state, OneSample test) {
    const tv_long n = static_cast<tv_long>(state.range(0));
    const auto x = normal_sample(n, 1);
    double p = 0;
    for (auto _ : state) benchmark::DoNotOptimize(test(x.data(), n, &p));
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK_CAPTURE(BM_OneSample, ShapiroWilkTest, ShapiroWilkTest)->Arg(50);
BENCHMARK_CAPTURE(BM_OneSample, ShapiroFranciaTest, ShapiroFranciaTest)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OneSample, EppsPulleyTest, EppsPulleyTest)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_VasicekTest(benchmark::State& state) {
    const tv_long n = static_cast<tv_long>(state.range(0));
    const auto x = normal_sample(n, 3);
    double crit = 0;
    for (auto _ : state) benchmark::DoNotOptimize(VasicekTest(x.data(), n, 3, &crit));
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_VasicekTest)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
