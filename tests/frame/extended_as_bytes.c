/* GaussL called through the byte form of tv_extended, as an MSVC program
 * (whose long double has 8 bytes) declares it: the slots hold x87 values laid
 * out by this compiler's long double, and the solution must come back. */
#define TAVREL_EXTENDED_AS_BYTES
#include "tavrel.h"

#include <string.h>

/* The byte form must fill exactly the slot of the library's long double. */
typedef char slot_size_matches[sizeof(tv_extended) == sizeof(long double) ? 1 : -1];

static void put(tv_extended* slot, long double v) {
    memset(slot, 0, sizeof *slot);
    memcpy(slot, &v, 10);
}

static int near(const tv_extended* slot, long double expected) {
    long double v = 0.0L;
    memcpy(&v, slot, 10);
    return v - expected < 1e-17L && expected - v < 1e-17L;
}

int main(void) {
    /* [[2, 1], [1, 3]] x = [3, 5], column-major: x = (0.8, 1.4). */
    static const long double a_values[4] = {2.0L, 1.0L, 1.0L, 3.0L};
    tv_extended a[4], b[2], tol;
    tv_long status;
    int i;
    for (i = 0; i < 4; ++i) put(&a[i], a_values[i]);
    put(&b[0], 3.0L);
    put(&b[1], 5.0L);
    put(&tol, 1e-9L);
    status = GaussL(a, b, 2, 1, tol);
    return status == StatusOk && near(&b[0], 0.8L) && near(&b[1], 1.4L) ? 0 : 1;
}
