// Contingency tables: the pair counts of Somers' d and Kendall's tau-b (the
// running sums of integer tables against the pair loops of weighted ones,
// O(r c) against O((r c)^2)), the chi-square family (one pass over the cells
// after the margins) and the Stuart-Maxwell test (an inversion of order k - 1).
#include "tavrel.h"

#include <benchmark/benchmark.h>

#include <vector>

static std::vector<double> square_table(int k, double offset) {
    std::vector<double> t(static_cast<std::size_t>(k) * k);
    for (int j = 0; j < k; ++j)
        for (int i = 0; i < k; ++i)
            t[i + k * j] = static_cast<double>((i * 7 + j * 13) % 17 + (i == j ? 20 : 1)) + offset;
    return t;
}

// Second argument 0: integer counts, the exact running sums; 1: every count
// plus 1/4, the pair loops.
static void BM_Kendall(benchmark::State& state) {
    const int k = static_cast<int>(state.range(0));
    std::vector<double> t = square_table(k, state.range(1) == 0 ? 0.0 : 0.25);
    double v = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Kendall(t.data(), k, k, &v));
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_Kendall)->Args({10, 0})->Args({40, 0})->Args({100, 0})->Args({10, 1})->Args({40, 1})
    ->Unit(benchmark::kMicrosecond);

static void BM_ChiSquare(benchmark::State& state) {
    const int k = static_cast<int>(state.range(0));
    std::vector<double> t = square_table(k, 0.0);
    for (auto _ : state) benchmark::DoNotOptimize(ChiSquare(t.data(), k, k));
}
BENCHMARK(BM_ChiSquare)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

static void BM_StuartMaxwellTest(benchmark::State& state) {
    const int k = static_cast<int>(state.range(0));
    std::vector<double> t = square_table(k, 0.0);
    for (auto _ : state) benchmark::DoNotOptimize(StuartMaxwellTest(t.data(), k));
}
BENCHMARK(BM_StuartMaxwellTest)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);
