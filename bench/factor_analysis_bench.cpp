// Factor analysis benchmarks: PrincipalFactor and Varimax on 50 variables
// (five factors rotated), MaximumLikelihood with three factors on 20.  The
// correlation matrices come from 500 observations with a five-factor
// structure (variable j loads 1 - 0.12 (j mod 5) on factor j mod 5), so R can
// time
//   eigen(R, symmetric = TRUE), varimax(L5, normalize = TRUE) and
//   factanal(covmat = R, factors = 3, n.obs = 500, rotation = "none")
// on matrices of the same kind; those are the yardstick quoted in the README.
#include "tavrel.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// The correlation matrix of n observations on p variables: variable j is
// 1 - 0.12 (j mod 5) times factor j mod 5 plus noise.  The weakly loading
// variables make the maximum-likelihood passes slow (about 4000 for three
// factors on 20 variables).
std::vector<double> structured_correlation(int p, int n) {
    std::mt19937_64 rng(2027);
    std::normal_distribution<double> normal;
    std::vector<double> F(static_cast<std::size_t>(n) * 5), X(static_cast<std::size_t>(n) * p), R(
                                                                   static_cast<std::size_t>(p) * p);
    for (auto& f : F) f = normal(rng);
    for (int j = 0; j < p; ++j)
        for (int i = 0; i < n; ++i)
            X[i + static_cast<std::size_t>(j) * n] =
                (1.0 - 0.12 * (j % 5)) * F[i + static_cast<std::size_t>(j % 5) * n] + normal(rng);
    CorrelationMatrix(X.data(), R.data(), n, p);
    return R;
}

void BM_PrincipalFactor(benchmark::State& state) {
    const int p = static_cast<int>(state.range(0));
    const auto R = structured_correlation(p, 500);
    std::vector<double> V(R.size()), lambda(p);
    tv_long m = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(PrincipalFactor(R.data(), p, V.data(), lambda.data(), &m));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PrincipalFactor)->Arg(50)->Unit(benchmark::kMicrosecond);

void BM_Varimax(benchmark::State& state) {
    const int p = static_cast<int>(state.range(0)), k = 5;
    const auto R = structured_correlation(p, 500);
    std::vector<double> V(R.size()), lambda(p);
    tv_long m = 0;
    PrincipalFactor(R.data(), p, V.data(), lambda.data(), &m);
    const std::vector<double> L0(V.begin(), V.begin() + static_cast<std::ptrdiff_t>(p) * k);
    std::vector<double> L(L0.size());
    for (auto _ : state) {
        L = L0;  // Varimax rotates in place; the copy is negligible beside it
        benchmark::DoNotOptimize(Varimax(L.data(), p, k));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Varimax)->Arg(50)->Unit(benchmark::kMicrosecond);

void BM_MaximumLikelihood(benchmark::State& state) {
    const int p = static_cast<int>(state.range(0));
    const auto R = structured_correlation(p, 500);
    std::vector<double> L(R.size()), h(p);
    tv_long m = 0, status = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(status = MaximumLikelihood(R.data(), p, L.data(), h.data(), 3, &m));
        benchmark::ClobberMemory();
    }
    state.counters["status"] = status;
}
BENCHMARK(BM_MaximumLikelihood)->Arg(20)->Unit(benchmark::kMicrosecond);

}  // namespace
