// The working-storage buffer: requests it cannot satisfy fail without throwing.
#include "foundations/work_buffer.hpp"
#include "tavrel.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

namespace {

using tv::internal::work_buffer;

TEST(WorkBuffer, SizesItCannotHoldFailQuietly) {
    // Beyond the largest object (PTRDIFF_MAX bytes) the array new would throw
    // std::bad_array_new_length; in tavrel32 2^29 doubles or 32-bit integers
    // are such a request.
    const long long too_many_longs = static_cast<long long>(PTRDIFF_MAX / sizeof(tv_long)) + 1;
    const long long too_many_doubles = static_cast<long long>(PTRDIFF_MAX / sizeof(double)) + 1;
    work_buffer<tv_long> a(too_many_longs);
    work_buffer<double> b(too_many_doubles);
    EXPECT_FALSE(a.ok());
    EXPECT_FALSE(b.ok());
    EXPECT_EQ(a.data(), nullptr);
    EXPECT_EQ(a.size(), 0u);

    work_buffer<double> negative(-1), empty(0), small(3);
    EXPECT_FALSE(negative.ok());
    EXPECT_TRUE(empty.ok());
    ASSERT_TRUE(small.ok());
    EXPECT_EQ(small.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(small[i], 0.0);
}

}  // namespace
