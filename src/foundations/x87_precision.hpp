// Extended precision for x87 long double arithmetic within one scope.
//
// The x87 precision-control field decides whether long double arithmetic
// rounds to 64, 53 or 24 significand bits.  A host thread may run with 53
// (the Windows default for many runtimes), so the routines that compute in
// long double set 64 bits for the duration of the call and restore the
// caller's control word on the way out.  Keep the long double work in a
// function that is not inlined across the switch.
//
// It also keeps the rest of the x87 environment of the call
// (fp_environment.hpp): every exception masked and round-to-nearest inside,
// and the caller's exception flags restored exactly on the way out.
#ifndef TAVREL_X87_PRECISION_HPP
#define TAVREL_X87_PRECISION_HPP

#include <cstdint>

#include "foundations/fp_environment.hpp"

namespace tv::internal {

#if defined(__i386__) || defined(__x86_64__)
class x87_extended_precision {
public:
    x87_extended_precision() noexcept {
        // environment_ (constructed first) has masked the exceptions and set
        // round-to-nearest; the precision is raised to 64 bits on top.
        __asm__ __volatile__("fnstcw %0" : "=m"(saved_) : : "memory");
        const std::uint16_t cw = static_cast<std::uint16_t>(saved_ | 0x0300u);
        __asm__ __volatile__("fldcw %0" : : "m"(cw) : "memory");
    }
    ~x87_extended_precision() { __asm__ __volatile__("fldcw %0" : : "m"(saved_) : "memory"); }
    x87_extended_precision(const x87_extended_precision&) = delete;
    x87_extended_precision& operator=(const x87_extended_precision&) = delete;

private:
    x87_environment_guard environment_;
    std::uint16_t saved_ = 0;
};
#else
class x87_extended_precision {};
#endif

}  // namespace tv::internal

#endif
