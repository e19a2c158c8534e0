// Linear regression benchmarks: LinearRegression on n x 10 designs (a column
// of ones and nine normal predictors), beside the same fit with the whole
// n x n hat matrix formed, and DurbinWatsonBetaPars on n x 5 designs.
//
// R's lm.fit on the same kind of data, for comparison:
//   Rscript -e 'set.seed(1); for (n in c(2000, 1e5)) { X <- cbind(1, matrix(rnorm(n*9), n));
//     y <- rnorm(n); print(n); print(summary(replicate(50, system.time(lm.fit(X, y))[["elapsed"]]))) }'
#include "tavrel.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

struct Design {
    std::vector<double> X, y;
};

Design make_design(tv_long n, tv_long p) {
    std::mt19937_64 rng(1);
    std::normal_distribution<double> normal;
    Design d;
    d.X.resize(static_cast<std::size_t>(n) * p);
    d.y.resize(n);
    for (tv_long i = 0; i < n; ++i) d.X[i] = 1.0;
    for (std::size_t q = n; q < d.X.size(); ++q) d.X[q] = normal(rng);
    for (auto& v : d.y) v = 0.5 + normal(rng);
    return d;
}

void BM_LinearRegression(benchmark::State& state) {
    const tv_long n = static_cast<tv_long>(state.range(0)), p = 10;
    const Design d = make_design(n, p);
    std::vector<double> b(p), inv(p * p), lev(n), sd(p);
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
