// The library's sorts as internal kernels, for routines that sort working
// copies (medians, quartiles, the rank-test idiom) and want to obtain the
// sort's working storage together with their own.
//
// Each kernel produces exactly the arrangement and permutation of the library's
// selection sort (see sorting.cpp), in O(n log n) time when a workspace of at
// least n values is supplied and the literal selection sort otherwise.
#ifndef TAVREL_SORTING_HPP
#define TAVREL_SORTING_HPP

#include "foundations/work_buffer.hpp"
#include "tavrel.h"

#include <cstddef>
#include <cstdint>
#include <new>

namespace tv::internal {

// The upper half of a value's place in the total order of the non-NaN
// doubles (-0.0 folded onto +0.0), beside the position the value holds.  The
// radix sort orders by this half; runs that share it are finished by
// comparing the lower halves.
struct keyed_position {
    std::uint32_t key;
    tv_long pos;
};

// Where a position's number stands, once the keys are sorted: its group in
// `key` (kNoGroup for a NaN) and its slot among the group's positions in
// `pos`.  The same record as the keys, so that it takes the radix buffer the
// sorted keys do not occupy.
using position_info = keyed_position;
constexpr std::uint32_t kNoGroup = 0xFFFFFFFFu;

// Starts the lifetime of `count` objects of trivial type T, left
// uninitialised, in storage that held other trivial objects no longer needed
// (no code is generated); returns the first.
template <class T>
T* reuse_storage_as(void* storage, long long count) noexcept {
    T* first = static_cast<T*>(storage);
    for (long long k = 0; k < count; ++k) ::new (static_cast<void*>(first + k)) T;
    return first;
}

// Working storage of the fast sorts for up to `capacity` values: about 24
// bytes per value.  One workspace may serve any number of sorts in turn.
class sort_workspace {
public:
    // Arrays shorter than this are grouped by a comparison sort, longer ones by
    // a radix sort of kRadixPasses passes over kRadixBuckets digit values.
    static constexpr long long kRadixMinSize = 1024;
    static constexpr int kRadixBits = 11;
    static constexpr int kRadixBuckets = 1 << kRadixBits;
    static constexpr int kRadixPasses = (32 + kRadixBits - 1) / kRadixBits;

    explicit sort_workspace(long long capacity) noexcept
        : keys_(capacity, uninitialised), spare_keys_(capacity, uninitialised), members_(capacity, uninitialised),
          start_(capacity > 0 ? capacity + 1 : 0, uninitialised),
          counts_(capacity >= kRadixMinSize ? kRadixPasses * kRadixBuckets : 0, uninitialised),
          capacity_(capacity > 0 ? capacity : 0) {}
    bool ok() const noexcept {
        return keys_.ok() && spare_keys_.ok() && members_.ok() && start_.ok() &&
               counts_.ok();
    }
    long long capacity() const noexcept { return ok() ? capacity_ : 0; }

    keyed_position* keys() noexcept { return keys_.data(); }
    keyed_position* spare_keys() noexcept { return spare_keys_.data(); }
    tv_long* members() noexcept { return members_.data(); }
    tv_long* start() noexcept { return start_.data(); }
    tv_long* radix_counts() noexcept { return counts_.data(); }

private:
    // Every array is written before it is read: zero-filling 24 MB for a
    // million values would cost as much as a radix pass.
    work_buffer<keyed_position> keys_;
    work_buffer<keyed_position> spare_keys_;
    work_buffer<tv_long> members_;
    work_buffer<tv_long> start_;
    work_buffer<tv_long> counts_;
    long long capacity_;
};

// Ascending, first smallest among equal values (SortArrayUp).  When idx is not
// null it is set to 0..n-1 and exchanged along with x.  ws may be null.
void sort_up(double* x, tv_long n, tv_long* idx, sort_workspace* ws) noexcept;

// Descending, last largest among equal values (SortArrayDown).  idx as above.
void sort_down(double* x, tv_long n, tv_long* idx, sort_workspace* ws) noexcept;

}  // namespace tv::internal

#endif
