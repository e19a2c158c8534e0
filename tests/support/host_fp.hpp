// A caller's floating-point environment for the tests: MXCSR and the x87
// control and status words, read and set around one call.
//
//   const tvtest::fp_state delphi = tvtest::delphi_environment(tvtest::rounding::toward_zero);
//   tvtest::fp_state after;
//   const double v = tvtest::call_under(delphi, [&] { return NormalDistribution(x); }, &after);
//
// call_under sets the given state (x87 flags cleared), makes the call, reads
// the state the call left, and restores the test's own before returning, so
// nothing between the two switches but the call runs in the host's state;
// compare what it left with as_held(state).
#ifndef TAVREL_TESTS_HOST_FP_HPP
#define TAVREL_TESTS_HOST_FP_HPP

#include <cstdint>

namespace tvtest {

struct fp_state {
    std::uint32_t mxcsr;
    std::uint16_t x87_control;
    std::uint16_t x87_flags;  // the exception flags of the x87 status word
};

enum class rounding : std::uint32_t { nearest = 0, down = 1, up = 2, toward_zero = 3 };

// Delphi's defaults: x87 control word $1332 (invalid, zero-divide and
// overflow unmasked, 64-bit precision), MXCSR $1900 (the same unmasked),
// with the rounding mode given in both units.
inline fp_state delphi_environment(rounding r) {
    const auto rc = static_cast<std::uint32_t>(r);
    return {0x1900u | (rc << 13), static_cast<std::uint16_t>(0x1332u | (rc << 10)), 0};
}

__attribute__((always_inline)) inline fp_state read_fp_state() {
    fp_state s;
    std::uint16_t sw;
    __asm__ __volatile__("stmxcsr %0" : "=m"(s.mxcsr) : : "memory");
    __asm__ __volatile__("fnstcw %0" : "=m"(s.x87_control) : : "memory");
    __asm__ __volatile__("fnstsw %0" : "=m"(sw) : : "memory");
    s.x87_flags = static_cast<std::uint16_t>(sw & 0x3Fu);
    return s;
}

__attribute__((always_inline)) inline void write_fp_state(const fp_state& s) {
    __asm__ __volatile__("fnclex" : : : "memory");
    __asm__ __volatile__("fldcw %0" : : "m"(s.x87_control) : "memory");
    __asm__ __volatile__("ldmxcsr %0" : : "m"(s.mxcsr) : "memory");
}

// The state as the processor holds it once `s` is set (the x87 control word
// reads back with its reserved bit 6 set).
inline fp_state as_held(const fp_state& s) {
    const fp_state own = read_fp_state();
    write_fp_state(s);
    const fp_state held = read_fp_state();
    write_fp_state(own);
    return held;
}

template <class Call>
auto call_under(const fp_state& host, Call&& call, fp_state* after) {
    const fp_state own = read_fp_state();
    write_fp_state(host);
    auto result = call();
    *after = read_fp_state();
    write_fp_state(own);
    return result;
}

}  // namespace tvtest

#endif
