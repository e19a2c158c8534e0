// Descriptive-statistics benchmarks at 1e6 values: the median (by selection
// when the values alone decide the sorted order, by the library's sort when
// both signs of zero are present), the median with its interval, and the
// sample variance Cov(x, x) beside the one-pass Variance formula.  Also the
// Hodges-Lehmann estimate, by counting and (with a -0.0 in the sample) by
// forming and sorting the n(n+1)/2 Walsh averages.
#include "tavrel.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// Standard normal values; R's median is timed on its own normal sample of the
// same size, since only the size and the distribution matter.
std::vector<double> normal_sample(std::size_t n, bool signed_zeros) {
    std::mt19937_64 rng(42);
    std::normal_distribution<double> dist;
    std::vector<double> x(n);
    for (auto& v : x) v = dist(rng);
    if (signed_zeros) {
        x[0] = 0.0;
        x[1] = -0.0;
    }
    return x;
}

void median_value(benchmark::State& state, bool signed_zeros) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    std::vector<double> x = normal_sample(n, signed_zeros);
    for (auto _ : state) benchmark::DoNotOptimize(Median(x.data(), static_cast<tv_long>(n)));
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(n));
}

void median_interval(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const std::vector<double> x = normal_sample(n, false);
    double med, lo, hi;
    for (auto _ : state) {
        Median(x.data(), static_cast<tv_long>(n), 0.95, &med, &lo, &hi);
        benchmark::DoNotOptimize(med);
        benchmark::DoNotOptimize(lo);
        benchmark::DoNotOptimize(hi);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(n));
}

void sample_variance(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const std::vector<double> x = normal_sample(n, false);
    for (auto _ : state) benchmark::DoNotOptimize(Cov(x.data(), x.data(), static_cast<tv_long>(n)));
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(n));
}

// Sums of values and squares in one pass, (Q - (n·m)·m)/(n - 1): the formula of
// the one-way-analysis family's Variance, timed here for comparison.
void one_pass_variance(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const std::vector<double> x = normal_sample(n, false);
    for (auto _ : state) {
        double S = 0.0, Q = 0.0;
        for (double v : x) {
            S = S + v;
            Q = Q + v * v;
        }
        const double dn = static_cast<double>(n), m = S / dn;
        benchmark::DoNotOptimize((Q - (dn * m) * m) / (dn - 1));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(n));
}

void pseudo_median(benchmark::State& state, bool signed_zero) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    std::vector<double> x = normal_sample(n, false);
    if (signed_zero) x[0] = -0.0;
    double med, lo, hi;
    for (auto _ : state) {
        PseudoMedian(x.data(), static_cast<tv_long>(n), 0.95, &med, &lo, &hi);
        benchmark::DoNotOptimize(med);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(n));
}

}  // namespace

BENCHMARK_CAPTURE(pseudo_median, counting, false)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pseudo_median, formed_averages, true)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(median_value, selection, false)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(median_value, signed_zeros_full_sort, true)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(median_interval)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(sample_variance)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(one_pass_variance)->Arg(1000000)->Unit(benchmark::kMillisecond);
