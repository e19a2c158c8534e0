// Decomposition benchmarks: InverseMatrix at n = 100 and 500, Jacobi at 100, 300 and 500, on
// random matrices (a general one for the inverse, a symmetric one for Jacobi
// at its usual tolerance 1e-6).  R's solve() and eigen(symmetric = TRUE) on
// matrices of the same sizes are the yardstick quoted in the README.
#include "tavrel.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

std::vector<double> random_matrix(int n, bool symmetric) {
    std::mt19937_64 rng(42);
    std::normal_distribution<double> normal;
    std::vector<double> a(static_cast<std::size_t>(n) * n);
    for (auto& x : a) x = normal(rng);
    if (symmetric)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < j; ++i) a[i + static_cast<std::size_t>(j) * n] = a[j + static_cast<std::size_t>(i) * n];
    return a;
}

void BM_InverseMatrix(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto a = random_matrix(n, false);
    std::vector<double> inv(a.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(InverseMatrix(a.data(), inv.data(), n));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_InverseMatrix)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_Jacobi(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto a0 = random_matrix(n, true);
    std::vector<double> a(a0.size()), v(a0.size());
    tv_long rotations = 0;
    for (auto _ : state) {
        a = a0;  // Jacobi works in place; the copy is negligible beside it
        benchmark::DoNotOptimize(Jacobi(a.data(), n, 1e-6, &rotations, v.data()));
        benchmark::ClobberMemory();
    }
    state.counters["rotations"] = rotations;
}
BENCHMARK(BM_Jacobi)->Arg(100)->Arg(300)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
