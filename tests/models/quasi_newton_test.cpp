// BFGS and Gradient driven by callbacks compiled into this executable (a
// quadratic, Rosenbrock, one that returns NaN) and by the library's own pair
// BoxCoxMLMulti and Gradient.  Under wine these are calls from the test
// program into tavrel32/tavrel64 and back, so they also check the
// caller-cleans convention of both callback types.
//
// The recording callbacks log every call (which callback, the point it was
// given), so the order of the calls and the pass count are checked against
// the algorithm, not only the end point.
#include "support/check.hpp"
#include "tavrel.h"

#include <cmath>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using tvtest::Guarded;
using tvtest::kNaN;
using Vec = std::vector<double>;

// The callback types take exactly the library's own instances; in tavrel32 a
// __stdcall function does not convert to them, so passing one does not compile.
static_assert(std::is_convertible<decltype(&BoxCoxMLMulti), ObjectiveFunction>::value, "BoxCoxMLMulti");
static_assert(std::is_convertible<decltype(&Gradient), GradientFunction>::value, "Gradient");
#if defined(_WIN32) && defined(__i386__)
using StdcallObjective = double(__stdcall*)(double*, tv_long, double*, tv_long);
using StdcallGradient = void(__stdcall*)(double*, tv_long, double*, double*, tv_long, double, ObjectiveFunction);
static_assert(!std::is_convertible<StdcallObjective, ObjectiveFunction>::value, "stdcall objective accepted");
static_assert(!std::is_convertible<StdcallGradient, GradientFunction>::value, "stdcall gradient accepted");
#endif

// ---- recording callbacks ----

struct Call {
    char kind;  // 'f' objective, 'g' gradient
    Vec x;
};

struct Recorder {
    std::vector<Call> calls;
    double* data = nullptr;
    tv_long n = 0;
    bool handed_through = true;  // data and n reached every call unchanged
    void note(char kind, double* data_seen, tv_long n_seen, const double* x, tv_long m) {
        calls.push_back({kind, Vec(x, x + m)});
        handed_through = handed_through && data_seen == data && n_seen == n;
    }
    std::string kinds() const {
        std::string s;
        for (const auto& c : calls) s += c.kind;
        return s;
    }
};
Recorder rec;

// f = u^2 + 10 v^2 + u v with u = x0 - 1, v = x1 + 2: minimum 0 at (1, -2),
// so that the values near it keep their digits.
double quadratic(double* data, tv_long n, double* x, tv_long m) {
    rec.note('f', data, n, x, m);
    const double u = x[0] - 1, v = x[1] + 2;
    return u * u + 10 * (v * v) + u * v;
}
void quadratic_gradient(double* data, tv_long n, double* x, double* g, tv_long m, double, ObjectiveFunction) {
    rec.note('g', data, n, x, m);
    const double u = x[0] - 1, v = x[1] + 2;
    g[0] = 2 * u + v;
    g[1] = 20 * v + u;
}

double rosenbrock(double* data, tv_long n, double* x, tv_long m) {
    rec.note('f', data, n, x, m);
    const double a = x[1] - x[0] * x[0], b = 1 - x[0];
    return 100 * (a * a) + b * b;
}
void rosenbrock_gradient(double* data, tv_long n, double* x, double* g, tv_long m, double, ObjectiveFunction) {
    rec.note('g', data, n, x, m);
    g[0] = -400 * x[0] * (x[1] - x[0] * x[0]) - 2 * (1 - x[0]);
    g[1] = 200 * (x[1] - x[0] * x[0]);
}

double not_a_number(double* data, tv_long n, double* x, tv_long m) {
    rec.note('f', data, n, x, m);
    return kNaN;
}

// The library's finite differences, logged as one gradient call.
void logged_gradient(double* data, tv_long n, double* x, double* g, tv_long m, double h, ObjectiveFunction f) {
    rec.note('g', data, n, x, m);
    Gradient(data, n, x, g, m, h, f);
}

struct Outcome {
    tv_long status, iter;
    Vec x;
};

Outcome run(Vec x0, tv_long limit, GradientFunction grad, ObjectiveFunction f, double tol = 1e-12, double h = 1e-6) {
    rec = Recorder{};
    double data[1] = {0.0};
    rec.data = data;
    rec.n = 7;
    Guarded<double> x(x0, -555.5);
    Outcome r{0, limit, {}};
    r.status = BFGS(data, 7, x.data(), static_cast<tv_long>(x0.size()), tol, &r.iter, h, grad, f);
    EXPECT_TRUE(x.intact());
    r.x.assign(x.data(), x.data() + x0.size());
    return r;
}

// One pass as the algorithm orders its calls: f(x), f(x - d), f(x - d/2), grad(x).
std::string passes(int k) {
    std::string s = "g";
    for (int i = 0; i < k; ++i) s += "fffg";
    return s;
}

