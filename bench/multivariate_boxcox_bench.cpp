// Multivariate Box-Cox benchmarks on n = 1e4 observations of p = 5
// power-normal variables: one evaluation of the profile log-likelihood (a
// power and a logarithm per value, the covariance matrix and its determinant)
// and the whole search, which evaluates it 13 times a pass (3 along the line,
// 2p for the forward differences) for up to 100 passes.
#include "tavrel.h"

#include "samples.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Column j is (1 + l y)^(1/l) with y normal(3, 0.6) and l = 0.3 + 0.1 j.
std::vector<double> power_normal_table(tv_long n, tv_long p) {
    std::vector<double> y = tvbench::normal_sample(static_cast<std::size_t>(n) * p, 3.0, 0.6, 11);
    std::vector<double> X(y.size());
    for (tv_long j = 0; j < p; ++j) {
        const double l = 0.3 + 0.1 * j;
        for (tv_long i = 0; i < n; ++i) {
            const std::size_t at = static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * n;
            X[at] = std::pow(1 + l * y[at], 1 / l);
        }
    }
    return X;
}

void BM_BoxCoxMLMulti(benchmark::State& state) {
    const tv_long n = static_cast<tv_long>(state.range(0)), p = static_cast<tv_long>(state.range(1));
    std::vector<double> X = power_normal_table(n, p), lambda(static_cast<std::size_t>(p), 0.5);
    for (auto _ : state) benchmark::DoNotOptimize(BoxCoxMLMulti(X.data(), n, lambda.data(), p));
    state.SetItemsProcessed(state.iterations() * n * p);
}

void BM_BoxCoxMulti(benchmark::State& state) {
    const tv_long n = static_cast<tv_long>(state.range(0)), p = static_cast<tv_long>(state.range(1));
    std::vector<double> X = power_normal_table(n, p), lambda(static_cast<std::size_t>(p));
    tv_long status = 0;
    for (auto _ : state) {
        status = BoxCoxMulti(X.data(), n, lambda.data(), p);
        benchmark::DoNotOptimize(lambda.data());
    }
    state.counters["converged"] = status == StatusOk;
    state.SetItemsProcessed(state.iterations() * n * p);
}

BENCHMARK(BM_BoxCoxMLMulti)->Args({10000, 5})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BoxCoxMulti)->Args({200, 3})->Args({10000, 5})->Unit(benchmark::kMillisecond);

}  // namespace
