/* Compiled as every C dialect (and, through header_dialects.cc, every C++
 * dialect) with -Wall -Wextra -pedantic -Werror: the public header must be
 * clean in each.  It declares the whole library; this file uses a few of the
 * declarations so that their types are checked too. */
#include "tavrel.h"

typedef double (TV_STD *tv_sum_fn)(const double*, tv_long);
typedef tv_long (TV_STD *tv_gaussl_fn)(tv_extended*, tv_extended*, tv_long, tv_long, tv_extended);

int tavrel_header_dialect_check(void);

int tavrel_header_dialect_check(void) {
    tv_sum_fn sum = VectorSum;
    tv_gaussl_fn gaussl = GaussL;
    double** per = &Per;
    return (sum != 0) + (gaussl != 0) + (per != 0) + (StatusOk == 0);
}