TEST(BFGS, PassLimitAndWriteBack) {
    struct Row {
        const char* name;
        GradientFunction grad;
        ObjectiveFunction f;
        Vec start;
        tv_long limit;
        tv_long status, iter;
        int passes;
    };
    const Row rows[] = {
        // No pass: one gradient call, x unchanged.
        {"limit 0", quadratic_gradient, quadratic, {0.3, 0.1}, 0, StatusDegenerate, 1, 0},
        {"negative limit", quadratic_gradient, quadratic, {0.3, 0.1}, -4, StatusDegenerate, 1, 0},
        // With its exact gradient the quadratic is solved in two passes; the
        // test is on the change of the gradient, which vanishes in the third.
        {"quadratic", quadratic_gradient, quadratic, {0.3, 0.1}, 100, StatusOk, 3, 3},
        {"quadratic, limit 2", quadratic_gradient, quadratic, {0.3, 0.1}, 2, StatusDegenerate, 3, 2},
        // From (3, -1) the second pass lands exactly on the minimum: the third
        // has d = 0, its parabola is 0/0, and the NaN runs the passes to the limit.
        {"quadratic, exact landing", quadratic_gradient, quadratic, {3.0, -1.0}, 5, StatusDegenerate, 6, 5},
        // NaN makes every convergence test fail: the passes run to the limit.
        {"NaN objective", quadratic_gradient, not_a_number, {0.3, 0.1}, 100, StatusDegenerate, 101, 100},
        {"NaN objective, finite differences", logged_gradient, not_a_number, {0.3, 0.1}, 5, StatusDegenerate, 6, 5},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const Outcome got = run(r.start, r.limit, r.grad, r.f);
        EXPECT_EQ(got.status, r.status);
        EXPECT_EQ(got.iter, r.iter);
        EXPECT_TRUE(rec.handed_through);
        // Gradient's own objective calls are logged as f too: 2m of them after each 'g'.
        std::string expected = passes(r.passes);
        if (r.grad == logged_gradient) {
            std::string with_differences;
            for (char c : expected) with_differences += c == 'g' ? std::string("gffff") : std::string(1, c);
            expected = with_differences;
        }
        EXPECT_EQ(rec.kinds(), expected);
        if (r.passes == 0) {
            EXPECT_BITS(got.x[0], 0.3);
            EXPECT_BITS(got.x[1], 0.1);
        }
    }
}

// Each pass lands on the stationary point of the objective along the line
// through x and x - d: there the gradient is orthogonal to d.
TEST(BFGS, QuadraticPassesEndOnTheLineStationaryPoint) {
    const Outcome got = run({0.3, 0.1}, 100, quadratic_gradient, quadratic);
    ASSERT_EQ(got.status, StatusOk);
    // Calls per pass: f(x), f(x - d), f(x - d/2), grad(x_new); d = x - (x - d).
    for (int pass = 0; pass < 3; ++pass) {
        const Vec& x = rec.calls[1 + 4 * pass].x;
        const Vec& x2 = rec.calls[2 + 4 * pass].x;
        const Vec& x_new = rec.calls[4 + 4 * pass].x;
        const double d0 = x[0] - x2[0], d1 = x[1] - x2[1];
        const double u = x_new[0] - 1, v = x_new[1] + 2;
        const double g0 = 2 * u + v, g1 = 20 * v + u;
        EXPECT_NEAR(g0 * d0 + g1 * d1, 0.0, 1e-12 * (1 + std::fabs(d0) + std::fabs(d1))) << "pass " << pass + 1;
    }
    EXPECT_NEAR(got.x[0], 1.0, 1e-14);
    EXPECT_NEAR(got.x[1], -2.0, 1e-14);
}

TEST(BFGS, RosenbrockMinimumOfR) {
    // Rscript -e 'fr <- function(x) 100*(x[2]-x[1]^2)^2 + (1-x[1])^2;
    //   grr <- function(x) c(-400*x[1]*(x[2]-x[1]^2) - 2*(1-x[1]), 200*(x[2]-x[1]^2));
    //   r <- optim(c(0,0), fr, grr, method="BFGS", control=list(reltol=1e-14, maxit=1000));
    //   cat(sprintf("%.17g\n", r$par))'   gives 0.99999999999999956, 1
    // The stopping rule looks at the change of the gradient between passes: at
    // tol = 1e-12 the gradient is known to about 1e-6 and, with the curvature
    // of about 1000 at the minimum, the point to about 1e-9 along the valley.
    // (From R's usual start (-1.2, 1) the first parabola step, which has no
    // safeguard, leaves the valley for good.)
    const Outcome exact = run({0.0, 0.0}, 1000, rosenbrock_gradient, rosenbrock, 1e-12);
    EXPECT_EQ(exact.status, StatusOk);
    EXPECT_NEAR(exact.x[0], 0.99999999999999956, 1e-9);
    EXPECT_NEAR(exact.x[1], 1.0, 2e-9);
    // With the library's finite differences (h = 1e-7) the gradient has an
    // error of about h times the curvature, 1e-4, and the point about 1e-5.
    const Outcome fd = run({0.0, 0.0}, 1000, logged_gradient, rosenbrock, 1e-10, 1e-7);
    EXPECT_EQ(fd.status, StatusOk);
    EXPECT_NEAR(fd.x[0], 0.99999999999999956, 2e-5);
    EXPECT_NEAR(fd.x[1], 1.0, 4e-5);
}

