// Lifetime-distribution fit benchmarks: the (mu, sigma) grid dominates the
// lognormal fit, the four-pass grid the gamma fit; the halving searches are
// linear in n per step.
#include "tavrel.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// Times three fits on synthetic data: times in t, each paired with a 1.0 or 0.0 flag in d. Each
// benchmark calls censored once before its timing loop, so only the fit is measured, and each fit
// returns two estimates through pointers. The fixed seed gives a given n the same data on every
// run of a build.
void censored(tv_long n, std::vector<double>& t, std::vector<double>& d) {
    std::mt19937_64 rng(7);
    std::exponential_distribution<double> life(0.2);
    std::bernoulli_distribution event(0.7);
    t.resize(n);
    d.resize(n);
    for (tv_long i = 0; i < n; ++i) {
        // An exponential draw can be 0, so the shift keeps each time at 0.05 or above; rate 0.2
        // makes the mean 5 + 0.05.
        t[i] = 0.05 + life(rng);
        d[i] = event(rng) ? 1.0 : 0.0;
    }
}

}  // namespace

static void BM_LognormalEstimate(benchmark::State& state) {
    const tv_long n = static_cast<tv_long>(state.range(0));
    std::vector<double> t, d;
    censored(n, t, d);
    double mu = 0, sigma = 0;
    for (auto _ : state) {
        LognormalEstimate(t.data(), d.data(), n, &mu, &sigma);
        benchmark::DoNotOptimize(mu);
    }
}
BENCHMARK(BM_LognormalEstimate)->Arg(50);

static void BM_GammaEstimate(benchmark::State& state) {
    const tv_long n = static_cast<tv_long>(state.range(0));
    std::vector<double> t, d;
    censored(n, t, d);
    double scale = 0, shape = 0;
    for (auto _ : state) {
        GammaEstimate(t.data(), d.data(), n, &scale, &shape);
        benchmark::DoNotOptimize(scale);
    }
}
BENCHMARK(BM_GammaEstimate)->Arg(50);

static void BM_WeibullEstimate(benchmark::State& state) {
    const tv_long n = static_cast<tv_long>(state.range(0));
    std::vector<double> t, d;
    censored(n, t, d);
    double lambda = 0, k = 0;
    for (auto _ : state) {
        WeibullEstimate(t.data(), d.data(), n, &lambda, &k);
        benchmark::DoNotOptimize(k);
    }
}
BENCHMARK(BM_WeibullEstimate)->Arg(1000);
