// The multivariate Box-Cox transformation: one power lambda_j per variable of
// a DataTable X (n observations, p variables, every value > 0), chosen to
// maximise the profile log-likelihood
//     BoxCoxMLMulti = sum_j L_j (lambda_j - 1) - ln(det V)/2 * n,
// with L_j the sum of ln x_ij over the observations and V the covariance
// matrix (CovMatrix, divisor n - 1) of the transformed table, whose
// determinant is Krauth's (0 when a pivot falls below 1e-9; not guarded, so
// D = 0 gives +inf and D < 0 NaN).  BoxCoxMulti starts every lambda at 0.5
// and hands Gradient and BoxCoxMLMulti to BFGS with tol = 1e-5, h = 1e-6 and
// a limit of 100 passes; it returns BFGS's status, and the pass count is not
// reported.
//
// The transform is (x^lambda - 1)/lambda, ln x at lambda == 0, with the power
// by the library's pow; where x^lambda is within a quarter of 1 the quotient
// is evaluated without the cancellation of the written form, exactly as the
// univariate Box-Cox transform does (power_quotient.hpp), so that gradients
// near lambda = 0 keep their digits.  BoxCoxMLMulti transforms the table a
// column at a time, which gives every value and every L_j the same operations
// in the same order as taking the observations one by one.
//
// Convergence: BFGS starts with H = I, so its first trial points lie a whole
// gradient away from lambda = 0.5, and the parabola step has no safeguard.
// The gradient grows with n: on tables of some hundreds of observations the
// search converges (to within about 1e-5 of R's optim in the tests), while
// from about a thousand on the first trial point transforms the table so
// wildly that the objective there is not a number, and the search ends with
// StatusDegenerate and NaN lambda after 100 passes.
//
// Our guards: BoxCoxMLMulti returns NaN without reading X when n < 1 or
// p < 1, when n*p or p*p is beyond the 32-bit range, or when its working
// storage is not obtained (BFGS then runs its passes to the limit and reports
// StatusDegenerate).  BoxCoxMulti returns StatusNoMemory for such sizes
// before writing lambda, and for p < 1 BFGS's refusal, StatusDegenerate.
// Non-positive or NaN data, n = 1 and collinear columns make the objective
// infinite or NaN; lambda then turns NaN and the status is StatusDegenerate
// after 100 passes.  BoxCoxTransformMulti with p < 1 writes nothing.
#include "tavrel.h"

#include "foundations/elementary.hpp"
#include "foundations/fp_environment.hpp"
#include "foundations/matrix_sizes.hpp"
#include "foundations/work_buffer.hpp"
#include "models/power_quotient.hpp"

#include <limits>

namespace {

namespace el = tv::internal;

double box_cox(double x, double lambda) noexcept {
    if (lambda == 0) return el::log(x);
    return el::power_quotient(x, lambda);
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Whether the n x p table and its p x p covariance matrix have 32-bit sizes.
bool table_fits(tv_long n, tv_long p) noexcept {
    return el::matrix_cells(n, p) >= 0 && el::square_cells(p) >= 0;
}

}  // namespace

void TV_STD BoxCoxTransformMulti(const double* x, tv_long p, const double* lambda, double* y) noexcept {
    const tv::internal::fp_environment_guard fp_environment(x, p, lambda, y);
    for (tv_long j = 0; j < p; ++j) y[j] = box_cox(x[j], lambda[j]);
}

double BoxCoxMLMulti(double* X, tv_long n, double* lambda, tv_long p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(X, n, lambda, p);
    if (n < 1 || p < 1 || !table_fits(n, p)) return kNaN;
    const long long cells = static_cast<long long>(n) * p;
    // The transformed table, its covariance matrix and the sums L_j.
    el::work_buffer<double> work(cells + static_cast<long long>(p) * p + p);
    if (!work.ok()) return kNaN;
    double* Y = work.data();
    double* V = Y + cells;
    double* L = V + static_cast<long long>(p) * p;

    for (tv_long j = 0; j < p; ++j) {
        const double* xj = X + static_cast<long long>(j) * n;
        double* yj = Y + static_cast<long long>(j) * n;
        double sum = 0.0;
        for (tv_long i = 0; i < n; ++i) {
            yj[i] = box_cox(xj[i], lambda[j]);
            sum = sum + el::log(xj[i]);
        }
        L[j] = sum;
    }
    CovMatrix(Y, V, n, p);
    const double D = Krauth(V, p, 1e-9);
    double J = 0.0;
    for (tv_long j = 0; j < p; ++j) J = J + L[j] * (lambda[j] - 1);
    return J - el::log(D) / 2 * static_cast<double>(n);
}

tv_long TV_STD BoxCoxMulti(const double* X, tv_long n, double* lambda, tv_long p) noexcept {
    const tv::internal::fp_environment_guard fp_environment(X, n, lambda, p);
    if (n >= 1 && p >= 1 && !table_fits(n, p)) return StatusNoMemory;
    for (tv_long j = 0; j < p; ++j) lambda[j] = 0.5;
    tv_long limit = 100;
    return BFGS(const_cast<double*>(X), n, lambda, p, 1e-5, &limit, 1e-6, Gradient, BoxCoxMLMulti);
}
