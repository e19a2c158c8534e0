// Agreement of the three builds on the uniform generator, the simulated
// Freeman-Halton probabilities and the Gail-Mantel counts: each routine's
// results over fixed inputs are folded into an FNV-1a digest fixed here.
// The generator is integer arithmetic; the simulation adds exp and log from
// the library's own elementary functions to + - * /, so tavrel64, tavrel32
// and the Linux library must draw the same tables and agree to the last bit.
#include "support/check.hpp"
#include "support/digest.hpp"
#include "support/lcg.hpp"
#include "tavrel.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Column {
    const char* name;
    tvtest::Digest digest;
};

TEST(MonteCarloAcrossBuilds, Digests) {
    std::vector<Column> cols = {{"Uniform", {}}, {"FreemanHalton", {}}, {"GailMantel", {}}};
    // 20000 draws from each of a few seeds.
    const tv_long seeds[] = {1, 42, 123456789, 2147483646};
    for (tv_long seed : seeds) {
        tv_long s = seed;
        for (int i = 0; i < 20000; ++i) {
            const double u = r8_uniform_01(&s);
            cols[0].digest.add(u);
            cols[0].digest.add(s);
        }
    }
    tvtest::Lcg rng(0x243F6A8885A308D3ull);
    // 60 tables of 2 to 5 rows and columns with integer counts and zeros.
    for (int t = 0; t < 60; ++t) {
        const int r = 2 + rng.below(4);
        const int c = 2 + rng.below(4);
        std::vector<double> x(static_cast<std::size_t>(r * c));
        for (double& v : x) {
            v = rng.below(12);
            if (rng.below(5) == 0) v = 0.0;
        }
        const double reps = 200 + rng.below(300);
        cols[1].digest.add(FreemanHaltonMC(x.data(), r, c, reps));
        cols[2].digest.add(GailMantel(x.data(), r, c));
    }
    const std::vector<std::pair<std::string, std::uint64_t>> fixed = {
        {"Uniform", 0x1910fd49a2c19c05ull},
        {"FreemanHalton", 0x933eaaf5a54795a6ull},
        {"GailMantel", 0x65de5c8dbe89ac71ull},
    };
    for (const Column& col : cols) {
        const std::uint64_t h = col.digest.value();
        std::printf("monte carlo digest %-13s %016llx\n", col.name, static_cast<unsigned long long>(h));
        for (const auto& f : fixed) {
            if (f.first == col.name) {
                EXPECT_EQ(h, f.second) << col.name;
            }
        }
    }
}

}  // namespace