TEST(BFGS, RefusedWithoutACall) {
    struct Row {
        const char* name;
        GradientFunction grad;
        ObjectiveFunction f;
        tv_long m;
        tv_long status;
    };
    const Row rows[] = {
        {"null gradient", nullptr, quadratic, 2, StatusDegenerate},
        {"null objective", quadratic_gradient, nullptr, 2, StatusDegenerate},
        {"m = 0", quadratic_gradient, quadratic, 0, StatusDegenerate},
        {"m < 0", quadratic_gradient, quadratic, -3, StatusDegenerate},
        // m*m beyond the 32-bit range.
        {"m = 46341", quadratic_gradient, quadratic, 46341, StatusNoMemory},
        {"m = 2^30", quadratic_gradient, quadratic, 1 << 30, StatusNoMemory},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        rec = Recorder{};
        Guarded<double> x(2, 4.25, -555.5);
        tv_long iter = 50;
        EXPECT_EQ(BFGS(nullptr, 0, x.data(), r.m, 1e-9, &iter, 1e-6, r.grad, r.f), r.status);
        EXPECT_EQ(iter, 50);
        EXPECT_TRUE(rec.calls.empty());
        EXPECT_TRUE(x.intact());
        EXPECT_BITS(x[0], 4.25);
    }
    rec = Recorder{};
    double x[2] = {1, 2};
    EXPECT_EQ(BFGS(nullptr, 0, x, 2, 1e-9, nullptr, 1e-6, quadratic_gradient, quadratic), StatusDegenerate);
    EXPECT_TRUE(rec.calls.empty());
}

double linear(double* data, tv_long n, double* x, tv_long m) {
    rec.note('f', data, n, x, m);
    return x[0] + 2 * x[1];
}

TEST(Gradient, ForwardDifferencesAndRestoredPoint) {
    rec = Recorder{};
    Guarded<double> x(2, 0.0, -555.5), g(2, -1.0, -555.5);
    Gradient(nullptr, 0, x.data(), g.data(), 2, 1.0, linear);
    EXPECT_BITS(g[0], 1.0);
    EXPECT_BITS(g[1], 2.0);
    EXPECT_BITS(x[0], 0.0);
    EXPECT_BITS(x[1], 0.0);
    // 2m calls: the moved point, then the restored one, coordinate by coordinate.
    ASSERT_EQ(rec.kinds(), "ffff");
    EXPECT_EQ(rec.calls[0].x, (Vec{1.0, 0.0}));
    EXPECT_EQ(rec.calls[1].x, (Vec{0.0, 0.0}));
    EXPECT_EQ(rec.calls[2].x, (Vec{0.0, 1.0}));
    EXPECT_TRUE(x.intact() && g.intact());
    // The restored coordinate is x + h - h, which need not be x.
    Guarded<double> y(1, 0.1, -555.5), gy(1, 0.0, -555.5);
    Gradient(nullptr, 0, y.data(), gy.data(), 1, 1e-6 / 3, linear);
    EXPECT_BITS(y[0], (0.1 + 1e-6 / 3) - 1e-6 / 3);
    // A null objective: nothing is called or written; m <= 0: nothing either.
    rec = Recorder{};
    Gradient(nullptr, 0, x.data(), g.data(), 2, 1.0, nullptr);
    Gradient(nullptr, 0, x.data(), g.data(), 0, 1.0, linear);
    Gradient(nullptr, 0, x.data(), g.data(), -2, 1.0, linear);
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_BITS(g[0], 1.0);
}

// A callback may itself call BFGS: nothing is shared between the two calls.
double nested_objective(double* data, tv_long n, double* x, tv_long m) {
    Vec inner = {x[0], 0.0};
    tv_long iter = 100;
    double unused[1];
    BFGS(unused, 0, inner.data(), 2, 1e-12, &iter, 1e-6, quadratic_gradient, quadratic);
    return quadratic(data, n, x, m);
}

TEST(BFGS, ReentrantFromItsOwnCallback) {
    const Outcome plain = run({0.3, 0.1}, 100, quadratic_gradient, quadratic);
    const Outcome nested = run({0.3, 0.1}, 100, quadratic_gradient, nested_objective);
    EXPECT_EQ(nested.status, plain.status);
    EXPECT_EQ(nested.iter, plain.iter);
    EXPECT_BITS(nested.x[0], plain.x[0]);
    EXPECT_BITS(nested.x[1], plain.x[1]);
}

}  // namespace
