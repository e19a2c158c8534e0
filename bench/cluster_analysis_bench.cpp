// Cluster-analysis benchmarks: McQueen on m = 100,000 objects with p = 5
// variables and k = 5 centres (each pass measures the m*k centre-object
// pairs), King and Ward on m = 2,000 objects (each merge measures the merged
// point's pairs again, about m^2/2 values per run after the first m^2/2).
//
// The objects are five normal clouds around centres 6 apart on every
// coordinate, object i in cloud i mod 5, the same every run.
#include "samples.hpp"
#include "tavrel.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

std::vector<double> clouds(tv_long m, tv_long p) {
    auto X = tvbench::normal_sample(static_cast<size_t>(m) * p, 0.0, 1.0, 107);
    for (tv_long j = 0; j < p; ++j)
        for (tv_long i = 0; i < m; ++i) X[static_cast<size_t>(i) + static_cast<size_t>(j) * m] += 6.0 * (i % 5);
    return X;
}

void BM_McQueen(benchmark::State& state) {
    const tv_long m = 100000, p = 5, k = 5;
    const auto X = clouds(m, p);
    std::vector<tv_long> cl(m);
    std::vector<double> centres(k * p);
    for (auto _ : state) {
        benchmark::DoNotOptimize(McQueen(X.data(), m, p, k, 0, cl.data(), centres.data()));
        benchmark::DoNotOptimize(cl.data());
    }
    state.SetItemsProcessed(state.iterations() * m);
}
BENCHMARK(BM_McQueen)->Unit(benchmark::kMillisecond);

void BM_King(benchmark::State& state) {
    const tv_long m = 2000, p = 5;
    const auto X = clouds(m, p);
    std::vector<tv_long> L(m - 1), R(m - 1);
    std::vector<double> lev(m - 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(King(X.data(), m, p, 0, L.data(), R.data(), lev.data()));
        benchmark::DoNotOptimize(lev.data());
    }
    state.SetItemsProcessed(state.iterations() * m);
}
BENCHMARK(BM_King)->Unit(benchmark::kMillisecond);

void BM_Ward(benchmark::State& state) {
    const tv_long m = 2000, p = 5;
    const auto X = clouds(m, p);
    std::vector<tv_long> L(m - 1), R(m - 1);
    std::vector<double> lev(m - 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Ward(X.data(), m, p, L.data(), R.data(), lev.data()));
        benchmark::DoNotOptimize(lev.data());
    }
    state.SetItemsProcessed(state.iterations() * m);
}
BENCHMARK(BM_Ward)->Unit(benchmark::kMillisecond);

}  // namespace
