// Discriminant benchmarks: the per-class normal model (LDA), Fisher's
// functions (FDA) and the canonical functions (CDA) on n = 1e5 observations
// of p = 10 variables in g = 3 classes of about n/3 rows.
//
// The data are a fixed formula so that R can time the same fits:
//   x(i, j) = ((i*7919 + j*104729) mod 1000)/100 + class(i)*(j + 1)/4,
//   class(i) = i mod 3, i = 0..n-1, j = 0..9; idx lists the rows class by class.
//   Rscript -e 'n <- 1e5; i <- 0:(n-1); cl <- i %% 3
//     X <- sapply(0:9, function(j) ((i*7919 + j*104729) %% 1000)/100 + cl*(j+1)/4)
//     f <- function() for (j in 0:2) { C <- cov(X[cl==j,]); colMeans(X[cl==j,]); sqrt(det(C)) }
//     cat(system.time(for (r in 1:20) f())[["elapsed"]]/20*1000, "ms\n")
//     cat(system.time(for (r in 1:20) MASS::qda(X, cl))[["elapsed"]]/20*1000, "ms\n")
//     cat(system.time(for (r in 1:20) MASS::lda(X, cl))[["elapsed"]]/20*1000, "ms\n")'
#include "tavrel.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

struct Grouped {
    std::vector<double> X;
    std::vector<tv_long> sizes, idx;
};

Grouped make_grouped(tv_long n, tv_long p, tv_long g) {
    Grouped d;
    d.X.resize(static_cast<std::size_t>(n) * p);
    for (long long i = 0; i < n; ++i)
        for (long long j = 0; j < p; ++j)
            d.X[i + j * n] = static_cast<double>((i * 7919 + j * 104729) % 1000) / 100 +
                             static_cast<double>(i % g) * static_cast<double>(j + 1) / 4;
    d.sizes.assign(g, 0);
    for (tv_long c = 0; c < g; ++c)
        for (tv_long i = c; i < n; i += g) {
            d.idx.push_back(i + 1);
            ++d.sizes[c];
        }
    return d;
}

constexpr tv_long kN = 100000, kP = 10, kG = 3;

void BM_LDA(benchmark::State& state) {
    const Grouped d = make_grouped(kN, kP, kG);
    std::vector<double> covs(kG * kP * kP), means(kG * kP), sqrtdet(kG);
    for (auto _ : state) {
        if (LDA(d.X.data(), kN, kP, d.sizes.data(), kG, d.idx.data(), covs.data(), means.data(), sqrtdet.data()) !=
            StatusOk)
            state.SkipWithError("fit refused");
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kN);
}
BENCHMARK(BM_LDA)->Unit(benchmark::kMillisecond);

void BM_FDA(benchmark::State& state) {
    const Grouped d = make_grouped(kN, kP, kG);
    std::vector<double> coef(kG * (kP + 1));
    for (auto _ : state) {
        if (FDA(d.X.data(), kN, kP, d.sizes.data(), kG, d.idx.data(), coef.data()) != StatusOk)
            state.SkipWithError("fit refused");
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kN);
}
BENCHMARK(BM_FDA)->Unit(benchmark::kMillisecond);

void BM_CDA(benchmark::State& state) {
    const Grouped d = make_grouped(kN, kP, kG);
    std::vector<double> coef(kP * (kP + 1)), centroids(kG * kP);
    for (auto _ : state) {
        if (CDA(d.X.data(), kN, kP, d.sizes.data(), kG, d.idx.data(), coef.data(), centroids.data()) != StatusOk)
            state.SkipWithError("fit refused");
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kN);
}
BENCHMARK(BM_CDA)->Unit(benchmark::kMillisecond);

}  // namespace
