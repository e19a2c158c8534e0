// The NIST StRD linear-regression data sets (Norris, Pontius, NoInt1, NoInt2,
// Filip, Longley, Wampler1-5) with their certified coefficients and standard
// deviations, shared by every test that fits them.
#ifndef TAVREL_TESTS_NIST_LINREG_HPP
#define TAVREL_TESTS_NIST_LINREG_HPP

#include <cstddef>

namespace tvtest {

struct NistCase {
    const char* name;
    const double* data;  // y, then the predictor(s), row by row
    std::size_t values;
    int degree;  // polynomial degree in x, or -1 for Longley's six predictors
    bool intercept;
    const double* coef;
    const double* sd;
    std::size_t p;
};

#include "support/nist_linreg_data.inc"

}  // namespace tvtest

#endif
