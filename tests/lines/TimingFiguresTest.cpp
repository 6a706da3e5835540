// The timing report's figures: nearest-rank median and 99th percentile,
// the maximum, and each sample in its bin, the edges included in the bin
// above.
#include "TimingFigures.h"

#include <gtest/gtest.h>

namespace {

using std::chrono::microseconds;
using std::chrono::nanoseconds;

TEST(TimingFigures, RanksAndMaximum)
{
    struct Case {
        std::vector<nanoseconds> samples;
        nanoseconds median, p99, max;
    };
    std::vector<nanoseconds> hundred;
    for (int i = 100; i >= 1; --i)
        hundred.push_back(nanoseconds(i));
    const Case cases[] = {
        {{}, nanoseconds(0), nanoseconds(0), nanoseconds(0)},
        {{nanoseconds(7)}, nanoseconds(7), nanoseconds(7), nanoseconds(7)},
        {{nanoseconds(3), nanoseconds(1), nanoseconds(2)}, nanoseconds(2), nanoseconds(3), nanoseconds(3)},
        {hundred, nanoseconds(50), nanoseconds(99), nanoseconds(100)},
    };
    for (const Case& c : cases) {
        const TimingFigures figures(c.samples);
        EXPECT_EQ(figures.count(), c.samples.size());
        EXPECT_EQ(figures.median(), c.median);
        EXPECT_EQ(figures.percentile99(), c.p99);
        EXPECT_EQ(figures.maximum(), c.max);
    }
}

TEST(TimingFigures, EachSampleInItsBin)
{
    const TimingFigures figures(
        {nanoseconds(-5), nanoseconds(999), microseconds(1), microseconds(4), microseconds(1000), microseconds(50000)});
    const std::vector<TimingFigures::Bin> bins = figures.histogram();
    ASSERT_EQ(bins.size(), 9u);
    EXPECT_EQ(bins[0].count, 2u); // below zero and just below 1 us
    EXPECT_EQ(bins[1].count, 1u); // 1 us itself
    EXPECT_EQ(bins[2].count, 1u);
    EXPECT_EQ(bins[8].count, 2u); // 1 ms and above
    EXPECT_EQ(bins[8].below, nanoseconds(0));
    std::size_t total = 0;
    for (const TimingFigures::Bin& bin : bins)
        total += bin.count;
    EXPECT_EQ(total, figures.count());
}

} // namespace
