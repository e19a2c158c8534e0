// Agreement of the three builds on the k-tuple rank tests: the statistics
// over fixed random grouped samples are folded into an FNV-1a digest recorded
// from the native build.  They use + - * / and the library's exp and
// LogFactorial, so tavrel64, tavrel32 and the Linux library must agree to the
// last bit.
#include "support/check.hpp"
#include "support/digest.hpp"
#include "support/lcg.hpp"
#include "tavrel.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

TEST(KTupleTestsAcrossBuilds, Digests) {
    tvtest::Lcg g(0x082EFA98EC4E6C89ull);
    tvtest::Digest d;
    for (int trial = 0; trial < 80; ++trial) {
        const tv_long k = g.count(2, 6);
        std::vector<tv_long> n(k);
        for (auto& s : n) s = g.count(1, k > 4 ? 4 : 8);
        std::vector<double> x;
        const bool ties = trial % 2 == 0;
        for (tv_long j = 0; j < k; ++j)
            for (tv_long i = 0; i < n[j]; ++i) {
                const double u = g.next();
                x.push_back(ties ? static_cast<double>(static_cast<int>(u * 6)) : u * 10 - 3);
            }
        d.add(Bhapkar(x.data(), n.data(), k));
        d.add(Deshpande(x.data(), n.data(), k));
        d.add(BhapkarDeshpande(x.data(), n.data(), k));
    }
    std::printf("k-tuple digest 0x%016llxull\n", static_cast<unsigned long long>(d.value()));
    EXPECT_EQ(d.value(), 0xd5ddbbf3f3a21d02ull);
}

}  // namespace
