// Smoothing benchmarks: MovingAverage of a series of n points (each centre
// costs (2m + 1)(deg + 1) for the coefficients and again for the residuals)
// and Fourier with K = n/2 harmonics (n K sin and cos evaluations).
//
// The series is a fixed formula: y(i) = ((i*7919) mod 1009)/100.
#include "tavrel.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

std::vector<double> series(long long n) {
    std::vector<double> y(n);
    for (long long i = 0; i < n; ++i) y[i] = static_cast<double>((i * 7919) % 1009) / 100;
    return y;
}

void BM_MovingAverage(benchmark::State& state) {
    const auto n = static_cast<tv_long>(state.range(0));
    const auto y = series(n);
    std::vector<double> s(n), hi(n), lo(n);
    for (auto _ : state) {
        MovingAverage(y.data(), s.data(), hi.data(), lo.data(), n, 5, 2, 0.95);
        benchmark::DoNotOptimize(s.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_MovingAverage)->Arg(1000)->Arg(100000);

void BM_Fourier(benchmark::State& state) {
    const auto n = static_cast<tv_long>(state.range(0));
    const auto y = series(n);
    const tv_long K = n / 2;
    std::vector<double> a(K + 1), b(K + 1);
    for (auto _ : state) {
        Fourier(y.data(), n, K, a.data(), b.data());
        benchmark::DoNotOptimize(a.data());
    }
    state.SetItemsProcessed(state.iterations() * n * K);
}
BENCHMARK(BM_Fourier)->Arg(256)->Arg(2048);

}  // namespace
