// Agreement of the three builds on the consensus routines: MeanRank's ranks,
// Concord's W, KemenyMedian's choice and KemenyMean's order with its Sav over
// fixed random rankings (scores with ties and the odd NaN) are folded into
// FNV-1a digests recorded from the native build.  The routines use only
// + - * / and exact integer totals, so all three builds must agree to the
// last bit.
#include "support/check.hpp"
#include "support/digest.hpp"
#include "support/lcg.hpp"
#include "tavrel.h"

#include <cstdint>
#include <vector>

namespace {

using Vec = std::vector<double>;

using tvtest::expect_digest;

TEST(ConsensusAcrossBuilds, Digests) {
    tvtest::Lcg r(0x5EED5A0105ull);
    tvtest::Digest mean_rank, concord, median, mean;
    for (int trial = 0; trial < 60; ++trial) {
        const tv_long k = r.count(1, 7);
        const tv_long m = r.count(1, 8);
        const int levels = r.below(2) == 0 ? 3 : 1000;  // many ties, or nearly none
        Vec X(static_cast<size_t>(k * m));
        for (auto& v : X) {
            const double u = r.next();
            v = u < 0.03 ? tvtest::kNaN : static_cast<double>(static_cast<int>(u * levels)) / 7.0;
        }
        Vec out(static_cast<size_t>(k));
        mean_rank.add(MeanRank(X.data(), k, m, out.data()));
        mean_rank.add(out);
        concord.add(Concord(X.data(), k, m));
        median.add(KemenyMedian(X.data(), k, m, out.data()));
        median.add(out);
        mean.add(KemenyMean(X.data(), k, m, out.data()));
        mean.add(out);
        mean.add(Sav);
    }
    expect_digest("MeanRank", mean_rank, 0xad800313fcd78411ull);
    expect_digest("Concord", concord, 0xf2242b97dbd48156ull);
    expect_digest("KemenyMedian", median, 0xc81f0097fa1b46c5ull);
    expect_digest("KemenyMean", mean, 0x705a0ee6648d3095ull);
}

}  // namespace
