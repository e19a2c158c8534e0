// Block-design benchmarks: Friedman and Quade on 1e5 blocks of 5 treatments,
// Page on 1e5 blocks of 10, Cochran's Q on 1e5 blocks of 0/1 data.
#include "samples.hpp"
#include "tavrel.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using tvbench::normal_sample;

// Each benchmark draws its n * k sample before the timed loop, so only the test routine is timed,
// and each uses a different seed.
void BM_Friedman(benchmark::State& state) {
    const tv_long n = static_cast<tv_long>(state.range(0)), k = 5;
    // The cast applies to n before the multiplication, so the product is formed in std::size_t
    // rather than in tv_long.
    const auto x = normal_sample(static_cast<std::size_t>(n) * k, 0.0, 1.0, 11);
    for (auto _ : state) benchmark::DoNotOptimize(Friedman(x.data(), n, k, 1));
    state.SetItemsProcessed(state.iterations() * n * k);
}
BENCHMARK(BM_Friedman)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_Quade(benchmark::State& state) {
    const tv_long n = static_cast<tv_long>(state.range(0)), k = 5;
    const auto x = normal_sample(static_cast<std::size_t>(n) * k, 0.0, 1.0, 12);
    for (auto _ : state) benchmark::DoNotOptimize(Quade(x.data(), n, k));
    state.SetItemsProcessed(state.iterations() * n * k);
}
BENCHMARK(BM_Quade)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_Page(benchmark::State& state) {
    const tv_long n = static_cast<tv_long>(state.range(0)), k = 10;
    const auto x = normal_sample(static_cast<std::size_t>(n) * k, 0.0, 1.0, 13);
    double L = 0;
    for (auto _ : state) benchmark::DoNotOptimize(Page(x.data(), n, k, &L));
    // Items are single values, not blocks: 100000 * 10 = 1000000 per iteration here against 500000
    // at k = 5, so rates compare across different k.
    state.SetItemsProcessed(state.iterations() * n * k);
}
BENCHMARK(BM_Page)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_CochraneQ(benchmark::State& state) {
    const tv_long n = static_cast<tv_long>(state.range(0)), k = 5;
    auto x = normal_sample(static_cast<std::size_t>(n) * k, 0.0, 1.0, 14);
    // Cuts the sample to 0/1 in place, which is why x is not const: 0.5 becomes 1, while 0.3
    // itself becomes 0. About 38% of standard normal values exceed 0.3.
    for (double& v : x) v = v > 0.3 ? 1.0 : 0.0;
    for (auto _ : state) benchmark::DoNotOptimize(CochraneQ(x.data(), n, k));
    state.SetItemsProcessed(state.iterations() * n * k);
}
BENCHMARK(BM_CochraneQ)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
