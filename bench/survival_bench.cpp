// Survival benchmarks: CoxHazard on n x 3 designs (its passes sum every risk
// set in index order, so a pass costs O(n^2 p^2) for distinct times), the two
// censored two-sample tests and the two curves on n sorted observations.
//
// The data are a fixed formula so that R can time the same numbers:
//   t(i) = ((i*7919) mod 1009) + 1, delta(i) = 1 unless i mod 4 == 3,
//   x(i, j) = ((i*104729 + j*7907) mod 1000)/1000 - 0.5.
//   Rscript -e 'library(survival); n <- 1000; i <- 0:(n-1); t <- (i*7919) %% 1009 + 1
//     d <- as.numeric(i %% 4 != 3); X <- sapply(0:2, function(j) ((i*104729 + j*7907) %% 1000)/1000 - 0.5)
//     print(system.time(for (r in 1:100) coxph(Surv(t, d) ~ X, ties = "breslow"))[["elapsed"]] / 100)'
#include "tavrel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

struct Censored {
    std::vector<double> t, d, X;
};

Censored make_sample(long long n, long long p) {
    Censored s;
    s.t.resize(n);
    s.d.resize(n);
    s.X.resize(n * p);
    for (long long i = 0; i < n; ++i) {
        s.t[i] = static_cast<double>((i * 7919) % 1009 + 1);
        s.d[i] = i % 4 == 3 ? 0.0 : 1.0;
        for (long long j = 0; j < p; ++j)
            s.X[i + j * n] = static_cast<double>((i * 104729 + j * 7907) % 1000) / 1000 - 0.5;
    }
    return s;
}

void BM_CoxHazard(benchmark::State& state) {
    const tv_long n = static_cast<tv_long>(state.range(0)), p = 3;
    const Censored s = make_sample(n, p);
    std::vector<double> beta(p), info(p);
    tv_long iter = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CoxHazard(s.t.data(), s.d.data(), s.X.data(), beta.data(), info.data(), n, p, &iter));
    }
    state.counters["passes"] = iter;
}
BENCHMARK(BM_CoxHazard)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_GehanTest(benchmark::State& state) {
    const tv_long n = static_cast<tv_long>(state.range(0));
    const Censored a = make_sample(n, 0), b = make_sample(n + 1, 0);
    double p = 0;
    for (auto _ : state) benchmark::DoNotOptimize(GehanTest(a.t.data(), a.d.data(), n, b.t.data(), b.d.data(), n, &p));
}
BENCHMARK(BM_GehanTest)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_CoxTest(benchmark::State& state) {
    const tv_long n = static_cast<tv_long>(state.range(0));
    const Censored a = make_sample(n, 0), b = make_sample(n + 1, 0);
    double p = 0;
    for (auto _ : state) benchmark::DoNotOptimize(CoxTest(a.t.data(), a.d.data(), n, b.t.data(), b.d.data(), n, &p));
}
BENCHMARK(BM_CoxTest)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_Survive(benchmark::State& state) {
    const tv_long n = static_cast<tv_long>(state.range(0));
    Censored s = make_sample(n, 0);
    std::sort(s.t.begin(), s.t.end());
    std::vector<double> S(n), u(n), se(n), lo(n), hi(n);
    tv_long m = 0;
    for (auto _ : state) {
        Survive(s.t.data(), s.d.data(), n, S.data(), u.data(), &m, 0.95, se.data(), lo.data(), hi.data());
        benchmark::DoNotOptimize(S.data());
    }
}
BENCHMARK(BM_Survive)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
