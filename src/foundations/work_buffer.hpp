// Working storage for one call: an array obtained without exceptions and
// released on every path out of the scope that owns it.
#ifndef TAVREL_WORK_BUFFER_HPP
#define TAVREL_WORK_BUFFER_HPP

#include <cstddef>
#include <cstdint>
#include <new>

namespace tv::internal {

// A buffer of `count` elements of T.  Check ok() before use: a failed
// allocation leaves the buffer empty instead of throwing.  A negative count
// yields an empty, failed buffer, so a bad size never becomes a huge request.
template <class T>
class work_buffer {
public:
    explicit work_buffer(long long count) noexcept {
        if (count <= 0) {
            ok_ = count == 0;
            return;
        }
        // No object may exceed PTRDIFF_MAX bytes: a larger array new throws
        // std::bad_array_new_length even in its nothrow form, so such a
        // request fails here instead.
        if (static_cast<unsigned long long>(count) > static_cast<unsigned long long>(PTRDIFF_MAX) / sizeof(T)) return;
        data_ = new (std::nothrow) T[static_cast<std::size_t>(count)]();
        if (data_ != nullptr) {
            size_ = static_cast<std::size_t>(count);
            ok_ = true;
        }
    }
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
    T* data_ = nullptr;
    std::size_t size_ = 0;
    bool ok_ = false;
};

}  // namespace tv::internal

#endif
