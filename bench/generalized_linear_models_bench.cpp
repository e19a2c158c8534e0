// Generalized linear model benchmarks: the three Newton fits on n x 10 designs
// (a column of ones and nine regressors), each to convergence, beside R's
// glm.fit on the same numbers.  The counter "passes" is the pass count the fit
// reports.
//
// The data are a fixed formula so that R can time glm.fit on the same design:
//   x(i, j) = ((i*7919 + j*104729) mod 1000)/1000 - 0.5 for j >= 1, x(i, 0) = 1,
//   u(i)    = ((i*4111) mod 997)/997,
//   counts  y(i) = floor(4 u(i) (1 + x(i, 1))),  0/1  y(i) = [u(i) < 0.5 + 0.6 x(i, 1)].
//   Rscript -e 'n <- 1e5; i <- 0:(n-1)
//     X <- cbind(1, sapply(1:9, function(j) ((i*7919 + j*104729) %% 1000)/1000 - 0.5))
//     u <- ((i*4111) %% 997)/997; yc <- floor(4*u*(1 + X[,2])); yb <- as.numeric(u < 0.5 + 0.6*X[,2])
//     for (f in list(poisson(), binomial(logit), binomial(probit))) { y <- if (f$family == "poisson") yc else yb
//       t <- system.time(for (r in 1:10) g <- glm.fit(X, y, family = f))[["elapsed"]]/10
//       cat(f$family, f$link, t*1000, "ms", g$iter, "iterations\n") }'
#include "tavrel.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

struct Design {
    std::vector<double> X, counts, binary;
};

Design make_design(tv_long n, tv_long p) {
    Design d;
    d.X.resize(static_cast<std::size_t>(n) * p);
    d.counts.resize(n);
    d.binary.resize(n);
    for (long long i = 0; i < n; ++i) {
        d.X[i] = 1.0;
        for (long long j = 1; j < p; ++j)
            d.X[i + j * n] = static_cast<double>((i * 7919 + j * 104729) % 1000) / 1000 - 0.5;
        const double u = static_cast<double>((i * 4111) % 997) / 997;
        d.counts[i] = std::floor(4 * u * (1 + d.X[i + n]));
        d.binary[i] = u < 0.5 + 0.6 * d.X[i + n] ? 1.0 : 0.0;
    }
    return d;
}

using Routine = tv_long(TV_STD*)(const double*, const double*, double*, tv_long, tv_long, tv_long*, double*);

void run_fit(benchmark::State& state, Routine routine, bool counts) {
    const tv_long n = static_cast<tv_long>(state.range(0)), p = 10;
    const Design d = make_design(n, p);
    const std::vector<double>& y = counts ? d.counts : d.binary;
    std::vector<double> beta(p), var(p);
    tv_long iter = 100;
    if (routine(y.data(), d.X.data(), beta.data(), p, n, &iter, var.data()) != StatusOk)
        state.SkipWithError("fit did not converge");
    const tv_long passes = iter;
    for (auto _ : state) {
        iter = 100;
        benchmark::DoNotOptimize(routine(y.data(), d.X.data(), beta.data(), p, n, &iter, var.data()));
        benchmark::ClobberMemory();
    }
    state.counters["passes"] = static_cast<double>(passes);
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_PoissonRegression(benchmark::State& state) { run_fit(state, PoissonRegression, true); }
void BM_LogisticRegression(benchmark::State& state) { run_fit(state, LogisticRegression, false); }
void BM_ProbitRegression(benchmark::State& state) { run_fit(state, ProbitRegression, false); }
BENCHMARK(BM_PoissonRegression)->Arg(2000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogisticRegression)->Arg(2000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProbitRegression)->Arg(2000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
