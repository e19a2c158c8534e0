// The library's own exp, log, log10, pow, sin and cos: accuracy against the
// C runtime of the build, the special values of C99 Annex F, and one digest
// of their bits over a fixed grid that must be the same in all three builds.
#include "foundations/elementary.hpp"
#include "support/check.hpp"
#include "support/digest.hpp"

#include <cmath>
#include <cstdint>
#include <random>

namespace {

namespace el = tv::internal;
using tvtest::bits;
using tvtest::kInf;
using tvtest::kNaN;
using tvtest::ulps;
using tvtest::within;

// Deterministic argument streams: raw 64-bit draws of mt19937_64 (whose
// sequence the standard fixes), mapped to doubles by hand so that every build
// sees the same arguments.
class Stream {
public:
    explicit Stream(std::uint64_t seed) : rng_(seed) {}
    double uniform(double lo, double hi) {  // in [lo, hi)
        const double u = static_cast<double>(rng_() >> 11) * 0x1p-53;
        return lo + (hi - lo) * u;
    }
    double any_positive() {  // a positive finite double with a uniformly drawn exponent
        std::uint64_t b;
        do b = rng_() & 0x7fffffffffffffffULL;
        while ((b >> 52) == 0x7ff);
        return tvtest::from_bits(b);
    }

private:
    std::mt19937_64 rng_;
};

struct Worst {
    double ulps = 0, at_x = 0, at_y = 0;
    void see(double got, double want, double x, double y = 0) {
        const double d = tvtest::ulp_distance(got, want);
        if (d > ulps) {
            ulps = d;
            at_x = x;
            at_y = y;
        }
    }
};

// glibc's functions are themselves within about one ulp, so two ulps bounds
// the distance between two correct implementations.  The mingw-w64 runtime is
// no such reference (its pow is off by tens of ulps in tavrel64, and its sin
// and cos by up to 5e5 ulps near multiples of pi): the accuracy is measured
// natively, and the digest below carries it to the DLLs.
constexpr double kAgreement = 2;

TEST(Elementary, AgreesWithTheRuntimeOverWideGrids) {
#if defined(_WIN32)
    GTEST_SKIP() << "accuracy is measured against glibc in the native build";
#endif
    Stream s(20270101);
    Worst e, l, l10, p, sn, cs;
    for (int i = 0; i < 200000; ++i) {
        const double x = s.uniform(-745.0, 709.7);
        e.see(el::exp(x), std::exp(x), x);
        const double small = s.uniform(-1.0, 1.0);
        e.see(el::exp(small), std::exp(small), small);
        const double a = s.any_positive();
        l.see(el::log(a), std::log(a), a);
        l10.see(el::log10(a), std::log10(a), a);
        const double near1 = s.uniform(0.5, 2.0);
        l.see(el::log(near1), std::log(near1), near1);
        const double b = s.uniform(0.0, 100.0), y = s.uniform(-60.0, 60.0);
        p.see(el::pow(b, y), std::pow(b, y), b, y);
        const double n = std::floor(s.uniform(-40.0, 40.0)), neg = -s.uniform(0.0, 20.0);
        p.see(el::pow(neg, n), std::pow(neg, n), neg, n);
        const double c = 1.0 + s.uniform(-1e-7, 1e-7), big = s.uniform(-1e9, 1e9);
        p.see(el::pow(c, big), std::pow(c, big), c, big);
        const double t = s.uniform(-2e6, 2e6), u = s.uniform(-10.0, 10.0);
        sn.see(el::sin(t), std::sin(t), t);
        sn.see(el::sin(u), std::sin(u), u);
        cs.see(el::cos(t), std::cos(t), t);
        cs.see(el::cos(u), std::cos(u), u);
    }
    const struct {
        const char* name;
        const Worst& w;
    } all[] = {{"exp", e}, {"log", l}, {"log10", l10}, {"pow", p}, {"sin", sn}, {"cos", cs}};
    for (const auto& f : all) {
        EXPECT_LE(f.w.ulps, kAgreement) << f.name << " at " << tvtest::show(f.w.at_x) << ", " << tvtest::show(f.w.at_y);
        std::printf("[ elementary ] %-5s largest distance from the runtime: %g ulp\n", f.name, f.w.ulps);
    }
}

TEST(Elementary, ExactCasesAndSpecialValues) {
    const struct {
        const char* what;
        double got, want;
    } cases[] = {
        {"exp(0)", el::exp(0.0), 1.0},
        {"exp(-0)", el::exp(-0.0), 1.0},
        {"exp(inf)", el::exp(kInf), kInf},
        {"exp(-inf)", el::exp(-kInf), 0.0},
        {"exp(NaN)", el::exp(kNaN), kNaN},
        {"exp(710)", el::exp(710.0), kInf},
        {"exp(-746)", el::exp(-746.0), 0.0},
        {"exp(-740) subnormal", el::exp(-740.0), std::exp(-740.0)},
        {"log(1)", el::log(1.0), 0.0},
        {"log(0)", el::log(0.0), -kInf},
        {"log(-0)", el::log(-0.0), -kInf},
        {"log(-1)", el::log(-1.0), kNaN},
        {"log(inf)", el::log(kInf), kInf},
        {"log(NaN)", el::log(kNaN), kNaN},
        {"log(2^-1074)", el::log(4.9406564584124654e-324), -744.44007192138122},
        {"log10(1000)", el::log10(1000.0), 3.0},
        {"log10(1e-300)", el::log10(1e-300), -300.0},
        {"pow(2, 10)", el::pow(2.0, 10.0), 1024.0},
        {"pow(2, -1074)", el::pow(2.0, -1074.0), 4.9406564584124654e-324},
        {"pow(2, 1024)", el::pow(2.0, 1024.0), kInf},
        {"pow(-2, 3)", el::pow(-2.0, 3.0), -8.0},
        {"pow(-2, 0.5)", el::pow(-2.0, 0.5), kNaN},
        {"pow(-8, 1/3)", el::pow(-8.0, 1.0 / 3), kNaN},
        {"pow(NaN, 0)", el::pow(kNaN, 0.0), 1.0},
        {"pow(1, NaN)", el::pow(1.0, kNaN), 1.0},
        {"pow(-1, inf)", el::pow(-1.0, kInf), 1.0},
        {"pow(0.5, inf)", el::pow(0.5, kInf), 0.0},
        {"pow(2, -inf)", el::pow(2.0, -kInf), 0.0},
        {"pow(0, -1)", el::pow(0.0, -1.0), kInf},
        {"pow(-0, -3)", el::pow(-0.0, -3.0), -kInf},
        {"pow(-0, 3)", el::pow(-0.0, 3.0), -0.0},
        {"pow(-inf, 3)", el::pow(-kInf, 3.0), -kInf},
        {"pow(-inf, -2)", el::pow(-kInf, -2.0), 0.0},
        {"pow(x, 0.5)", el::pow(2.0, 0.5), std::sqrt(2.0)},
        {"pow(10, 308)", el::pow(10.0, 308.0), 1e308},
        {"pow(-1, 2^60)", el::pow(-1.0, 0x1p60), 1.0},
        {"sin(0)", el::sin(0.0), 0.0},
        {"sin(-0)", el::sin(-0.0), -0.0},
        {"sin(inf)", el::sin(kInf), kNaN},
        {"cos(0)", el::cos(0.0), 1.0},
        {"cos(NaN)", el::cos(kNaN), kNaN},
        {"sin(1e-300)", el::sin(1e-300), 1e-300},
    };
    for (const auto& c : cases) EXPECT_TRUE(within(c.got, c.want, ulps(0))) << c.what;
}

// A digest of the bits of every function over a fixed grid.  The value was
// recorded from the native build; tavrel64 and tavrel32 run the same test, so
// passing in all three builds shows that they agree bit for bit.
TEST(Elementary, SameBitsInEveryBuild) {
    Stream s(7);
    tvtest::Digest digest;
    auto mix = [&digest](double v) { digest.add(v); };
    for (int i = 0; i < 20000; ++i) {
        const double x = s.uniform(-745.0, 709.7);
        mix(el::exp(x));
        const double a = s.any_positive();
        mix(el::log(a));
        mix(el::log10(a));
        const double b = s.uniform(0.0, 50.0), y = s.uniform(-30.0, 30.0);
        mix(el::pow(b, y));
        const double t = s.uniform(-1e5, 1e5);
        mix(el::sin(t));
        mix(el::cos(t));
    }
    EXPECT_EQ(digest.value(), 0x0301cd6a726ccc3eULL) << std::hex << "digest 0x" << digest.value();
}

// Rscript -e 'x <- c(-1e300, -3, -2.4375, -1.5, -1.1875, -1, -0.6875, -0.4375, -1e-9, 0, 1e-20,
//   0.3, 0.5, 0.9, 2, 10, 1e8, Inf); cat(sprintf("{%.17g, %.17g},", x, atan(x)), sep="\n")'
// The arguments cover each reduction interval and its end points.
TEST(Elementary, AtanAgreesWithR) {
    const double rows[][2] = {
        {-1.0000000000000001e+300, -1.5707963267948966}, {-3, -1.2490457723982544},
        {-2.4375, -1.1814796049617557}, {-1.5, -0.98279372324732905}, {-1.1875, -0.87090345707565298},
        {-1, -0.78539816339744828}, {-0.6875, -0.60228734613496415}, {-0.4375, -0.41241044159738732},
        {-1.0000000000000001e-09, -1.0000000000000001e-09}, {0, 0}, {9.9999999999999995e-21, 9.9999999999999995e-21},
        {0.29999999999999999, 0.2914567944778671}, {0.5, 0.46364760900080609}, {0.90000000000000002, 0.73281510178650655},
        {2, 1.1071487177940904}, {10, 1.4711276743037347}, {100000000, 1.5707963167948966}, {kInf, 1.5707963267948966},
    };
    for (const auto& r : rows) EXPECT_TRUE(within(el::atan(r[0]), r[1], ulps(1))) << r[0];
    EXPECT_BITS(el::atan(-0.0), -0.0);
    EXPECT_BITS(el::atan(-kInf), -1.5707963267948966);
    EXPECT_TRUE(std::isnan(el::atan(kNaN)));
}

// Rscript -e 't <- c(-0.7853981633974483, -0.6, -0.3, -0.29, -1e-5, 1e-10, 0.1, 0.2999, 0.5, 0.78,
//   0.7853981633974483); cat(sprintf("{%.17g, %.17g, %.17g},", t, sin(t), cos(t)), sep="\n")'
TEST(Elementary, SineAndCosineUpToAQuarterPiAgreeWithR) {
    const double rows[][3] = {
        {-0.78539816339744828, -0.70710678118654746, 0.70710678118654757},
        {-0.59999999999999998, -0.56464247339503537, 0.82533561490967833},
        {-0.29999999999999999, -0.29552020666133955, 0.95533648912560598},
        {-0.28999999999999998, -0.28595222510483553, 0.95824387551269719},
        {-1.0000000000000001e-05, -9.9999999998333335e-06, 0.99999999995},
        {1e-10, 1e-10, 1},
        {0.10000000000000001, 0.099833416646828155, 0.99500416527802582},
        {0.2999, 0.29542467153498519, 0.95536603636954043},
        {0.5, 0.47942553860420301, 0.87758256189037276},
        {0.78000000000000003, 0.70327941920041015, 0.7109135380122773},
        {0.78539816339744828, 0.70710678118654746, 0.70710678118654757},
    };
    for (const auto& r : rows) {
        EXPECT_TRUE(within(el::sin(r[0]), r[1], ulps(1))) << r[0];
        EXPECT_TRUE(within(el::cos(r[0]), r[2], ulps(1))) << r[0];
    }
    EXPECT_BITS(el::sin(-0.0), -0.0);
    EXPECT_BITS(el::cos(-0.0), 1.0);
    EXPECT_TRUE(std::isnan(el::sin(kNaN)));
    EXPECT_TRUE(std::isnan(el::cos(kNaN)));
}

// atan over a grid of every magnitude, reduced to one digest of its bits
// (recorded from the native build; the DLL builds must give the same).
TEST(Elementary, AtanSameBitsInEveryBuild) {
    Stream s(11);
    tvtest::Digest digest;
    for (int i = 0; i < 20000; ++i) {
        const double x = s.uniform(-1.0, 1.0) * el::pow(10.0, s.uniform(-12.0, 12.0));
        digest.add(el::atan(x));
    }
    EXPECT_EQ(digest.value(), 0xc2c9c3cd77c9adeaULL) << std::hex << "digest 0x" << digest.value();
}

}  // namespace
