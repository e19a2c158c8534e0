// Working storage for one call: an array obtained without exceptions and
// released on every path out of the scope that owns it.
#ifndef TAVREL_WORK_BUFFER_HPP
#define TAVREL_WORK_BUFFER_HPP

#include <cstddef>
#include <cstdint>
#include <new>

namespace tv::internal {

// Asks a work_buffer not to zero its elements: for arrays that are written
// before they are read, where the fill would cost as much as a pass of the
// work (the sorts' radix workspace).
struct uninitialised_t {};
constexpr uninitialised_t uninitialised{};

// A buffer of `count` elements of T.  Check ok() before use: a failed
// allocation leaves the buffer empty instead of throwing.  A negative count
// yields an empty, failed buffer, so a bad size never becomes a huge request.
template <class T>
class work_buffer {
public:
    explicit work_buffer(long long count) noexcept { allocate(count, true); }
    work_buffer(long long count, uninitialised_t) noexcept { allocate(count, false); }
    ~work_buffer() { delete[] data_; }
    work_buffer(const work_buffer&) = delete;
    work_buffer& operator=(const work_buffer&) = delete;

    bool ok() const noexcept { return ok_; }
    std::size_t size() const noexcept { return size_; }
    T* data() noexcept { return data_; }
    const T* data() const noexcept { return data_; }
    T& operator[](std::size_t i) noexcept { return data_[i]; }
    const T& operator[](std::size_t i) const noexcept { return data_[i]; }

private:
    void allocate(long long count, bool zeroed) noexcept {
        if (count <= 0) {
            ok_ = count == 0;
            return;
        }
        // No object may exceed PTRDIFF_MAX bytes: a larger array new throws
        // std::bad_array_new_length even in its nothrow form, so such a
        // request fails here instead.
        if (static_cast<unsigned long long>(count) > static_cast<unsigned long long>(PTRDIFF_MAX) / sizeof(T)) return;
        const std::size_t n = static_cast<std::size_t>(count);
        data_ = zeroed ? new (std::nothrow) T[n]() : new (std::nothrow) T[n];
        if (data_ != nullptr) {
            size_ = n;
            ok_ = true;
        }
    }

    T* data_ = nullptr;
    std::size_t size_ = 0;
    bool ok_ = false;
};

}  // namespace tv::internal

#endif
