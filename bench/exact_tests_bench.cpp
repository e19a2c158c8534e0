// Exact tests: Fisher's test walks at most K + 1 tables after building one
// table of ln-factorials; the exact Wilcoxon tests count the subsets of the
// pooled mid-ranks and the sign patterns by their sums (a table of counts
// per size and sum); RandomITest on values with ten fractional digits
// still enumerates every k-subset (C(N + 1, k) - 1 steps).
#include "tavrel.h"

#include <benchmark/benchmark.h>

#include <vector>

// A 2x2 table of 1000 counts: 411 tables share its margins.
static void BM_FisherTest(benchmark::State& state) {
    double pneg = 0.0, ppos = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FisherTest(150, 351, 260, 239, &pneg, &ppos));
        benchmark::DoNotOptimize(pneg);
    }
}
BENCHMARK(BM_FisherTest)->Unit(benchmark::kMicrosecond);

// Two samples of n values each, interleaved so the reference sum is mid-range:
// C(2n, n) subsets, counted by their sums.
static void BM_WilcoxonExact(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<double> x(n), y(n);
    for (int i = 0; i < n; ++i) {
        x[i] = 2.0 * i + (i % 3 == 0 ? 1.5 : 0.0);
        y[i] = 2.0 * i + 1.0;
    }
    double p = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(WilcoxonExact(x.data(), n, y.data(), n, &p));
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_WilcoxonExact)->Arg(10)->Arg(15)->Arg(50)->Arg(100)->Arg(150)->Unit(benchmark::kMillisecond);

// The enumeration itself, on values that are not multiples of a power of 1/2.
static void BM_RandomITestEnumerated(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<double> x(n), y(n);
    for (int i = 0; i < n; ++i) {
        x[i] = 0.1 * (2.0 * i + (i % 3 == 0 ? 1.5 : 0.0));
        y[i] = 0.1 * (2.0 * i + 1.0);
    }
    double p = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(RandomITest(x.data(), n, y.data(), n, &p));
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_RandomITestEnumerated)->Arg(10)->Arg(13)->Unit(benchmark::kMillisecond);

// The paired sign-flip test on ranks: 2^n patterns.
static void BM_WilcoxonSignedExact(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<double> x(n), y(n);
    for (int i = 0; i < n; ++i) {
        x[i] = i;
        y[i] = i + (i % 2 == 0 ? 0.5 : -0.25) * (i + 1);
    }
    double p = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(WilcoxonSignedExact(x.data(), n, y.data(), &p));
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_WilcoxonSignedExact)->Arg(20)->Arg(30)->Arg(100)->Arg(700)->Unit(benchmark::kMillisecond);

// Barnard's test of a table with columns of 20 and 25: 60 tails of 546 tables.
static void BM_BarnardTest(benchmark::State& state) {
    double p = 0.0, pi = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(BarnardTest(12, 8, 8, 17, &p, &pi));
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_BarnardTest)->Unit(benchmark::kMillisecond);
