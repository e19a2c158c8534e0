// Distribution benchmarks: each call of the loop evaluates the routine at 1e5
// arguments spread over its working range, tails included.  The peers per
// call, on 1e5 uniform targets (best of 7):
//   /usr/bin/python3 -c 'import time, numpy as np; from scipy.special import ndtri, stdtrit; ...'
//     (ndtri(p), stdtrit(10, p) timed with time.perf_counter)
//   Rscript -e 'p <- runif(1e5); min(replicate(7, system.time(for (j in 1:20) qnorm(p))[[3]])) / 20 / 1e5'
//     (and qt(p, 10) alike)
#include "tavrel.h"

#include "foundations/fp_environment.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>

#include <random>
#include <vector>

namespace {

constexpr int kArguments = 100000;

std::vector<double> arguments(double lo, double hi) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> dist(lo, hi);
    std::vector<double> x(kArguments);
    for (auto& v : x) v = dist(rng);
    return x;
}

template <class Routine>
void run(benchmark::State& state, const std::vector<double>& x, Routine routine) {
    for (auto _ : state) {
        double s = 0;
        for (const double v : x) s += routine(v);
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations() * kArguments);
}

void BM_NormalDistribution(benchmark::State& state) {
    run(state, arguments(-6, 6), [](double x) { return NormalDistribution(x); });
}
void BM_InverseNormalDistribution(benchmark::State& state) {
    run(state, arguments(0, 1), [](double p) { return InverseNormalDistribution(p); });
}
void BM_InverseTDistribution(benchmark::State& state) {
    run(state, arguments(0, 1), [](double p) { return InverseTDistribution(10, p); });
}
void BM_InverseChiSquareDistribution(benchmark::State& state) {
    run(state, arguments(0, 1), [](double p) { return InverseChiSquareDistribution(5, p); });
}
void BM_InverseFDistribution(benchmark::State& state) {
    run(state, arguments(0, 1), [](double p) { return InverseFDistribution(5, 10, p); });
}
void BM_TDistribution(benchmark::State& state) {
    run(state, arguments(-6, 6), [](double t) { return TDistribution(10, t); });
}
void BM_ChiSquareDistribution(benchmark::State& state) {
    run(state, arguments(0, 30), [](double x) { return ChiSquareDistribution(5, x); });
}

// The floating-point environment guard that opens every exported routine,
// alone (per guarded call, in nanoseconds), and the cheapest routines, which
// include it.  Run in the default environment and in Delphi's (exceptions
// unmasked, where the guard switches MXCSR and the x87 control word twice).
struct host_environment {
    explicit host_environment(bool delphi) {
        __asm__ __volatile__("stmxcsr %0" : "=m"(mxcsr));
        __asm__ __volatile__("fnstcw %0" : "=m"(cw));
        if (delphi) {
            const std::uint32_t m = 0x1900;
            const std::uint16_t c = 0x1332;
            __asm__ __volatile__("ldmxcsr %0" : : "m"(m));
            __asm__ __volatile__("fldcw %0" : : "m"(c));
        }
    }
    ~host_environment() {
        __asm__ __volatile__("ldmxcsr %0" : : "m"(mxcsr));
        __asm__ __volatile__("fldcw %0" : : "m"(cw));
    }
    std::uint32_t mxcsr;
    std::uint16_t cw;
};

void BM_FpEnvironmentGuard(benchmark::State& state) {
    const host_environment host(state.range(0) != 0);
    double x = 1.0;
    for (auto _ : state) {
        const tv::internal::fp_environment_guard fp_environment;
        x = x * 1.0000001;  // raises the inexact flag, which the guard clears
        benchmark::DoNotOptimize(x);
    }
}

template <class Routine>
void cheapest(benchmark::State& state, Routine routine) {
    const host_environment host(state.range(0) != 0);
    double x[2] = {0.25, 0.5};
    for (auto _ : state) benchmark::DoNotOptimize(routine(x));
}
void BM_Mean2(benchmark::State& state) { cheapest(state, [](double* x) { return Mean(x, 2); }); }
void BM_Tanh(benchmark::State& state) { cheapest(state, [](double* x) { return Tanh(x[0]); }); }
void BM_NormalDistributionOne(benchmark::State& state) {
    cheapest(state, [](double* x) { return NormalDistribution(x[1]); });
}

}  // namespace

BENCHMARK(BM_FpEnvironmentGuard)->Arg(0)->Arg(1);
BENCHMARK(BM_Mean2)->Arg(0)->Arg(1);
BENCHMARK(BM_Tanh)->Arg(0)->Arg(1);
BENCHMARK(BM_NormalDistributionOne)->Arg(0)->Arg(1);
BENCHMARK(BM_NormalDistribution)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InverseNormalDistribution)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InverseTDistribution)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InverseChiSquareDistribution)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InverseFDistribution)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TDistribution)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChiSquareDistribution)->Unit(benchmark::kMillisecond);
