// The quasi-Newton optimiser BFGS and the forward-difference gradient
// Gradient, the two routines through which the library calls code of its
// caller: an ObjectiveFunction f(data, n, x, m) and a GradientFunction
// grad(data, n, x, g, m, h, f), both caller-cleans in tavrel32 (tavrel.h).
//
// BFGS searches for a stationary point of f (the library uses it to maximise
// BoxCoxMLMulti).  It starts from g = grad(x) and H = I; each pass takes
// d = H g, evaluates f at x, x - d and x - d/2 (in that order), moves x to the
// vertex of the parabola through the three values, x := x + t d with
// t = (f2 - f0)/(f0 - 2 f1 + f2)/4 - 1/2 (no safeguard on the step), takes the
// new gradient and stops with StatusOk when the squared change of the gradient
// y is at most tol; otherwise g := g + y and H receives the two-term update
// H + s s'/(s'y) - (Hy)(Hy)'/(y'Hy), element by element, so it stays exactly
// symmetric.  The pass limit is *iter; the number of passes is written back to
// *iter (the limit + 1, formed in 32 bits, when the limit is reached, with
// StatusDegenerate).  NaN from a callback only makes the convergence test fail,
// so the passes run to the limit; nothing is indexed by a computed value.
// H g and H y are MatrixMultiplyMatrix products; the other sums run from 0.0
// in index order.
//
// The callbacks are called synchronously on the calling thread, in the order
// above; nothing is kept between calls, so both routines are reentrant when
// the callbacks are.  A callback must return normally (an exception thrown
// through these routines ends the program).
//
// Gradient: for each k, x_k := x_k + h, g_k := f(x), x_k := x_k - h,
// g_k := (g_k - f(x))/h: 2m calls of f, and x_k may differ from its value on
// entry in the last bits.
//
// Our guards: a null grad, f or iter, or m <= 0, is refused before anything is
// called or written: BFGS returns StatusDegenerate with x and *iter untouched.
// Gradient with a null f writes nothing and calls nothing.  m*m beyond the
// 32-bit range, or working storage not obtained, returns StatusNoMemory before
// any callback.
#include "tavrel.h"

#include "foundations/fp_environment.hpp"
#include "foundations/int32_arith.hpp"
#include "foundations/matrix_sizes.hpp"
#include "foundations/work_buffer.hpp"

namespace {

// The sum of a[k] b[k] from 0.0 in index order.
double dot(const double* a, const double* b, tv_long m) noexcept {
    double s = 0.0;
    for (tv_long k = 0; k < m; ++k) s = s + a[k] * b[k];
    return s;
}

}  // namespace

void Gradient(double* data, tv_long n, double* x, double* g, tv_long m, double h, ObjectiveFunction f) noexcept {
    const tv::internal::fp_environment_guard fp_environment(data, n, x, g, m, h, f);
    if (f == nullptr) return;
    for (tv_long k = 0; k < m; ++k) {
        x[k] = x[k] + h;
        g[k] = f(data, n, x, m);
        x[k] = x[k] - h;
        g[k] = (g[k] - f(data, n, x, m)) / h;
    }
}

tv_long BFGS(double* data, tv_long n, double* x, tv_long m, double tol, tv_long* iter, double h,
             GradientFunction grad, ObjectiveFunction f) noexcept {
    const tv::internal::fp_environment_guard fp_environment(data, n, x, m, tol, iter, h, grad, f);
    if (grad == nullptr || f == nullptr || iter == nullptr || m <= 0) return StatusDegenerate;
    const tv_long cells = tv::internal::square_cells(m);
    if (cells < 0) return StatusNoMemory;
    // g, the new gradient, d, x2, x1, s, y, Hy, then H.
    tv::internal::work_buffer<double> work(8LL * m + cells);
    if (!work.ok()) return StatusNoMemory;
    double* g = work.data();
    double* g_new = g + m;
    double* d = g_new + m;
    double* x2 = d + m;
    double* x1 = x2 + m;
    double* s = x1 + m;
    double* y = s + m;
    double* Hy = y + m;
    double* H = Hy + m;

    grad(data, n, x, g, m, h, f);
    MatrixUnit(H, m);
    const tv_long limit = *iter;
    tv_long i = 0;
    tv_long result = StatusDegenerate;
    for (;;) {
        const bool below = i < limit;
        i = tv::internal::add32(i, 1);
        if (!below) break;

        MatrixMultiplyMatrix(H, g, d, m, m, 1);
        for (tv_long k = 0; k < m; ++k) {
            x2[k] = x[k] - d[k];
            x1[k] = x[k] - 0.5 * d[k];
        }
        const double f0 = f(data, n, x, m);
        const double f2 = f(data, n, x2, m);
        const double f1 = f(data, n, x1, m);
        const double t = (f2 - f0) / (f0 - 2 * f1 + f2) / 4 - 0.5;
        for (tv_long k = 0; k < m; ++k) {
            s[k] = t * d[k];
            x[k] = x[k] + s[k];
        }

        grad(data, n, x, g_new, m, h, f);
        for (tv_long k = 0; k < m; ++k) y[k] = g_new[k] - g[k];
        if (tol >= dot(y, y, m)) {
            result = StatusOk;
            break;
        }

        MatrixMultiplyMatrix(H, y, Hy, m, m, 1);
        const double a = dot(y, Hy, m);
        const double b = dot(s, y, m);
        for (tv_long k = 0; k < m; ++k) g[k] = g[k] + y[k];
        for (tv_long c = 0; c < m; ++c) {
            double* Hc = H + static_cast<long long>(c) * m;
            for (tv_long r = 0; r < m; ++r) Hc[r] = Hc[r] + s[r] * s[c] / b - Hy[r] * Hy[c] / a;
        }
    }
    *iter = i;
    return result;
}
