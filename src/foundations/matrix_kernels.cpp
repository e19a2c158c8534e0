// Dense product kernel: blocked, register-tiled and vectorised, with the
// rounding of the literal triple loop.
//
// Every output element is one running sum acc = 0.0, acc = acc + a_s * b_s for
// s = 0, 1, ..., n-1.  The kernel never splits or reorders that sum: vector
// lanes and register tiles hold *different* output elements, and the summed
// dimension is cut into chunks that are visited in increasing order, the
// partial sum parked in the output array between chunks (a store and reload
// of a double changes no bit).  Multiplies and adds stay separate instructions
// (-ffp-contract=off, and no FMA target), so each term is rounded once as a
// product and once as a sum, as in the loop.
//
// Layout: the classic three-level blocking.  A block of KC rows of B by NC
// columns is copied into a panel of NR-column strips; a block of MC rows of A
// by the same KC is copied into MR-row strips; the micro-kernel then runs an
// MR x NR tile of the output through the KC terms in registers.  The three
// orientations differ only in how the copies read their operand, which is
// also what makes the transposed products as fast as the plain one.
//
// The baseline kernel uses SSE2 (two lanes), which every x86-64 and the
// 32-bit build's target have; on x86-64 CPUs with AVX2 a four-lane kernel is
// chosen at run time.  Neither uses FMA.
#include "foundations/matrix_kernels.hpp"

#include "foundations/work_buffer.hpp"

#if defined(__x86_64__)
#define TAVREL_HAVE_AVX2_KERNEL 1
#endif

