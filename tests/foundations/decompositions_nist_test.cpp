// Least squares on the NIST StRD linear-regression data through the routines
// of this family, scored by the log relative error (LRE) of the estimates
// against the certified values:
//   LRE = -log10(|estimate - certified| / |certified|), capped at 15,
// the minimum over the parameters of the model.  Five roads:
//   normal equations X'X b = X'y solved by Gauss (tolerance 0), by
//   InverseMatrix, and by GaussL with X'X formed in extended precision;
//   QRDecomposition of X with R b = Q'y; and b = PseudoInverseMatrix(X) y.
// The floors below sit under what each road reaches (printed as the test
// runs), so a change that loses digits shows up; the roads are bit-identical
// across the three builds, so the figures are the same in all of them.
#include "foundations/linear_algebra_support.hpp"
#include "support/check.hpp"
#include "support/nist_linreg.hpp"
#include "tavrel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct NistLinearModel {
    const char* name;
    int parameters;
    bool polynomial;  // y = sum B_k x^k; otherwise y = B0 + sum B_k x_k
    int predictors;
    std::vector<double> certified;
    std::vector<double> data;  // rows of y, x...
};

// The models with an intercept, from the shared data sets.
std::vector<NistLinearModel> nist_models() {
    std::vector<NistLinearModel> models;
    for (const tvtest::NistCase& c : tvtest::kNistCases) {
        if (!c.intercept) continue;
        const bool polynomial = c.degree >= 0;
        models.push_back({c.name, static_cast<int>(c.p), polynomial, polynomial ? 1 : static_cast<int>(c.p) - 1,
                          std::vector<double>(c.coef, c.coef + c.p), std::vector<double>(c.data, c.data + c.values)});
    }
    return models;
}

const std::vector<NistLinearModel> kModelList = nist_models();

int observations(const NistLinearModel& m) { return static_cast<int>(m.data.size()) / (m.predictors + 1); }

// The design matrix, column-major with a leading column of ones; polynomial
// powers by repeated multiplication.
template <class T>
std::vector<T> design(const NistLinearModel& m) {
    const int n = observations(m), p = m.parameters;
    std::vector<T> x(static_cast<std::size_t>(n) * p);
    for (int i = 0; i < n; ++i) {
        const double* row = &m.data[static_cast<std::size_t>(i) * (m.predictors + 1)];
        x[i] = 1;
        for (int k = 1; k < p; ++k) x[i + k * n] = m.polynomial ? x[i + (k - 1) * n] * static_cast<T>(row[1]) : static_cast<T>(row[k]);
    }
    return x;
}

std::vector<double> response(const NistLinearModel& m) {
    std::vector<double> y(observations(m));
    for (int i = 0; i < observations(m); ++i) y[i] = m.data[static_cast<std::size_t>(i) * (m.predictors + 1)];
    return y;
}

double lre(double estimate, double certified) {
    if (!std::isfinite(estimate)) return 0.0;
    const double err = certified == 0.0 ? std::fabs(estimate) : std::fabs(estimate - certified) / std::fabs(certified);
    if (err == 0.0) return 15.0;
    if (err >= 1.0) return 0.0;
    return std::min(-std::log10(err), 15.0);
}

struct Fit {
    tv_long status;
    std::vector<double> b;
};

Fit by_gauss(const NistLinearModel& m) {
    const int n = observations(m), p = m.parameters;
    const auto x = design<double>(m);
    const auto y = response(m);
    std::vector<double> xtx(p * p), xty(p);
    MatrixTMultiplyMatrix(x.data(), x.data(), xtx.data(), p, n, p);
    MatrixTMultiplyMatrix(x.data(), y.data(), xty.data(), p, n, 1);
    const tv_long status = Gauss(xtx.data(), xty.data(), p, 1, 0.0);
    return {status, xty};
}

Fit by_inverse(const NistLinearModel& m) {
    const int n = observations(m), p = m.parameters;
    const auto x = design<double>(m);
    const auto y = response(m);
    std::vector<double> xtx(p * p), xty(p), inv(p * p), b(p);
    MatrixTMultiplyMatrix(x.data(), x.data(), xtx.data(), p, n, p);
    MatrixTMultiplyMatrix(x.data(), y.data(), xty.data(), p, n, 1);
    const tv_long status = InverseMatrix(xtx.data(), inv.data(), p);
    MatrixMultiplyMatrix(inv.data(), xty.data(), b.data(), p, p, 1);
    return {status, b};
}

