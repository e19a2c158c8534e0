// The 64-bit linear congruential generator of the tests that prove the three
// builds agree: the same draws in every build, unlike <random>'s
// distributions.  Draw each argument of a call in its own statement, since
// the order in which a call's arguments are evaluated is up to the compiler.
#ifndef TAVREL_TESTS_LCG_HPP
#define TAVREL_TESTS_LCG_HPP

#include "tavrel.h"

#include <cstdint>

namespace tvtest {

struct Lcg {
    std::uint64_t s;
    explicit Lcg(std::uint64_t seed) : s(seed) {}
    // Uniform on [0, 1): the top 53 bits of the state.
    double next() {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(s >> 11) * 0x1p-53;
    }
    double in(double lo, double hi) { return lo + (hi - lo) * next(); }
    // An integer in [0, n).
    int below(int n) { return static_cast<int>(next() * n); }
    // An integer in [lo, hi].
    tv_long count(int lo, int hi) { return static_cast<tv_long>(lo + (hi - lo + 1) * next()); }
};

}  // namespace tvtest

#endif
