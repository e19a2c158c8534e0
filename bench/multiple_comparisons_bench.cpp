// Multiple-comparison benchmarks: k groups of m values, all pairs.
#include "tavrel.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// Times multiple-comparison procedures on equal-sized groups of normal values stored one after
// another in x. Groups builds the data and the output buffers before the timing loop, so
// iterations reuse them and only the library call is measured. Throughput counts data values, not
// pairs.
struct Groups {
    std::vector<double> x;
    std::vector<tv_long> n;
    std::vector<double> a, b, c;
    std::vector<tv_long> span;
    // n(k, m) is k copies of m. The pair buffers hold k(k - 1)/2 entries, 45 for 10 groups and
    // 19900 for 200; b, c and span copy the size of a, so a must be declared before them.
    Groups(tv_long k, tv_long m) : n(k, m), a(k * (k - 1) / 2), b(a.size()), c(a.size()), span(a.size()) {
        std::mt19937_64 rng(7);
        std::normal_distribution<double> dist;
        // i / m is integer division and yields the group index, so group means rise in steps of
        // 0.1: with m = 1000, i = 2500 is in group 2 and gets 0.2.
        for (tv_long i = 0; i < k * m; ++i) x.push_back(dist(rng) + i / m * 0.1);
    }
    tv_long k() const { return static_cast<tv_long>(n.size()); }
};

void BM_Scheffe(benchmark::State& state) {
    Groups g(static_cast<tv_long>(state.range(0)), static_cast<tv_long>(state.range(1)));
    for (auto _ : state) benchmark::DoNotOptimize(Scheffe(g.x.data(), g.n.data(), g.k(), g.a.data()));
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(g.x.size()));
}
// Both settings hold 10000 values, so the difference between them comes from how the values are
// split into groups.
BENCHMARK(BM_Scheffe)->Args({10, 1000})->Args({200, 50});

void BM_Dunn(benchmark::State& state) {
    Groups g(static_cast<tv_long>(state.range(0)), static_cast<tv_long>(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Dunn(g.x.data(), g.n.data(), g.k(), g.a.data(), g.b.data(), g.c.data()));
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(g.x.size()));
}
BENCHMARK(BM_Dunn)->Args({10, 1000})->Args({200, 50});

void BM_Conover(benchmark::State& state) {
    Groups g(static_cast<tv_long>(state.range(0)), static_cast<tv_long>(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Conover(g.x.data(), g.n.data(), g.k(), g.a.data(), g.b.data(), 1));
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(g.x.size()));
}
BENCHMARK(BM_Conover)->Args({10, 1000})->Args({200, 50});

void BM_Tukey(benchmark::State& state) {
    Groups g(static_cast<tv_long>(state.range(0)), static_cast<tv_long>(state.range(1)));
    // Takes one common group size instead of the array; n[0] serves because all groups have m
    // values.
    for (auto _ : state) benchmark::DoNotOptimize(Tukey(g.x.data(), g.n[0], g.k(), g.a.data()));
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(g.x.size()));
}
BENCHMARK(BM_Tukey)->Args({10, 1000})->Args({200, 50});

void BM_Duncan(benchmark::State& state) {
    Groups g(static_cast<tv_long>(state.range(0)), static_cast<tv_long>(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Duncan(g.x.data(), g.n.data(), g.k(), g.a.data(), g.span.data()));
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(g.x.size()));
}
BENCHMARK(BM_Duncan)->Args({10, 1000})->Args({200, 50});

void BM_ScheffePair(benchmark::State& state) {
    const tv_long r = static_cast<tv_long>(state.range(0));
    const tv_long c = static_cast<tv_long>(state.range(1));
    // The c columns act as the groups, each of r values, so g.a has room for every pair of
    // columns.
    Groups g(c, r);
    // One entry per pair of rows: r = 1000 needs 499500. The cast comes first so that the product
    // is formed in size_t.
    std::vector<double> frow(static_cast<std::size_t>(r) * (r - 1) / 2);
    for (auto _ : state) benchmark::DoNotOptimize(ScheffePair(g.x.data(), r, c, frow.data(), g.a.data()));
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(g.x.size()));
}
BENCHMARK(BM_ScheffePair)->Args({1000, 10})->Args({50, 200});

}  // namespace
