// Normal samples for the benchmarks, the same for every run.
#ifndef TAVREL_BENCH_SAMPLES_HPP
#define TAVREL_BENCH_SAMPLES_HPP

#include <cstddef>
#include <random>
#include <vector>

namespace tvbench {

// n draws from the normal distribution with this mean and standard deviation.
inline std::vector<double> normal_sample(std::size_t n, double mean, double sd, unsigned seed) {
    std::mt19937_64 rng(seed);
    std::normal_distribution<double> dist(mean, sd);
    std::vector<double> v(n);
    for (auto& x : v) x = dist(rng);
    return v;
}

}  // namespace tvbench

#endif
