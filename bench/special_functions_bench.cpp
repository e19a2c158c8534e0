// Special-function benchmarks: the exact incomplete gamma Gamma(double, double),
// whose step count grows near x = a roughly with sqrt(a), and LogGamma.
#include "tavrel.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

// Gamma(a, x) for one shape over x = a·f, f spread over [0.1, 3]: both the
// series (x <= a + 1) and the continued fraction.
static void BM_GammaIncompleteExact(benchmark::State& state) {
    const double a = std::pow(10.0, static_cast<double>(state.range(0)) / 2.0);
    std::vector<double> xs;
    for (int i = 1; i <= 30; ++i) xs.push_back(a * 0.1 * i);
    for (auto _ : state)
        for (double x : xs) benchmark::DoNotOptimize(Gamma(a, x));
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(xs.size()));
    char label[32];
    std::snprintf(label, sizeof label, "a = 10^%.1f", static_cast<double>(state.range(0)) / 2.0);
    state.SetLabel(label);
}
BENCHMARK(BM_GammaIncompleteExact)->DenseRange(-2, 12, 2);

// The worst place for the exact routine: x just above and below a + 1.
static void BM_GammaIncompleteExactAtSwitch(benchmark::State& state) {
    const double a = std::pow(10.0, static_cast<double>(state.range(0)));
    const double below = a + 1.0, above = std::nextafter(a + 1.0, 2 * a + 2);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Gamma(a, below));
        benchmark::DoNotOptimize(Gamma(a, above));
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_GammaIncompleteExactAtSwitch)->DenseRange(0, 8, 2);

// The coarse routine over the same spread, for comparison (capped at 100 steps).
static void BM_GammaIncompleteCoarse(benchmark::State& state) {
    const double a = std::pow(10.0, static_cast<double>(state.range(0)) / 2.0);
    std::vector<double> xs;
    for (int i = 1; i <= 30; ++i) xs.push_back(a * 0.1 * i);
    for (auto _ : state)
        for (double x : xs) benchmark::DoNotOptimize(GammaIncomplete(a, x));
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(xs.size()));
}
BENCHMARK(BM_GammaIncompleteCoarse)->DenseRange(-2, 12, 4);

// LogGamma over 1000 arguments spread log-uniformly over [1e-3, 1e6].
static void BM_LogGamma(benchmark::State& state) {
    std::vector<double> xs;
    for (int i = 0; i < 1000; ++i) xs.push_back(std::pow(10.0, -3.0 + 9.0 * i / 999.0));
    for (auto _ : state)
        for (double x : xs) benchmark::DoNotOptimize(LogGamma(x));
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(xs.size()));
}
BENCHMARK(BM_LogGamma);

static void BM_LogEuler(benchmark::State& state) {
    std::vector<double> xs;
    for (int i = 0; i < 1000; ++i) xs.push_back(-20.0 + 40.0 * i / 999.0 + 1e-3);
    for (auto _ : state)
        for (double x : xs) benchmark::DoNotOptimize(LogEuler(x));
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(xs.size()));
}
BENCHMARK(BM_LogEuler);

static void BM_BDistribution(benchmark::State& state) {
    std::vector<double> xs;
    for (int i = 1; i < 100; ++i) xs.push_back(i / 100.0);
    const double a = static_cast<double>(state.range(0)), b = 2.0 * a;
    for (auto _ : state)
        for (double x : xs) benchmark::DoNotOptimize(BDistribution(a, b, x));
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(xs.size()));
}
BENCHMARK(BM_BDistribution)->Arg(1)->Arg(10)->Arg(100);
