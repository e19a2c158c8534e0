// The library's own exp, log, log10, pow, sin and cos: accuracy against the
// C runtime of the build, the special values of C99 Annex F, and one digest
// of their bits over a fixed grid that must be the same in all three builds.
#include "foundations/elementary.hpp"
#include "support/check.hpp"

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
    std::uint64_t h = 1469598103934665603ULL;
    auto mix = [&h](double v) {
        h ^= bits(v);
        h *= 1099511628211ULL;
    };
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
    EXPECT_EQ(h, 0x6fd63c15da7843e9ULL) << std::hex << "digest 0x" << h;
}

}  // namespace
