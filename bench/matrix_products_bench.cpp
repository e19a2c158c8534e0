// Matrix product benchmarks: the three products at n = 100, 500, 1000 against
// the literal triple loop and, when the build found it, the reference BLAS
// dgemm (Debian's libblas3; linked here for comparison only).  The counter
// FLOP/s counts 2 n^3 operations per product.
#include "tavrel.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#if defined(TAVREL_BENCH_REFERENCE_BLAS)
// Times the products A B, A' B and A B' on square column-major operands through the library,
// through plain loops and, if built in, through dgemm. The kind argument picks the product and n
// the size; each benchmark builds its Operands before timing and then overwrites c on each
// iteration. All routes share the sizes and the flop count, so their rates compare directly.
extern "C" void dgemm_(const char* transa, const char* transb, const int* m, const int* n, const int* k,
                       const double* alpha, const double* a, const int* lda, const double* b, const int* ldb,
                       const double* beta, double* c, const int* ldc, std::size_t, std::size_t);
#endif

namespace {

// The values index the products array in BM_Library, so the order here and there must agree.
enum Kind { kAB = 0, kAtB = 1, kABt = 2 };

// The literal loops: each element set to 0.0 in the output, then the terms
// added in increasing order of the summed index.
void naive(Kind kind, const double* a, const double* b, double* out, int m, int n, int p) {
    // Accumulates straight into out, so out must not overlap a or b. With m = 2, element (1, 2)
    // lies at 1 + 2 * 2 = 5.
    for (int j = 0; j < p; ++j)
        for (int i = 0; i < m; ++i) {
            out[i + j * m] = 0.0;
            for (int s = 0; s < n; ++s) {
                // For A' B the stored a is n x m, so its stride is n and column i is read.
                const double x = kind == kAtB ? a[s + i * n] : a[i + s * m];
                // For A B' the stored b is p x n, so its stride is p and row j is read.
                const double y = kind == kABt ? b[j + s * p] : b[s + j * n];
                out[i + j * m] = out[i + j * m] + x * y;
            }
        }
}

struct Operands {
    std::vector<double> a, b, c;
    // b and c take their size from a, which works because a is declared first. Seeding with n
    // gives all benchmarks of one size the same operands.
    explicit Operands(int n) : a(static_cast<std::size_t>(n) * n), b(a.size()), c(a.size()) {
        std::mt19937_64 rng(static_cast<unsigned>(n));
        std::normal_distribution<double> dist;
        for (auto& v : a) v = dist(rng);
        for (auto& v : b) v = dist(rng);
    }
};

void set_flops(benchmark::State& state, int n) {
    // The count is per iteration; the flag scales it by the iterations and divides by time.
    // Starting from 2.0 keeps the product in double: n = 1000 gives 2e9.
    state.counters["FLOP/s"] = benchmark::Counter(2.0 * n * n * n, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Library(benchmark::State& state) {
    const Kind kind = static_cast<Kind>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    Operands o(n);
    using Product = void(TV_STD*)(const double*, const double*, double*, tv_long, tv_long, tv_long);
    const Product products[] = {MatrixMultiplyMatrix, MatrixTMultiplyMatrix, MatrixMultiplyMatrixT};
    for (auto _ : state) {
        products[kind](o.a.data(), o.b.data(), o.c.data(), n, n, n);
        // Exposing the pointer and then clobbering memory makes the compiler treat the results as
        // used, so the product is not optimized away.
        benchmark::DoNotOptimize(o.c.data());
        benchmark::ClobberMemory();
    }
    set_flops(state, n);
}

void BM_NaiveLoop(benchmark::State& state) {
    const Kind kind = static_cast<Kind>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    Operands o(n);
    for (auto _ : state) {
        naive(kind, o.a.data(), o.b.data(), o.c.data(), n, n, n);
        benchmark::DoNotOptimize(o.c.data());
        benchmark::ClobberMemory();
    }
    set_flops(state, n);
}

#if defined(TAVREL_BENCH_REFERENCE_BLAS)
void BM_ReferenceDgemm(benchmark::State& state) {
    const Kind kind = static_cast<Kind>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    Operands o(n);
    const char ta = kind == kAtB ? 'T' : 'N';
    const char tb = kind == kABt ? 'T' : 'N';
    const double one = 1.0, zero = 0.0;
    for (auto _ : state) {
        // Fortran takes its arguments by address. Beta is zero, so c is overwritten, not
        // accumulated; the final 1, 1 are the hidden lengths of the two character arguments.
        dgemm_(&ta, &tb, &n, &n, &n, &one, o.a.data(), &n, o.b.data(), &n, &zero, o.c.data(), &n, 1, 1);
        benchmark::DoNotOptimize(o.c.data());
        benchmark::ClobberMemory();
    }
    set_flops(state, n);
}
BENCHMARK(BM_ReferenceDgemm)->ArgNames({"kind", "n"})->ArgsProduct({{kAB, kAtB, kABt}, {100, 500, 1000}})
    ->Unit(benchmark::kMillisecond);
#endif

}  // namespace

// kind 0: MatrixMultiplyMatrix (A B), 1: MatrixTMultiplyMatrix (A' B), 2: MatrixMultiplyMatrixT (A B').
BENCHMARK(BM_Library)->ArgNames({"kind", "n"})->ArgsProduct({{kAB, kAtB, kABt}, {100, 500, 1000}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NaiveLoop)->ArgNames({"kind", "n"})->ArgsProduct({{kAB, kAtB, kABt}, {100, 500, 1000}})
    ->Unit(benchmark::kMillisecond);
