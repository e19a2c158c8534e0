// Agreement of the three builds on the block-design tests: each routine's
// results over a fixed set of block tables are folded into one digest
// recorded from the native build.  The routines use only + - * / sqrt, the
// sorts and the rank scores, so tavrel64 and tavrel32 pass only if all three
// builds agree to the last bit.
#include "support/check.hpp"
#include "support/digest.hpp"
#include "support/lcg.hpp"
#include "tavrel.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

struct Column {
    const char* name;
    std::uint64_t expected;
    tvtest::Digest digest;
};

TEST(BlockDesignAcrossBuilds, Digests) {
    std::vector<Column> cols = {
        {"Friedman", 0xc9f27b4bc5f14bb4ull, {}},
        {"Quade", 0x00e4dfcf40e38202ull, {}},
        {"Page", 0xe25d7735f50aa8d4ull, {}},
        {"CochraneQ", 0xbc30288d802fe619ull, {}},
    };
    tvtest::Lcg g(0x243F6A8885A308D3ull);
    // 200 tables of 1 to 30 blocks by 2 to 8 treatments, and 4 of 100 to 300
    // blocks by 10 to 40; every third table on a grid of 5 values, so that ties
    // within blocks and between ranges are common.
    for (int t = 0; t < 204; ++t) {
        const bool large = t >= 200;
        const tv_long n = large ? g.count(100, 300) : g.count(1, 30);
        const tv_long k = large ? g.count(10, 40) : g.count(2, 8);
        std::vector<double> x(static_cast<std::size_t>(n) * static_cast<std::size_t>(k));
        std::vector<double> b(x.size());
        const double spread = 0.5 + 3 * g.next();
        for (double& v : x) {
            const double u = g.next();
            v = t % 3 == 0 ? static_cast<double>(static_cast<int>(u * 5)) : (u - 0.3) * spread;
        }
        for (double& v : b) {
            const double u = g.next();
            v = u < 0.4 ? 1.0 : 0.0;
        }
        cols[0].digest.add(Friedman(x.data(), n, k, t % 2));
        cols[1].digest.add(Quade(x.data(), n, k));
        double L = 0;
        cols[2].digest.add(Page(x.data(), n, k, &L));
        cols[2].digest.add(L);
        cols[3].digest.add(CochraneQ(b.data(), n, k));
    }
    for (const Column& c : cols) {
        const std::uint64_t h = c.digest.value();
        std::printf("block-design digest %-10s %016llx\n", c.name, static_cast<unsigned long long>(h));
        EXPECT_EQ(h, c.expected) << c.name;
    }
}

}  // namespace
