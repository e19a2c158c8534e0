/*
 * tavrel: statistical routines over caller-owned arrays.
 *
 * Every routine is declared from the export table (tavrel_exports.inc), the one
 * list of what the library offers.  The header compiles as C89 to C17 and as
 * C++98 to C++20.  Boundary types:
 *   - real values are IEEE doubles (GaussL alone uses the x87 80-bit extended
 *     type, spelt tv_extended: see below);
 *   - every count, size, index, flag and status is a 32-bit signed integer,
 *     spelt tv_long: Windows `long` (32 bits in both DLLs), int32_t elsewhere;
 *   - matrices are column-major: element (i, j) of an r x c matrix is at i + j*r.
 *
 * In tavrel32 the plain-named routines use __stdcall and are exported a second
 * time as name@N; the type-encoded C++ routines are __cdecl unless the table
 * marks them standard.  tavrel64 has one calling convention and no aliases.
 */
#ifndef TAVREL_H
#define TAVREL_H

#if defined(_WIN32)
typedef long tv_long;
#elif defined(TAVREL_CDEF)
typedef int32_t tv_long;
#else
#include <stdint.h>
typedef int32_t tv_long;
#endif

/* TAVREL_CDEF: plain declarations without linkage attributes, for tools that
 * read C declarations but not compiler extensions (cffi's cdef): preprocess
 * with -DTAVREL_CDEF and feed them the result. */
#if defined(TAVREL_CDEF)
#  define TV_API
#  if defined(_WIN32) && (defined(_M_IX86) || defined(__i386__))
#    define TV_STD __stdcall
#  else
#    define TV_STD
#  endif
#elif defined(_WIN32)
#  if defined(TAVREL_BUILDING)
#    define TV_API __declspec(dllexport)
#  else
#    define TV_API __declspec(dllimport)
#  endif
#  if defined(_M_IX86) || defined(__i386__)
#    define TV_STD __stdcall
#  else
#    define TV_STD
#  endif
#else
#  define TV_API __attribute__((visibility("default")))
#  define TV_STD
#endif

#ifdef __cplusplus
#  define TV_EXTERN_C extern "C"
#  if __cplusplus >= 201103L || (defined(_MSVC_LANG) && _MSVC_LANG >= 201103L)
#    define TV_NOEXCEPT noexcept
#  else
#    define TV_NOEXCEPT throw()
#  endif
#else
#  define TV_EXTERN_C extern
#  define TV_NOEXCEPT
#endif

/*
 * tv_extended: one x87 80-bit extended value as GaussL stores it, in the slot
 * the library's compiler gives a long double (16 bytes in tavrel64, 12 in
 * tavrel32; the value is the first 10 bytes, little-endian: 64-bit significand
 * with its explicit integer bit, then sign and 15-bit exponent).  With GCC and
 * Clang on x86 it is long double itself.  MSVC's long double is an 8-byte
 * double, so there (or wherever TAVREL_EXTENDED_AS_BYTES is defined) it is a
 * byte array of the same size and alignment that is passed exactly as the
 * library passes its long double: on the stack in tavrel32, by reference to a
 * copy in tavrel64.
 */
#if defined(_MSC_VER) || defined(TAVREL_EXTENDED_AS_BYTES)
#  if defined(_M_X64) || defined(__x86_64__)
typedef struct tv_extended { unsigned char bytes[16]; } tv_extended;
#  else
typedef struct tv_extended { unsigned char bytes[12]; } tv_extended;
#  endif
#else
typedef long double tv_extended;
#endif

/* Status codes of the routines that report success or failure. */
enum {
    StatusOk = 0,
    StatusNoMemory = -1,
    StatusDegenerate = -2,
    StatusNotConverged = -3,
    StatusBadTypeCode = -3,
    StatusStressIncreased = -4
};

/*
 * The callbacks of BFGS and Gradient: an objective f(data, n, x, m) and a
 * gradient routine that writes the gradient of f at x into g.  In tavrel32
 * both are caller-cleans (__cdecl), as are the type-encoded routines, so a
 * __stdcall function does not convert to these types: passing one is a
 * compile error, not a corrupted stack.  The library's own BoxCoxMLMulti and
 * Gradient have these types.  GCC and Clang get the convention from their
 * default, cdecl (an explicit attribute would change the type-encoded names;
 * do not compile callers with -mrtd); MSVC is told explicitly.
 */
#if defined(_MSC_VER) && defined(_M_IX86)
#  define TV_CDECL __cdecl
#else
#  define TV_CDECL
#endif
typedef double (TV_CDECL *ObjectiveFunction)(double* data, tv_long n, double* x, tv_long m);
typedef void (TV_CDECL *GradientFunction)(double* data, tv_long n, double* x, double* g, tv_long m, double h,
                                          ObjectiveFunction f);

/* Plain names: C linkage, __stdcall in tavrel32. */
#define TV_PLAIN(ret, name, params, bytes) TV_EXTERN_C TV_API ret TV_STD name params TV_NOEXCEPT;
#define TV_DATA(type, name) TV_EXTERN_C TV_API type name;
#if defined(__cplusplus) && !defined(_MSC_VER)
/* Type-encoded names: C++ linkage, so the parameter types are part of the name.
 * They carry g++'s encoding, which MSVC does not produce, so an MSVC program
 * sees no declaration and binds them with GetProcAddress by encoded name. */
#  define TV_ENCODED(ret, name, params, symbol) TV_API ret name params TV_NOEXCEPT;
#  define TV_ENCODED_STD(ret, name, params, symbol, bytes) TV_API ret TV_STD name params TV_NOEXCEPT;
#else
#  define TV_ENCODED(ret, name, params, symbol)
#  define TV_ENCODED_STD(ret, name, params, symbol, bytes)
#endif

#include "tavrel_exports.inc"

#undef TV_PLAIN
#undef TV_DATA
#undef TV_ENCODED
#undef TV_ENCODED_STD

#endif /* TAVREL_H */
