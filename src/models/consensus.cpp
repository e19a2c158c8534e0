// Consensus rankings and the Kemeny search.
//
// Per and Sav are the library's only exported data: Per points to the
// permutation under examination while a Kemeny-mean search runs and is null
// otherwise; Sav holds the smallest total distance the last search found.
#include "tavrel.h"

double* Per = nullptr;
double Sav = 0.0;