namespace tv::internal {
namespace {

using index_t = std::ptrdiff_t;

// Below this many multiply-adds the copies cost more than they save.
constexpr index_t kSmallProduct = 8 * 1024;

constexpr index_t kNR = 4;      // output columns per register tile
constexpr index_t kKC = 256;    // terms per chunk of the summed dimension
constexpr index_t kMC = 96;     // rows of A per packed block (a multiple of every MR)
constexpr index_t kNC = 1024;   // columns of B per packed block (a multiple of NR)

// The literal loop, used for small products and when working storage cannot be
// obtained.
void literal_product(Layout layout, const double* a, const double* b, double* out, index_t m, index_t n,
                     index_t p) noexcept {
    for (index_t j = 0; j < p; ++j) {
        for (index_t i = 0; i < m; ++i) {
            double acc = 0.0;
            switch (layout) {
            case Layout::kAB:
                for (index_t s = 0; s < n; ++s) acc = acc + a[i + s * m] * b[s + j * n];
                break;
            case Layout::kAtB:
                for (index_t s = 0; s < n; ++s) acc = acc + a[s + i * n] * b[s + j * n];
                break;
            case Layout::kABt:
                for (index_t s = 0; s < n; ++s) acc = acc + a[i + s * m] * b[j + s * p];
                break;
            }
            out[i + j * m] = acc;
        }
    }
}

// ---- copies into the packed formats ----

// Rows i0 .. i0+mc-1 of A, terms s0 .. s0+kc-1, as strips of mr rows: within a
// strip, term s holds mr consecutive values A(i, s).  Rows past mc are zero.
void pack_a(Layout layout, const double* a, index_t m, index_t n, index_t i0, index_t mc, index_t s0, index_t kc,
            index_t mr, double* dst) noexcept {
    for (index_t r0 = 0; r0 < mc; r0 += mr) {
        const index_t rows = mc - r0 < mr ? mc - r0 : mr;
        if (layout == Layout::kAtB) {
            // A(i, s) = a[s + i*n]: each row of the strip is a contiguous run in s.
            for (index_t r = 0; r < rows; ++r) {
                const double* src = a + s0 + (i0 + r0 + r) * n;
                for (index_t s = 0; s < kc; ++s) dst[s * mr + r] = src[s];
            }
        } else {
            // A(i, s) = a[i + s*m]: each term of the strip is a contiguous run in i.
            for (index_t s = 0; s < kc; ++s) {
                const double* src = a + i0 + r0 + (s0 + s) * m;
                for (index_t r = 0; r < rows; ++r) dst[s * mr + r] = src[r];
            }
        }
        for (index_t r = rows; r < mr; ++r)
            for (index_t s = 0; s < kc; ++s) dst[s * mr + r] = 0.0;
        dst += kc * mr;
    }
}

// Columns j0 .. j0+nc-1 of B, terms s0 .. s0+kc-1, as strips of NR columns:
// within a strip, term s holds NR consecutive values B(s, j).  Columns past nc
// are zero.
void pack_b(Layout layout, const double* b, index_t n, index_t p, index_t j0, index_t nc, index_t s0, index_t kc,
            double* dst) noexcept {
    for (index_t c0 = 0; c0 < nc; c0 += kNR) {
        const index_t cols = nc - c0 < kNR ? nc - c0 : kNR;
        if (layout == Layout::kABt) {
            // B(s, j) = b[j + s*p]: each term of the strip is a contiguous run in j.
            for (index_t s = 0; s < kc; ++s) {
                const double* src = b + j0 + c0 + (s0 + s) * p;
                for (index_t c = 0; c < cols; ++c) dst[s * kNR + c] = src[c];
            }
        } else {
            // B(s, j) = b[s + j*n]: each column of the strip is a contiguous run in s.
            for (index_t c = 0; c < cols; ++c) {
                const double* src = b + s0 + (j0 + c0 + c) * n;
                for (index_t s = 0; s < kc; ++s) dst[s * kNR + c] = src[s];
            }
        }
        for (index_t c = cols; c < kNR; ++c)
            for (index_t s = 0; s < kc; ++s) dst[s * kNR + c] = 0.0;
        dst += kc * kNR;
    }
}

// ---- micro-kernels: an MR x NR tile of the output, column-major with leading
// dimension ldc, runs through kc terms.  `first` starts every sum at 0.0;
// otherwise the partial sums are read back from the tile. ----

using micro_kernel = void (*)(index_t kc, const double* pa, const double* pb, double* c, index_t ldc,
                              bool first) noexcept;

// The tile in vectors of L doubles (GCC vector extensions: + and * act lane by
// lane, one rounding each).  MR = 2L rows by NR = 4 columns: eight sums, each
// register holding L different output elements.  Written once and
// instantiated for each instruction set by the kernels below, which set the
// target; it must be inlined into them to take their instructions.  The
// small loops are unrolled so that the sums live in registers: 64-bit
// Windows GCC does not align the stack for 32-byte vectors, so the AVX2
// kernel must never spill one (checked in its disassembly: it does not).
template <class V, index_t L>
__attribute__((always_inline)) inline void tile_kernel(index_t kc, const double* pa, const double* pb, double* c,
                                                       index_t ldc, bool first) noexcept {
    // Unaligned, aliasing-safe view of L doubles in memory.
    typedef double VU __attribute__((vector_size(sizeof(V)), aligned(8), may_alias));
    V acc[kNR][2];
    _Pragma("GCC unroll 4") for (index_t j = 0; j < kNR; ++j)
        _Pragma("GCC unroll 2") for (index_t h = 0; h < 2; ++h)
            acc[j][h] = first ? V{} : *reinterpret_cast<const VU*>(c + j * ldc + h * L);
    for (index_t s = 0; s < kc; ++s) {
        const V a0 = *reinterpret_cast<const VU*>(pa);
        const V a1 = *reinterpret_cast<const VU*>(pa + L);
        _Pragma("GCC unroll 4") for (index_t j = 0; j < kNR; ++j) {
            V bj;
            _Pragma("GCC unroll 4") for (index_t l = 0; l < L; ++l) bj[l] = pb[j];
            acc[j][0] = acc[j][0] + a0 * bj;
            acc[j][1] = acc[j][1] + a1 * bj;
        }
        pa += 2 * L;
        pb += kNR;
    }
    _Pragma("GCC unroll 4") for (index_t j = 0; j < kNR; ++j)
        _Pragma("GCC unroll 2") for (index_t h = 0; h < 2; ++h)
            *reinterpret_cast<VU*>(c + j * ldc + h * L) = acc[j][h];
}

typedef double v2d __attribute__((vector_size(16)));

// SSE2: two lanes, MR = 4.
constexpr index_t kMR_sse2 = 4;

void kernel_sse2(index_t kc, const double* pa, const double* pb, double* c, index_t ldc, bool first) noexcept {
    tile_kernel<v2d, 2>(kc, pa, pb, c, ldc, first);
}

#if defined(TAVREL_HAVE_AVX2_KERNEL)
typedef double v4d __attribute__((vector_size(32)));

// AVX2: four lanes, MR = 8; the eight sums, two rows of A and a broadcast
// take twelve of the sixteen registers, so nothing is spilled to the stack.
constexpr index_t kMR_avx2 = 8;

__attribute__((target("avx2"))) void kernel_avx2(index_t kc, const double* pa, const double* pb, double* c,
                                                 index_t ldc, bool first) noexcept {
    tile_kernel<v4d, 4>(kc, pa, pb, c, ldc, first);
}

bool cpu_has_avx2() noexcept {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
#endif

// The largest MR of any kernel, for the edge-tile buffer.
constexpr index_t kMaxMR = 8;
static_assert(kMR_sse2 <= kMaxMR && kMC % kMR_sse2 == 0, "SSE2 tile");
#if defined(TAVREL_HAVE_AVX2_KERNEL)
static_assert(kMR_avx2 <= kMaxMR && kMC % kMR_avx2 == 0, "AVX2 tile");
#endif

struct KernelChoice {
    micro_kernel run;
    index_t mr;
};

KernelChoice choose_kernel() noexcept {
#if defined(TAVREL_HAVE_AVX2_KERNEL)
    if (cpu_has_avx2()) return {kernel_avx2, kMR_avx2};
#endif
    return {kernel_sse2, kMR_sse2};
}

// The blocked product.  The chunks of the summed dimension (pc) are visited
// in increasing order and outside the loops over rows of A, so every element
// receives its terms in the order s = 0, 1, ..., n-1.
void blocked_product(Layout layout, const double* a, const double* b, double* out, index_t m, index_t n, index_t p,
                     KernelChoice k, double* pack_a_buf, double* pack_b_buf) noexcept {
    const index_t mr = k.mr;
    double tile[kMaxMR * kNR];  // edge tiles: mr x NR, leading dimension mr
    for (index_t jc = 0; jc < p; jc += kNC) {
        const index_t nc = p - jc < kNC ? p - jc : kNC;
        for (index_t pc = 0; pc < n; pc += kKC) {
            const index_t kc = n - pc < kKC ? n - pc : kKC;
            const bool first = pc == 0;
            pack_b(layout, b, n, p, jc, nc, pc, kc, pack_b_buf);
            for (index_t ic = 0; ic < m; ic += kMC) {
                const index_t mc = m - ic < kMC ? m - ic : kMC;
                pack_a(layout, a, m, n, ic, mc, pc, kc, mr, pack_a_buf);
                for (index_t jr = 0; jr < nc; jr += kNR) {
                    const index_t cols = nc - jr < kNR ? nc - jr : kNR;
                    const double* pb = pack_b_buf + jr * kc;
                    for (index_t ir = 0; ir < mc; ir += mr) {
                        const index_t rows = mc - ir < mr ? mc - ir : mr;
                        const double* pa = pack_a_buf + ir * kc;
                        double* c = out + (ic + ir) + (jc + jr) * m;
                        if (rows == mr && cols == kNR) {
                            k.run(kc, pa, pb, c, m, first);
                            continue;
                        }
                        // A partial tile goes through a full-size copy; its
                        // extra lanes compute with the zero padding and are
                        // dropped.
                        if (!first)
                            for (index_t cj = 0; cj < cols; ++cj)
                                for (index_t ri = 0; ri < rows; ++ri) tile[ri + cj * mr] = c[ri + cj * m];
                        k.run(kc, pa, pb, tile, mr, first);
                        for (index_t cj = 0; cj < cols; ++cj)
                            for (index_t ri = 0; ri < rows; ++ri) c[ri + cj * m] = tile[ri + cj * mr];
                    }
                }
            }
        }
    }
}

// The blocked product with a given micro-kernel, or the literal loop when the
// packing buffers cannot be obtained.  m, n, p > 0.
void run_blocked(KernelChoice k, Layout layout, const double* a, const double* b, double* out, index_t m, index_t n,
                 index_t p) noexcept {
    const index_t kc = n < kKC ? n : kKC;
    const index_t mc = ((m < kMC ? m : kMC) + k.mr - 1) / k.mr * k.mr;
    const index_t nc = ((p < kNC ? p : kNC) + kNR - 1) / kNR * kNR;
    work_buffer<double> pa(mc * kc), pb(kc * nc);
    if (!pa.ok() || !pb.ok()) {
        literal_product(layout, a, b, out, m, n, p);
        return;
    }
    blocked_product(layout, a, b, out, m, n, p, k, pa.data(), pb.data());
}

}  // namespace

void product(Layout layout, const double* a, const double* b, double* out, std::ptrdiff_t m, std::ptrdiff_t n,
             std::ptrdiff_t p) noexcept {
    if (m <= 0 || p <= 0) return;
    if (n <= 0) {
        for (index_t q = 0; q < m * p; ++q) out[q] = 0.0;
        return;
    }
    if (m * n * p < kSmallProduct) {
        literal_product(layout, a, b, out, m, n, p);
        return;
    }
    run_blocked(choose_kernel(), layout, a, b, out, m, n, p);
}

}  // namespace tv::internal
