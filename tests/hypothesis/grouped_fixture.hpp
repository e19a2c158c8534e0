// A grouped sample for the k-sample tests: the groups' values end to end and
// their sizes.
#ifndef TAVREL_TESTS_GROUPED_FIXTURE_HPP
#define TAVREL_TESTS_GROUPED_FIXTURE_HPP

#include "tavrel.h"

#include <cstddef>
#include <vector>

namespace tvtest {

struct Grouped {
    std::vector<double> x;
    std::vector<tv_long> n;
    tv_long k() const { return static_cast<tv_long>(n.size()); }
    // The number of pairs of groups, the length of the pairwise outputs.
    std::size_t pairs() const { return n.size() * (n.size() - 1) / 2; }
};

}  // namespace tvtest

#endif
