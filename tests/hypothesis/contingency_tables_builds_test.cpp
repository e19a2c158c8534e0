// Agreement of the three builds on the contingency-table statistics: each
// routine's results over a fixed set of tables are folded into an FNV-1a
// digest fixed here.  The statistics use only + - * / and sqrt, the library's
// own exp and log, and (Simonoff-Tsai) the library's chi-square quantile, so
// tavrel64, tavrel32 and the Linux library must agree to the last bit.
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

TEST(ContingencyTablesAcrossBuilds, Digests) {
    std::vector<Column> cols = {{"Ordinal", {}}, {"ChiSquare", {}}, {"Divergence", {}}, {"Square", {}}};
    tvtest::Lcg rng(0x9E3779B97F4A7C15ull);
    // 300 tables of 1 to 6 rows and columns: integer counts with some zeros,
    // and every third table of non-integer weights.
    for (int t = 0; t < 300; ++t) {
        const int r = 1 + rng.below(6);
        const int c = 1 + rng.below(6);
        std::vector<double> x(static_cast<std::size_t>(r * c));
        for (double& v : x) {
            if (t % 3 == 2) {
                v = rng.next() * 20.0;
            } else {
                v = rng.below(25);
                if (rng.below(5) == 0) v = 0.0;
            }
        }
        double* p = x.data();
        double a = 0, b = 0;
        Somers(p, r, c, &a, &b);
        cols[0].digest.add(a);
        cols[0].digest.add(b);
        cols[0].digest.add(Kendall(p, r, c, &a));
        cols[0].digest.add(a);
        cols[1].digest.add(ChiSquare(p, r, c));
        cols[1].digest.add(Zelterman(p, r, c));
        cols[1].digest.add(Cramer(p, r, c, &a));
        cols[1].digest.add(a);
        cols[1].digest.add(PearsonX(p, r, c, &a));
        cols[1].digest.add(a);
        cols[1].digest.add(SimonoffTsai(p, r, c));
        cols[1].digest.add(Haberman(p, r, c));
        const double lambda = rng.next() * 2.0 - 0.5;
        cols[2].digest.add(Hellinger(p, r, c, lambda));
        cols[2].digest.add(CressieRead(p, r, c, lambda));
        cols[2].digest.add(CressieRead(p, r, c, 2.0 / 3.0));
        cols[2].digest.add(LikelihoodRatio(p, r, c));
    }
    // 200 square tables of order 2 to 6.
    for (int t = 0; t < 200; ++t) {
        const int k = 2 + rng.below(5);
        std::vector<double> x(static_cast<std::size_t>(k * k));
        for (double& v : x) {
            v = t % 4 == 3 ? rng.next() * 15.0 : rng.below(20);
            if (rng.below(6) == 0) v = 0.0;
        }
        cols[3].digest.add(StuartMaxwellTest(x.data(), k));
        cols[3].digest.add(BhapkarTest(x.data(), k));
        cols[3].digest.add(BowkerTest(x.data(), k));
    }
    const std::vector<std::pair<std::string, std::uint64_t>> fixed = {
        {"Ordinal", 0x333cd4141978d670ull},
        {"ChiSquare", 0xff3339d5ff32dd27ull},
        {"Divergence", 0xf7a1c70aee167a59ull},
        {"Square", 0xdcd55812cb755372ull},
    };
    for (const Column& col : cols) {
        const std::uint64_t h = col.digest.value();
        std::printf("contingency digest %-10s %016llx\n", col.name, static_cast<unsigned long long>(h));
        for (const auto& f : fixed) {
            if (f.first == col.name) {
                EXPECT_EQ(h, f.second) << col.name;
            }
        }
    }
}

}  // namespace
