// Normalising-transformation benchmarks: each search on n positive normal-ish
// values (a search evaluates its profile log-likelihood about 40 to 50
// times, each a pass over the data with one power or logarithm per value).
#include "tavrel.h"

#include "samples.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using Search = double TV_STD(const double*, tv_long);

template <Search* f>
void BM_Search(benchmark::State& state) {
    const tv_long n = static_cast<tv_long>(state.range(0));
    std::vector<double> x = tvbench::normal_sample(static_cast<std::size_t>(n), 3.0, 1.0, 7);
    for (auto& v : x) v = std::fabs(v) + 0.1;
    for (auto _ : state) benchmark::DoNotOptimize(f(x.data(), n));
    state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK_TEMPLATE(BM_Search, BoxCox)->Arg(100)->Arg(10000);
BENCHMARK_TEMPLATE(BM_Search, Asinh)->Arg(100)->Arg(10000);
BENCHMARK_TEMPLATE(BM_Search, ZellnerRevankar)->Arg(100)->Arg(10000);
BENCHMARK_TEMPLATE(BM_Search, YeoJohnson)->Arg(100)->Arg(10000);
BENCHMARK_TEMPLATE(BM_Search, JohnDraper)->Arg(100)->Arg(10000);
BENCHMARK_TEMPLATE(BM_Search, Manly)->Arg(100)->Arg(10000);

}  // namespace
