// FNV-1a digest of bit patterns: the tests that prove the three builds agree
// to the last bit fold a routine's results into one 64-bit value recorded
// from the native build, over arguments drawn by one generator.
#ifndef TAVREL_TESTS_DIGEST_HPP
#define TAVREL_TESTS_DIGEST_HPP

#include "tavrel.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace tvtest {

class Digest {
public:
    void add(const void* p, std::size_t bytes) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < bytes; ++i) {
            h_ ^= b[i];
            h_ *= 1099511628211ull;
        }
    }
    void add(const std::vector<double>& x) { add(x.data(), x.size() * sizeof(double)); }
    void add(double x) { add(&x, sizeof x); }
    void add(tv_long x) { add(&x, sizeof x); }
    std::uint64_t value() const { return h_; }

private:
    std::uint64_t h_ = 0xcbf29ce484222325ull;  // the 64-bit FNV offset basis
};

// Prints a digest (so a new one can be recorded from the native build) and
// checks it against the recorded value.
inline void expect_digest(const char* name, const Digest& d, std::uint64_t expected) {
    std::printf("%s digest 0x%016llxull\n", name, static_cast<unsigned long long>(d.value()));
    EXPECT_EQ(d.value(), expected) << name;
}

}  // namespace tvtest

#endif
