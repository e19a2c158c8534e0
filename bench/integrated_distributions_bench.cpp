// The integrated distributions are recomputed on every call: the studentized
// range evaluates 501 ranges of 101 points each, the maximum modulus 10001
// points, its inverse that integral once or twice per bisection step.
#include "tavrel.h"

#include <benchmark/benchmark.h>

static void BM_RangeStudentDistribution(benchmark::State& state) {
    const tv_long k = static_cast<tv_long>(state.range(0));
    const tv_long nu = static_cast<tv_long>(state.range(1));
    for (auto _ : state) benchmark::DoNotOptimize(RangeStudentDistribution(3.877, k, nu));
}
BENCHMARK(BM_RangeStudentDistribution)->Args({3, 10})->Args({10, 60})->Unit(benchmark::kMillisecond);

static void BM_RangeDistribution(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(RangeDistribution(3.314, 3));
}
BENCHMARK(BM_RangeDistribution)->Unit(benchmark::kMicrosecond);

static void BM_SMMDistribution(benchmark::State& state) {
    const double k = static_cast<double>(state.range(0));
    const double nu = static_cast<double>(state.range(1));
    for (auto _ : state) benchmark::DoNotOptimize(SMMDistribution(k, nu, 2.61));
}
BENCHMARK(BM_SMMDistribution)->Args({2, 10})->Args({10, 60})->Unit(benchmark::kMillisecond);

static void BM_InverseSMMDistribution(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(InverseSMMDistribution(2, 10, 0.95));
}
BENCHMARK(BM_InverseSMMDistribution)->Unit(benchmark::kMillisecond);

static void BM_CochranGDistribution(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(CochranGDistribution(2, 10, 4, 3));
}
BENCHMARK(BM_CochranGDistribution)->Unit(benchmark::kMillisecond);
