// Curve fitting benchmarks: the degree-5 polynomial fit (powers formed by
// repeated multiplication, sums in extended precision) and the three-parameter
// logarithmic fit on n points of x(i) = 0.5 + (i mod 97)/10,
// y(i) = ((i*4111) mod 997)/997 + 1.
#include "tavrel.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void make_points(tv_long n, std::vector<double>& x, std::vector<double>& y) {
    x.resize(n);
    y.resize(n);
    for (long long i = 0; i < n; ++i) {
        x[i] = 0.5 + static_cast<double>(i % 97) / 10;
        y[i] = static_cast<double>((i * 4111) % 997) / 997 + 1.0;
    }
}

void BM_PolynomialFunction(benchmark::State& state) {
    const tv_long n = static_cast<tv_long>(state.range(0));
    std::vector<double> x, y, c(6);
    make_points(n, x, y);
    for (auto _ : state) {
        benchmark::DoNotOptimize(PolynomialFunction(y.data(), x.data(), 0, 5, n, c.data()));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PolynomialFunction)->Arg(1000)->Arg(100000);

void BM_LogarithmFunction(benchmark::State& state) {
    const tv_long n = static_cast<tv_long>(state.range(0));
    std::vector<double> x, y, p(3);
    make_points(n, x, y);
    for (auto _ : state) {
        benchmark::DoNotOptimize(LogarithmFunction(y.data(), x.data(), n, p.data()));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LogarithmFunction)->Arg(1000)->Arg(100000);

}  // namespace
