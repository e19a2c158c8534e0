// The class-count search on 10,000 normal values: one histogram and one
// two-sample Kuiper test of 1e4 against 1e4 values per class count tried,
// up to the first accepted one.
#include "samples.hpp"
#include "tavrel.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void BM_ClassesOptimal(benchmark::State& state) {
    const tv_long n = static_cast<tv_long>(state.range(0));
    const auto x = tvbench::normal_sample(static_cast<std::size_t>(n), 0.0, 1.0, 4);
    tv_long k = 0;
    for (auto _ : state) benchmark::DoNotOptimize(k = ClassesOptimal(x.data(), n));
    state.counters["classes"] = k;
}
BENCHMARK(BM_ClassesOptimal)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
