// The product micro-kernels one by one.  The exported products pick one kernel
// for the machine and use the literal loop for small sizes; here the kernel
// source is compiled into the test so that every kernel this CPU can run (the
// SSE2 baseline always, AVX2 where present) goes through the blocked driver at
// every size, tiny ones included, against the literal loops.
#include "foundations/matrix_kernels.cpp"
#include "foundations/matrix_reference.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using tv::internal::Layout;
using tvtest::matrix::random_data;
using tvtest::matrix::same_bits;

struct Candidate {
    const char* name;
    tv::internal::KernelChoice kernel;
};

std::vector<Candidate> kernels_on_this_cpu() {
    std::vector<Candidate> list = {{"sse2", {tv::internal::kernel_sse2, tv::internal::kMR_sse2}}};
#if defined(TAVREL_HAVE_AVX2_KERNEL)
    if (tv::internal::cpu_has_avx2()) list.push_back({"avx2", {tv::internal::kernel_avx2, tv::internal::kMR_avx2}});
#endif
    return list;
}

TEST(MatrixKernels, EveryKernelMatchesLiteralLoop) {
    struct Orientation {
        Layout layout;
        void (*naive)(const double*, const double*, double*, int, int, int);
    };
    const Orientation orientations[] = {
        {Layout::kAB, tvtest::matrix::naive_ab},
        {Layout::kAtB, tvtest::matrix::naive_atb},
        {Layout::kABt, tvtest::matrix::naive_abt},
    };
    // Tile edges (MR = 4 or 8, NR = 4) and block edges (KC = 256, MC = 96,
    // NC = 1024) from both sides.
    struct Shape {
        int m, n, p;
    };
    std::vector<Shape> shapes = {
        {1, 1, 1},   {2, 1, 3},     {3, 2, 5},     {4, 4, 4},     {5, 3, 4},    {7, 9, 3},   {8, 8, 8},
        {9, 1, 9},   {1, 257, 1},   {4, 256, 4},   {8, 255, 5},   {95, 7, 3},   {96, 3, 4},  {97, 5, 5},
        {193, 2, 6}, {3, 2, 1023},  {5, 1, 1025},  {12, 513, 13}, {100, 300, 9}, {2, 600, 2050},
    };
    std::mt19937_64 rng(1234567);
    std::uniform_int_distribution<int> size(1, 70);
    for (int r = 0; r < 25; ++r) shapes.push_back({size(rng), size(rng), size(rng)});

    for (const Candidate& cand : kernels_on_this_cpu()) {
        for (const Shape& sh : shapes) {
            for (const Orientation& o : orientations) {
                SCOPED_TRACE(::testing::Message() << cand.name << " layout " << static_cast<int>(o.layout)
                                                  << " m=" << sh.m << " n=" << sh.n << " p=" << sh.p);
                const std::size_t count_a = static_cast<std::size_t>(sh.m) * sh.n;
                const std::size_t count_b = static_cast<std::size_t>(sh.n) * sh.p;
                const std::size_t count_c = static_cast<std::size_t>(sh.m) * sh.p;
                const std::vector<double> a = random_data(rng, count_a, 0.003);
                const std::vector<double> b = random_data(rng, count_b, 0.003);
                std::vector<double> want(count_c);
                o.naive(a.data(), b.data(), want.data(), sh.m, sh.n, sh.p);
                tvtest::Guarded<double> got(count_c, 12345.0, -777.0);
                tv::internal::run_blocked(cand.kernel, o.layout, a.data(), b.data(), got.data(), sh.m, sh.n, sh.p);
                ASSERT_TRUE(got.intact());
                std::size_t bad = 0;
                for (std::size_t q = 0; q < count_c; ++q) bad += !same_bits(got[q], want[q]);
                ASSERT_EQ(bad, 0u);
            }
        }
    }
}

}  // namespace
