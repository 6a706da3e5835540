// Median, percentile, maximum and histogram of measured times.
#include "TimingFigures.h"

#include <algorithm>

namespace {

using std::chrono::microseconds;

constexpr microseconds kBinEnds[] = {microseconds(1),  microseconds(2),  microseconds(5),   microseconds(10),
                                     microseconds(20), microseconds(50), microseconds(100), microseconds(1000)};

} // namespace

TimingFigures::TimingFigures(std::vector<std::chrono::nanoseconds> samples)
    : sorted_(std::move(samples))
{
    std::sort(sorted_.begin(), sorted_.end());
}

std::chrono::nanoseconds TimingFigures::rank(int percent) const
{
    if (sorted_.empty())
        return std::chrono::nanoseconds(0);
    // Nearest rank: ceil(percent / 100 * count), counted from 1.
    const std::size_t at = (sorted_.size() * std::size_t(percent) + 99) / 100;
    return sorted_[std::max<std::size_t>(at, 1) - 1];
}

std::vector<TimingFigures::Bin> TimingFigures::histogram() const
{
    std::vector<Bin> bins;
    for (const microseconds end : kBinEnds)
        bins.push_back({end, 0});
    bins.push_back({std::chrono::nanoseconds(0), 0});
    for (const std::chrono::nanoseconds sample : sorted_) {
        std::size_t bin = 0;
        while (bin + 1 < bins.size() && sample >= bins[bin].below)
            ++bin;
        ++bins[bin].count;
    }
    return bins;
}
