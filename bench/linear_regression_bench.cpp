// Linear regression benchmarks: LinearRegression on n x 10 designs (a column
// of ones and nine predictors), beside the same fit with the whole n x n hat
// matrix formed, and DurbinWatsonBetaPars on n x 5 designs.
//
// The data are a fixed formula so that R can time lm.fit on the same numbers:
//   x(i, j) = ((i*7919 + j*104729) mod 1000)/1000 - 0.5 for j >= 1, x(i, 0) = 1,
//   y(i)    = ((i*4111) mod 997)/997, i = 0..n-1.
//   Rscript -e 'for (n in c(2000, 1e5)) { i <- 0:(n-1)
//     X <- cbind(1, sapply(1:9, function(j) ((i*7919 + j*104729) %% 1000)/1000 - 0.5))
//     y <- ((i*4111) %% 997)/997; reps <- if (n == 2000) 2000 else 100
//     cat(n, system.time(for (r in 1:reps) lm.fit(X, y))[["elapsed"]]/reps*1000, "ms\n") }'
#include "tavrel.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

struct Design {
    std::vector<double> X, y;
};

Design make_design(tv_long n, tv_long p) {
    Design d;
    d.X.resize(static_cast<std::size_t>(n) * p);
    d.y.resize(n);
    for (long long i = 0; i < n; ++i) {
        d.X[i] = 1.0;
        for (long long j = 1; j < p; ++j)
            d.X[i + j * n] = static_cast<double>((i * 7919 + j * 104729) % 1000) / 1000 - 0.5;
        d.y[i] = static_cast<double>((i * 4111) % 997) / 997;
    }
    return d;
}

void BM_LinearRegression(benchmark::State& state) {
    const tv_long n = static_cast<tv_long>(state.range(0)), p = 10;
    const Design d = make_design(n, p);
    std::vector<double> b(p), inv(p * p), lev(n), sd(p);
    if (LinearRegression(d.y.data(), d.X.data(), b.data(), p, n, inv.data(), lev.data(), sd.data()) != StatusOk)
        state.SkipWithError("design refused");
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            LinearRegression(d.y.data(), d.X.data(), b.data(), p, n, inv.data(), lev.data(), sd.data()));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_LinearRegression)->Arg(2000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same fit with G (p x n) and H (n x n) formed by the full products.
void BM_LinearRegressionFullHatMatrix(benchmark::State& state) {
    const tv_long n = static_cast<tv_long>(state.range(0)), p = 10;
    const Design d = make_design(n, p);
    std::vector<double> b(p), inv(p * p), lev(n), sd(p), S(p * p), G(static_cast<std::size_t>(p) * n),
        H(static_cast<std::size_t>(n) * n);
    for (auto _ : state) {
        MatrixTMultiplyMatrix(d.X.data(), d.X.data(), S.data(), p, n, p);
        benchmark::DoNotOptimize(InverseMatrix(S.data(), inv.data(), p));
        MatrixMultiplyMatrixT(inv.data(), d.X.data(), G.data(), p, p, n);
        MatrixMultiplyMatrix(G.data(), d.y.data(), b.data(), p, n, 1);
        MatrixMultiplyMatrix(d.X.data(), G.data(), H.data(), n, p, n);
        for (tv_long i = 0; i < n; ++i) lev[i] = H[i + static_cast<std::size_t>(i) * n];
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_LinearRegressionFullHatMatrix)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_DurbinWatsonBetaPars(benchmark::State& state) {
    const tv_long n = static_cast<tv_long>(state.range(0)), k = 5;
    const Design d = make_design(n, k);
    double mean = 0, var = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(DurbinWatsonBetaPars(d.X.data(), k, n, &mean, &var));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DurbinWatsonBetaPars)->Arg(2000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
