// The library's own elementary functions: exp, log, log10, pow, sin and cos.
//
// The C runtimes of the three builds (glibc, and the mingw-w64 runtime of
// each DLL) round these functions differently in the last bit for some
// arguments, so a result built on them could differ between tavrel64,
// tavrel32 and the Linux library.  These versions use only IEEE double
// + - * / and bit manipulation, with no fused operations, so they give the
// same bits in every build.  They follow the classic Sun algorithms (table-
// free argument reduction, minimax polynomials): errors below one ulp, and
// exact values at the exact cases (exp(0) = 1, log(1) = 0, pow of powers of
// two to integers, ...).  Special values follow C99 Annex F.
//
// sin and cos reduce arguments up to 2^20 * pi/2 (about 1.6e6) with a three-
// part pi/2; beyond that they defer to the C runtime.
#ifndef TAVREL_ELEMENTARY_HPP
#define TAVREL_ELEMENTARY_HPP

namespace tv::internal {

double exp(double x) noexcept;
double log(double x) noexcept;
double log10(double x) noexcept;
double pow(double x, double y) noexcept;
double sin(double x) noexcept;
double cos(double x) noexcept;

}  // namespace tv::internal

#endif
