// Consensus benchmarks: KemenyMean over m = 20 rankings of k = 9 and 10
// objects (k! leaves of the search), and KemenyMedian and MeanRank over
// m = 200 rankings of k = 30 objects.
//
// The rankings are fixed shuffles of 1..k drawn by a 64-bit LCG.
#include "tavrel.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

std::vector<double> rankings(tv_long k, tv_long m) {
    std::uint64_t s = 0x2545F4914F6CDD1Dull;
    std::vector<double> X(static_cast<std::size_t>(k) * m);
    for (tv_long r = 0; r < m; ++r) {
        double* x = &X[static_cast<std::size_t>(r) * k];
        for (tv_long j = 0; j < k; ++j) x[j] = static_cast<double>(j + 1);
        for (tv_long j = k - 1; j > 0; --j) {
            s = s * 6364136223846793005ull + 1442695040888963407ull;
            std::swap(x[j], x[(s >> 33) % static_cast<std::uint64_t>(j + 1)]);
        }
    }
    return X;
}

void BM_KemenyMean(benchmark::State& state) {
    const auto k = static_cast<tv_long>(state.range(0));
    const tv_long m = 20;
    const auto X = rankings(k, m);
    std::vector<double> out(k);
    for (auto _ : state) {
        KemenyMean(X.data(), k, m, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_KemenyMean)->Arg(9)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_KemenyMedian(benchmark::State& state) {
    const tv_long k = 30, m = 200;
    const auto X = rankings(k, m);
    std::vector<double> out(k);
    for (auto _ : state) {
        benchmark::DoNotOptimize(KemenyMedian(X.data(), k, m, out.data()));
    }
}
BENCHMARK(BM_KemenyMedian)->Unit(benchmark::kMillisecond);

void BM_MeanRank(benchmark::State& state) {
    const tv_long k = 30, m = 200;
    const auto X = rankings(k, m);
    std::vector<double> out(k);
    for (auto _ : state) {
        MeanRank(X.data(), k, m, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_MeanRank)->Unit(benchmark::kMillisecond);

}  // namespace
