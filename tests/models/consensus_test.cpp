// Consensus rankings and the Kemeny search.
#include "support/check.hpp"
#include "tavrel.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using tvtest::kInf;
using tvtest::kNaN;

using Vec = std::vector<double>;

tv_long len(const Vec& v) { return static_cast<tv_long>(v.size()); }

// Bit-for-bit equality of two arrays (NaN entries included).
bool same_bits(const Vec& x, const Vec& y) {
    return x.size() == y.size() && (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof(double)) == 0);
}

// ---- the Kemeny distance of two vectors ----

struct LikenessCase {
    const char* name;
    Vec a, b;
    double distance;
};

// Each unordered pair in opposite strict orders counts 4, a pair tied on one
// side only 2; a NaN makes every pair it is in a tie.
const std::vector<LikenessCase> kLikenessCases = {
    {"reversed order", {1, 2, 3}, {3, 2, 1}, 12},
    {"one tie against strict", {1, 1, 2}, {1, 2, 3}, 2},
    {"itself", {4, -1, 4, 0.5, -0.0}, {4, -1, 4, 0.5, -0.0}, 0},
    {"scores, not ranks", {10, 20, 30}, {0.1, 0.2, 0.3}, 0},
    {"+0 and -0 tie", {0.0, 1}, {-0.0, 1}, 0},
    {"NaN ties with everything", {kNaN, 1, 2}, {3, 1, 2}, 4},
    {"infinities order", {-kInf, kInf}, {kInf, -kInf}, 4},
    {"all tied against strict", {5, 5, 5, 5}, {1, 2, 3, 4}, 12},
    {"one entry", {7}, {-7}, 0},
};

TEST(Likeness, DistanceTable) {
    for (const auto& c : kLikenessCases) {
        SCOPED_TRACE(c.name);
        Vec a = c.a, b = c.b;
        EXPECT_BITS(Likeness(a.data(), b.data(), len(a)), c.distance);
        EXPECT_BITS(Likeness(b.data(), a.data(), len(a)), c.distance);  // symmetric
        EXPECT_TRUE(same_bits(a, c.a));
        EXPECT_TRUE(same_bits(b, c.b));
    }
}

TEST(Likeness, EmptyOrNegativeCountReadsNothing) {
    for (tv_long n : {0, -1, -2147483647 - 1})
        EXPECT_BITS(Likeness(static_cast<double*>(nullptr), static_cast<double*>(nullptr), n), 0.0);
}

}  // namespace
