// Distribution benchmarks: each call of the loop evaluates the routine at 1e5
// arguments spread over its working range, tails included.  The peers per
// call, on 1e5 uniform targets (best of 7):
//   /usr/bin/python3 -c 'import time, numpy as np; from scipy.special import ndtri, stdtrit; ...'
//     (ndtri(p), stdtrit(10, p) timed with time.perf_counter)
//   Rscript -e 'p <- runif(1e5); min(replicate(7, system.time(for (j in 1:20) qnorm(p))[[3]])) / 20 / 1e5'
//     (and qt(p, 10) alike)
#include "tavrel.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

constexpr int kArguments = 100000;

std::vector<double> arguments(double lo, double hi) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> dist(lo, hi);
    std::vector<double> x(kArguments);
    for (auto& v : x) v = dist(rng);
    return x;
}

template <class Routine>
void run(benchmark::State& state, const std::vector<double>& x, Routine routine) {
    for (auto _ : state) {
        double s = 0;
        for (const double v : x) s += routine(v);
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations() * kArguments);
}

void BM_NormalDistribution(benchmark::State& state) {
    run(state, arguments(-6, 6), [](double x) { return NormalDistribution(x); });
}
void BM_InverseNormalDistribution(benchmark::State& state) {
    run(state, arguments(0, 1), [](double p) { return InverseNormalDistribution(p); });
}
void BM_InverseTDistribution(benchmark::State& state) {
    run(state, arguments(0, 1), [](double p) { return InverseTDistribution(10, p); });
}
void BM_InverseChiSquareDistribution(benchmark::State& state) {
    run(state, arguments(0, 1), [](double p) { return InverseChiSquareDistribution(5, p); });
}
void BM_InverseFDistribution(benchmark::State& state) {
    run(state, arguments(0, 1), [](double p) { return InverseFDistribution(5, 10, p); });
}
void BM_TDistribution(benchmark::State& state) {
    run(state, arguments(-6, 6), [](double t) { return TDistribution(10, t); });
}
void BM_ChiSquareDistribution(benchmark::State& state) {
    run(state, arguments(0, 30), [](double x) { return ChiSquareDistribution(5, x); });
}

}  // namespace

BENCHMARK(BM_NormalDistribution)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InverseNormalDistribution)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InverseTDistribution)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InverseChiSquareDistribution)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InverseFDistribution)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TDistribution)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChiSquareDistribution)->Unit(benchmark::kMillisecond);
