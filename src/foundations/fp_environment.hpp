// The floating-point environment of one exported call.
//
// Hosts do not all run with the C defaults: Delphi programs unmask the
// invalid, divide-by-zero and overflow exceptions (x87 control word $1332,
// MXCSR $1900), and a host may leave another rounding mode set.  The written
// algorithms produce infinities and NaN inside their domain, and the results
// agree bit for bit across the builds only under round-to-nearest.  So every
// exported routine that computes in floating point opens with
//
//     const tv::internal::fp_environment_guard fp_environment;
//
// which, for the duration of the call, masks every exception and selects
// round-to-nearest in MXCSR (also clearing flush-to-zero and
// denormals-are-zero) and, where x87 registers are used, in the x87 control
// word (whose precision control is left alone: the long double code sets its
// own, x87_precision.hpp), and on the way out restores the caller's control
// words and exception flags exactly, so the flags raised inside are not seen
// by the caller.  The x87 unit is used by every call in tavrel32 (doubles are
// returned in ST(0)), by the C runtime's functions in tavrel64, and in the
// Linux library only by the long double code, which keeps the x87
// environment through x87_extended_precision.
//
// Cost: reading MXCSR waits for the floating-point work in flight, so a
// guarded call costs about 8 ns in the Linux library in the default
// environment (about 16 ns where the x87 words are read as well); a host with other control
// words pays for the writes as well (about 35 ns, see the benchmark beside
// NormalDistribution).  MXCSR is written on the way out only when the call
// raised a flag the caller had not; the x87 environment is reloaded only when
// a flag of the x87 status word changed inside the call.
//
// The compiler does not see MXCSR as an operand, so the switch is ordered with
// the routine's work through memory clobbers; the tests run every export under
// the hostile environment and compare its bits with the default one.
#ifndef TAVREL_FP_ENVIRONMENT_HPP
#define TAVREL_FP_ENVIRONMENT_HPP

#include <cstdint>

namespace tv::internal {

#if defined(__i386__) || defined(__x86_64__)
// The x87 part of the environment: its control word with every exception
// masked and round-to-nearest (precision control as the caller left it), and
// on the way out the caller's control word and exception flags, exactly.
class x87_environment_guard {
public:
    x87_environment_guard() noexcept {
        __asm__ __volatile__("fnstcw %0" : "=m"(saved_cw_) : : "memory");
        __asm__ __volatile__("fnstsw %0" : "=m"(saved_sw_) : : "memory");
        const std::uint16_t cw = static_cast<std::uint16_t>((saved_cw_ & ~0x0C00u) | 0x003Fu);
        if (cw != saved_cw_) __asm__ __volatile__("fldcw %0" : : "m"(cw) : "memory");
    }

    ~x87_environment_guard() {
        std::uint16_t sw;
        __asm__ __volatile__("fnstsw %0" : "=m"(sw) : : "memory");
        if (((sw ^ saved_sw_) & 0x00FFu) != 0) {
            // A flag changed: reload the whole environment with the caller's
            // control word and flags (the condition codes and stack as now).
            environment env;
            __asm__ __volatile__("fnstenv %0" : "=m"(env) : : "memory");
            env.control = saved_cw_;
            env.status = static_cast<std::uint16_t>((env.status & 0xFF00u) | (saved_sw_ & 0x00FFu));
            __asm__ __volatile__("fldenv %0" : : "m"(env) : "memory");
        } else {
            std::uint16_t cw;
            __asm__ __volatile__("fnstcw %0" : "=m"(cw) : : "memory");
            if (cw != saved_cw_) __asm__ __volatile__("fldcw %0" : : "m"(saved_cw_) : "memory");
        }
    }

    x87_environment_guard(const x87_environment_guard&) = delete;
    x87_environment_guard& operator=(const x87_environment_guard&) = delete;

private:
    // The 28-byte protected-mode layout that fnstenv writes and fldenv reads
    // (the same in 32- and 64-bit mode): each word in a 32-bit slot.
    struct environment {
        std::uint16_t control, pad0;
        std::uint16_t status, pad1;
        std::uint16_t tags, pad2;
        std::uint32_t rest[4];
    };

    std::uint16_t saved_cw_ = 0;
    std::uint16_t saved_sw_ = 0;
};

// MXCSR with every exception masked, round-to-nearest and no FZ or DAZ for
// the call, and the caller's MXCSR, flags included, restored on the way out.
class sse_environment_guard {
public:
    sse_environment_guard() noexcept {
        __asm__ __volatile__("stmxcsr %0" : "=m"(saved_) : : "memory");
        // Control bits of MXCSR: DAZ, the six masks, rounding and FZ.
        if ((saved_ & 0xFFC0u) != kDefault) {
            const std::uint32_t inside = kDefault | (saved_ & 0x3Fu);
            __asm__ __volatile__("ldmxcsr %0" : : "m"(inside) : "memory");
        }
    }

    ~sse_environment_guard() {
        std::uint32_t now;
        __asm__ __volatile__("stmxcsr %0" : "=m"(now) : : "memory");
        if (now != saved_) __asm__ __volatile__("ldmxcsr %0" : : "m"(saved_) : "memory");
    }

    sse_environment_guard(const sse_environment_guard&) = delete;
    sse_environment_guard& operator=(const sse_environment_guard&) = delete;

private:
    static constexpr std::uint32_t kDefault = 0x1F80u;
    std::uint32_t saved_ = 0;
};

// The compiler sees no link between MXCSR and arithmetic, and would schedule
// work on the routine's real arguments (held in registers) ahead of the
// switch.  The guard takes the routine's parameters and passes each real one
// through an empty asm after the switch, so nothing computed from them can
// start before it:
//     const tv::internal::fp_environment_guard fp_environment(df1, df2, p);
inline void after_switch(double& v) noexcept {
    __asm__ __volatile__("" : "+x"(v));
}
inline void after_switch(long double& v) noexcept {
    __asm__ __volatile__("" : "+m"(v));
}
template <class T>
inline void after_switch(T&) noexcept {}

class fp_environment_guard {
public:
    template <class... Parameters>
    explicit fp_environment_guard(Parameters&... parameters) noexcept {
        (after_switch(parameters), ...);
    }

private:
    sse_environment_guard sse_;
#if defined(__i386__) || defined(_WIN32)
    // tavrel32 returns doubles in ST(0), so every call between routines loads
    // and stores x87 registers; in tavrel64 the C runtime's own functions
    // (modf among them) compute on the x87 unit: both keep its environment.
    x87_environment_guard x87_;
#endif
    // In the Linux library doubles never touch the x87 unit; the long double
    // code keeps the x87 environment itself (x87_precision.hpp).
};
#else
class x87_environment_guard {};
class fp_environment_guard {
public:
    template <class... Parameters>
    explicit fp_environment_guard(Parameters&...) noexcept {}
};
#endif

// The compiler may schedule a routine's last arithmetic after the guard's
// closing switch (nothing ties it to MXCSR).  A result passed through
// computed_here is complete at that point, ahead of the guard's destructor:
//     return tv::internal::computed_here(W2 * t2 + W12 * t12 + W1 * t1);
inline double computed_here(double v) noexcept {
#if defined(__SSE2__)
    __asm__ __volatile__("" : "+x"(v));
#else
    __asm__ __volatile__("" : "+m"(v));
#endif
    return v;
}

}  // namespace tv::internal

#endif
