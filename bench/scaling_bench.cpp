// Scaling benchmarks: Torgerson's classical scaling and Kruskal's iterative
// scaling of 500 objects in three dimensions (to two), and the double
// centring of their 500 x 500 distance matrix.
//
// The configuration is a fixed formula so that R can time cmdscale on it:
//   x(i, g) = ((i*7919 + g*104729) mod 1000)/100 - 5, i = 0..n-1, g = 0..2.
//   Rscript -e 'n <- 500; i <- 0:(n-1)
//     P <- sapply(0:2, function(g) ((i*7919 + g*104729) %% 1000)/100 - 5); D <- dist(P)
//     cat(system.time(for (r in 1:20) cmdscale(D, k = 2))[["elapsed"]]/20*1000, "ms\n")
//     Dm <- as.matrix(D); J <- diag(n) - 1/n
//     cat(system.time(for (r in 1:20) eigen(-0.5*J %*% (Dm^2) %*% J, symmetric=TRUE))[["elapsed"]]/20*1000, "ms\n")'
// One Kruskal pass is two distance matrices, a double centring, a full
// Jacobi decomposition and the step; the benchmark runs three passes.
#include "tavrel.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

std::vector<double> configuration(tv_long n, tv_long a) {
    std::vector<double> X(static_cast<std::size_t>(n) * a);
    for (long long i = 0; i < n; ++i)
        for (long long g = 0; g < a; ++g) X[i * a + g] = static_cast<double>((i * 7919 + g * 104729) % 1000) / 100 - 5;
    return X;
}

std::vector<double> centred(tv_long n) {
    const std::vector<double> X = configuration(n, 3);
    std::vector<double> D(static_cast<std::size_t>(n) * n), B(D.size());
    DifferenceMatrix(X.data(), D.data(), 3, n, 1);
    ScalarMatrix(D.data(), B.data(), n);
    return B;
}

void BM_ScalarMatrix(benchmark::State& state) {
    const tv_long n = static_cast<tv_long>(state.range(0));
    const std::vector<double> X = configuration(n, 3);
    std::vector<double> D(static_cast<std::size_t>(n) * n), B(D.size());
    DifferenceMatrix(X.data(), D.data(), 3, n, 1);
    for (auto _ : state) {
        ScalarMatrix(D.data(), B.data(), n);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ScalarMatrix)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_Torgerson(benchmark::State& state) {
    const tv_long n = static_cast<tv_long>(state.range(0));
    const std::vector<double> B = centred(n);
    std::vector<double> coords(B.size()), ev(n);
    tv_long dim = 0;
    for (auto _ : state) {
        if (Torgerson(B.data(), n, coords.data(), ev.data(), &dim) != StatusOk) state.SkipWithError("not converged");
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Torgerson)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_Kruskal(benchmark::State& state) {
    const tv_long n = static_cast<tv_long>(state.range(0)), a = 3, q = 2, passes = 3;
    const std::vector<double> start = configuration(n, a);
    std::vector<double> X, coords(static_cast<std::size_t>(n) * n), ev(n), stress(passes);
    tv_long iter = 0;
    for (auto _ : state) {
        state.PauseTiming();
        X = start;
        state.ResumeTiming();
        benchmark::DoNotOptimize(Kruskal(X.data(), a, n, q, coords.data(), ev.data(), 1, passes, &iter,
                                         stress.data(), 0.5, 0.0));
        benchmark::ClobberMemory();
    }
    state.counters["passes"] = static_cast<double>(iter);
}
BENCHMARK(BM_Kruskal)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
