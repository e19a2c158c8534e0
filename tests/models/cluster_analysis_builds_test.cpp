// Agreement of the three builds on the cluster analyses: McQueen under every
// measure, King, Ward and the member lists of their results over fixed random
// objects, folded into FNV-1a digests recorded from the native build.  The
// measures use + - * / sqrt, so all three builds must agree to the last bit.
#include "support/digest.hpp"
#include "support/lcg.hpp"
#include "tavrel.h"

#include <vector>

namespace {

using Vec = std::vector<double>;
using Ints = std::vector<tv_long>;
using tvtest::expect_digest;

void add_ints(tvtest::Digest& d, const Ints& v) { d.add(v.data(), v.size() * sizeof(tv_long)); }

TEST(ClusterAnalysisAcrossBuilds, Digests) {
    tvtest::Lcg r(0x5EED5A0107ull);
    tvtest::Digest mcqueen, king, ward, present;
    for (int trial = 0; trial < 30; ++trial) {
        const tv_long m = r.count(2, 30);
        const tv_long p = r.count(1, 4);
        Vec X(static_cast<size_t>(m * p));
        for (auto& x : X) {
            const double u = r.next();
            x = trial % 2 == 0 ? static_cast<double>(static_cast<int>(u * 4)) : 10 * u - 3;
        }
        const tv_long k = r.count(1, m < 5 ? m : 5);
        const tv_long code = r.below(13) - 1;
        Ints cl(static_cast<size_t>(m));
        Vec centres(static_cast<size_t>(k * p));
        mcqueen.add(McQueen(X.data(), m, p, k, code, cl.data(), centres.data()));
        add_ints(mcqueen, cl);
        mcqueen.add(centres);

        Ints members(static_cast<size_t>(m * m), 0), size(static_cast<size_t>(m), 0);
        ClusterPresentMQ(cl.data(), members.data(), size.data(), m);
        add_ints(present, members);
        add_ints(present, size);

        Ints L(static_cast<size_t>(m - 1)), R(static_cast<size_t>(m - 1));
        Vec lev(static_cast<size_t>(m - 1));
        king.add(King(X.data(), m, p, code, L.data(), R.data(), lev.data()));
        add_ints(king, L);
        add_ints(king, R);
        king.add(lev);
        ward.add(Ward(X.data(), m, p, L.data(), R.data(), lev.data()));
        add_ints(ward, L);
        add_ints(ward, R);
        ward.add(lev);

        const tv_long g = r.count(1, m);
        ClusterPresentKW(L.data(), R.data(), members.data(), size.data(), m, g);
        add_ints(present, members);
        add_ints(present, size);
    }
    expect_digest("McQueen", mcqueen, 0x30e70761c9224b7eull);
    expect_digest("King", king, 0x074fe595b3afa537ull);
    expect_digest("Ward", ward, 0xbf7db5c1802bfde0ull);
    expect_digest("ClusterPresent", present, 0x9ad36104ca24b9a3ull);
}

}  // namespace
