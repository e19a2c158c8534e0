// Similarity-matrix benchmarks: LikenessMatrix of 1,000 points on 10
// coordinates (10^6 ordered pairs, each copied and measured), under the
// Euclidean distance, 1 - Spearman's rho (two rankings per pair) and the
// Kemeny default (p^2 sign pairs per pair).
//
// The points are normal draws (tvbench::normal_sample), the same every run.
#include "samples.hpp"
#include "tavrel.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void BM_LikenessMatrix(benchmark::State& state) {
    const tv_long m = 1000, p = 10;
    const auto code = static_cast<tv_long>(state.range(0));
    const auto X = tvbench::normal_sample(static_cast<size_t>(m * p), 0.0, 1.0, 106);
    std::vector<double> D(static_cast<size_t>(m) * m);
    for (auto _ : state) {
        benchmark::DoNotOptimize(LikenessMatrix(X.data(), D.data(), nullptr, m, p, code));
        benchmark::DoNotOptimize(D.data());
    }
    state.SetItemsProcessed(state.iterations() * m * m);
}
BENCHMARK(BM_LikenessMatrix)->Arg(0)->Arg(5)->Arg(12)->Unit(benchmark::kMillisecond);

}  // namespace
