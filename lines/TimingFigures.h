// The figures check --timing reports for a set of measured times (write
// latencies, or a pulse's width beyond what was asked): median, 99th
// percentile, maximum, and a small histogram of fixed bins (below 1 µs,
// 1-2, 2-5, 5-10, 10-20, 20-50, 50-100, 100-1000 µs, 1 ms and more), the
// same for every way so that two ways can be compared at a glance.
#pragma once

#include <chrono>
#include <cstddef>
#include <vector>

class TimingFigures {
public:
    struct Bin {
        std::chrono::nanoseconds below; // the bin's upper end; the last bin's is zero: no end
        std::size_t count = 0;
    };

    // Takes the samples (in any order); with none, every figure is zero.
    explicit TimingFigures(std::vector<std::chrono::nanoseconds> samples);

    std::size_t count() const { return sorted_.size(); }
    std::chrono::nanoseconds median() const { return rank(50); }
    std::chrono::nanoseconds percentile99() const { return rank(99); }
    std::chrono::nanoseconds maximum() const { return sorted_.empty() ? std::chrono::nanoseconds(0) : sorted_.back(); }
    // Samples below zero count in the first bin.
    std::vector<Bin> histogram() const;

private:
    // The smallest sample that at least `percent` % of them do not exceed.
    std::chrono::nanoseconds rank(int percent) const;

    std::vector<std::chrono::nanoseconds> sorted_;
};
