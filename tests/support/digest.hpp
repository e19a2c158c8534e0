// FNV-1a digest of bit patterns: the tests that prove the three builds agree
// to the last bit fold a routine's results into one 64-bit value recorded
// from the native build.
#ifndef TAVREL_TESTS_DIGEST_HPP
#define TAVREL_TESTS_DIGEST_HPP

#include "tavrel.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tvtest {

// Uniform on [0, 1) from a 64-bit LCG: the same arguments in every build
// (each draw in its own statement, since the order in which a call's
// arguments are evaluated is up to the compiler).
struct Grid {
    std::uint64_t s = 0x243F6A8885A308D3ull;
    Grid() = default;
    explicit Grid(std::uint64_t seed) : s(seed) {}
    double next() {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(s >> 11) * 0x1p-53;
    }
    double in(double lo, double hi) { return lo + (hi - lo) * next(); }
    tv_long count(int lo, int hi) { return static_cast<tv_long>(lo + (hi - lo + 1) * next()); }
};

class Digest {
public:
    void add(const void* p, std::size_t bytes) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < bytes; ++i) {
            h_ ^= b[i];
            h_ *= 1099511628211ull;
        }
    }
    void add(const std::vector<double>& x) { add(x.data(), x.size() * sizeof(double)); }
    void add(double x) { add(&x, sizeof x); }
    void add(tv_long x) { add(&x, sizeof x); }
    std::uint64_t value() const { return h_; }

private:
    std::uint64_t h_ = 0xcbf29ce484222325ull;  // the 64-bit FNV offset basis
};

}  // namespace tvtest

#endif
