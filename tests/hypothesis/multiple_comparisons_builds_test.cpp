// Agreement of the three builds on the multiple comparisons: each routine's
// statuses and statistics over a fixed set of grouped samples and tables are
// folded into an FNV-1a digest fixed here.  The statistics use only + - * /
// and sqrt (Conover through KruskalWallis's H), so tavrel64, tavrel32 and the
// Linux library must agree to the last bit.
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

void fold(tvtest::Digest& d, tv_long status, const std::vector<double>& values) {
    d.add(status);
    d.add(values);
}

TEST(MultipleComparisonsAcrossBuilds, Digests) {
    std::vector<Column> cols = {
        {"Scheffe", 0x53db33912288c2cdull, {}}, {"Dunn", 0x80f099c3760074aaull, {}},
        {"Conover", 0xf945e6a7f899c1eaull, {}}, {"Tukey", 0xf7a16a35ba686213ull, {}},
        {"Duncan", 0x2a13b35a86dc732full, {}},  {"ScheffePair", 0xba9cbb7dfe5add3bull, {}},
    };
    tvtest::Lcg rng(0x9E3779B97F4A7C15ull);
    // 300 grouped samples of 2 to 7 groups of 1 to 12 values; every third
    // sample on a coarse grid, so that ranks and means tie.
    for (int t = 0; t < 300; ++t) {
        const int k = 2 + rng.below(6);
        std::vector<tv_long> n(k);
        for (tv_long& m : n) m = 1 + rng.below(12);
        std::vector<double> x;
        for (int j = 0; j < k; ++j) {
            const double shift = rng.next() * 4.0;
            for (tv_long i = 0; i < n[j]; ++i) {
                const double v = t % 3 == 0 ? static_cast<double>(rng.below(5)) : shift + rng.next() * 10.0 - 5.0;
                x.push_back(v);
            }
        }
        const std::size_t pairs = static_cast<std::size_t>(k) * (k - 1) / 2;
        std::vector<double> a(pairs, 0.0), b(pairs, 0.0), c(pairs, 0.0);
        std::vector<tv_long> span(pairs, 0);
        fold(cols[0].digest, Scheffe(x.data(), n.data(), k, a.data()), a);
        fold(cols[1].digest, Dunn(x.data(), n.data(), k, a.data(), b.data(), c.data()), a);
        cols[1].digest.add(b);
        cols[1].digest.add(c);
        fold(cols[2].digest, Conover(x.data(), n.data(), k, a.data(), b.data(), t % 2), a);
        cols[2].digest.add(b);
        fold(cols[4].digest, Duncan(x.data(), n.data(), k, a.data(), span.data()), a);
        cols[4].digest.add(span.data(), span.size() * sizeof(tv_long));

        // The same values as k equal groups (Tukey) and as a table of k
        // columns (ScheffePair), each as long as the shortest group.
        tv_long rows = n[0];
        for (tv_long m : n) rows = m < rows ? m : rows;
        fold(cols[3].digest, Tukey(x.data(), rows, k, a.data()), a);
        if (rows >= 2) {
            std::vector<double> fr(static_cast<std::size_t>(rows) * (rows - 1) / 2, 0.0);
            fold(cols[5].digest, ScheffePair(x.data(), rows, k, fr.data(), a.data()), a);
            cols[5].digest.add(fr);
        }
    }
    for (const Column& c : cols) {
        const std::uint64_t h = c.digest.value();
        std::printf("multiple comparisons digest %-12s %016llx\n", c.name, static_cast<unsigned long long>(h));
        EXPECT_EQ(h, c.expected) << c.name;
    }
}

}  // namespace
