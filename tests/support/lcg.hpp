// A 64-bit linear congruential generator for test inputs: the same draws in
// every build, so the digest tests see the same arguments everywhere.  Draw
// each argument in its own statement: the order in which a call's arguments
// are evaluated is up to the compiler.
#ifndef TAVREL_TESTS_LCG_HPP
#define TAVREL_TESTS_LCG_HPP

#include <cstdint>

namespace tvtest {

struct Lcg {
    std::uint64_t s;
    explicit Lcg(std::uint64_t seed) : s(seed) {}
    // Uniform on [0, 1).
    double next() {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(s >> 11) * (1.0 / 9007199254740992.0);
    }
    // Uniform on 0, 1, ..., n - 1.
    int below(int n) { return static_cast<int>(next() * n); }
};

}  // namespace tvtest

#endif