Fit by_extended_gauss(const NistLinearModel& m) {
#if defined(__i386__) || defined(__x86_64__)
    const latest::x87_precision_scope extended(0x0300);  // the test's own long double sums
#endif
    const int n = observations(m), p = m.parameters;
    const auto x = design<long double>(m);
    const auto y = response(m);
    std::vector<long double> xtx(p * p, 0.0L), xty(p, 0.0L);
    for (int j = 0; j < p; ++j) {
        for (int i = 0; i < p; ++i)
            for (int k = 0; k < n; ++k) xtx[i + j * p] += x[k + i * n] * x[k + j * n];
        for (int k = 0; k < n; ++k) xty[j] += x[k + j * n] * static_cast<long double>(y[k]);
    }
    const tv_long status = GaussL(xtx.data(), xty.data(), p, 1, 0.0L);
    std::vector<double> b(p);
    for (int j = 0; j < p; ++j) b[j] = static_cast<double>(xty[j]);
    return {status, b};
}

Fit by_qr(const NistLinearModel& m) {
    const int n = observations(m), p = m.parameters;
    const auto x = design<double>(m);
    const auto y = response(m);
    std::vector<double> q(static_cast<std::size_t>(n) * p), r(p * p), qty(p);
    tv_long status = QRDecomposition(x.data(), q.data(), r.data(), n, p);
    if (status != StatusOk) return {status, qty};
    MatrixTMultiplyMatrix(q.data(), y.data(), qty.data(), p, n, 1);
    status = Gauss(r.data(), qty.data(), p, 1, 0.0);  // R is upper triangular: no exchanges
    return {status, qty};
}

Fit by_pseudo_inverse(const NistLinearModel& m) {
    const int n = observations(m), p = m.parameters;
    const auto x = design<double>(m);
    const auto y = response(m);
    std::vector<double> pinv(static_cast<std::size_t>(p) * n), b(p);
    const tv_long status = PseudoInverseMatrix(x.data(), pinv.data(), n, p);
    MatrixMultiplyMatrix(pinv.data(), y.data(), b.data(), p, n, 1);
    return {status, b};
}

struct Road {
    const char* name;
    Fit (*fit)(const NistLinearModel&);
};
const Road kRoads[] = {{"Gauss", by_gauss},
                       {"InverseMatrix", by_inverse},
                       {"GaussL", by_extended_gauss},
                       {"QRDecomposition", by_qr},
                       {"PseudoInverseMatrix", by_pseudo_inverse}};

// The lowest LRE each road must keep, per data set (about half a digit under
// what it reaches); every road must also return StatusOk.  A floor of 0 marks
// a road that keeps no digit there: the normal equations and the SVD through
// A'A square the condition number (Filip's X is conditioned about 1e15), and
// the SVD's absolute Jacobi tolerance of 1e-6 on A'A cannot resolve the small
// singular values of badly scaled polynomial columns (Pontius, Longley).
// -1 marks a road that must report the data set as degenerate: for Filip,
// rounding leaves A'A with a negative eigenvalue.
struct Floor {
    const char* model;
    double gauss, inverse, extended, qr, pinv;
};
const Floor kFloors[] = {
    {"Norris", 11.5, 12.5, 13.5, 11.5, 11.5}, {"Pontius", 10.5, 10, 13, 11, 0},  {"Longley", 7, 6, 10, 8, 0.5},
    {"Filip", 0, 0, 0, 0, -1},                 {"Wampler1", 6, 3, 10, 5, 2.5},    {"Wampler2", 9, 7, 13, 8.5, 2.5},
    {"Wampler3", 6, 3, 10, 5, 2.5},           {"Wampler4", 6, 3, 10, 5, 2.5},    {"Wampler5", 6, 3, 10, 5, 2.5},
};

TEST(NistLinearRegression, LogRelativeErrorsOfEachRoad) {
    std::printf("[ NIST LRE ] %-9s %-20s %6s %8s\n", "data", "road", "status", "min LRE");
    for (const NistLinearModel& model : kModelList) {
        const NistLinearModel* m = &model;
        SCOPED_TRACE(m->name);
        ASSERT_EQ(static_cast<int>(m->certified.size()), m->parameters);
        const Floor* floor = nullptr;
        for (const Floor& f : kFloors)
            if (std::string(f.model) == m->name) floor = &f;
        ASSERT_NE(floor, nullptr);
        const double floors[] = {floor->gauss, floor->inverse, floor->extended, floor->qr, floor->pinv};
        for (int r = 0; r < 5; ++r) {
            const Fit fit = kRoads[r].fit(*m);
            double worst = 15.0;
            for (int k = 0; k < m->parameters; ++k) worst = std::min(worst, lre(fit.b[k], m->certified[k]));
            std::printf("[ NIST LRE ] %-9s %-20s %6d %8.2f\n", m->name, kRoads[r].name, static_cast<int>(fit.status),
                        worst);
            if (floors[r] < 0) {
                EXPECT_EQ(fit.status, StatusDegenerate) << kRoads[r].name;
            } else {
                EXPECT_EQ(fit.status, StatusOk) << kRoads[r].name;
                EXPECT_GE(worst, floors[r]) << kRoads[r].name;
            }
        }
    }
}

}  // namespace
