// Times as the command line gives them: each accepted form to its exact
// length, each refused one to nothing.
#include "Duration.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::chrono_literals;

struct Accepted {
    std::string text;
    std::chrono::nanoseconds length;
};

void PrintTo(const Accepted& row, std::ostream* out) { *out << row.text; }

class DurationAccepted : public testing::TestWithParam<Accepted> {};

TEST_P(DurationAccepted, GivesTheExactLength) { EXPECT_EQ(Duration::parse(GetParam().text), GetParam().length); }

INSTANTIATE_TEST_SUITE_P(Forms, DurationAccepted,
                         testing::Values(Accepted{"1us", 1us}, Accepted{"250us", 250us}, Accepted{"1ms", 1ms},
                                         Accepted{"10ms", 10ms}, Accepted{"1.5s", 1500ms}, Accepted{"0.001s", 1ms},
                                         Accepted{"2.5us", 2500ns}, Accepted{"0.000001s", 1us}, Accepted{"86400s", 24h},
                                         Accepted{"007ms", 7ms}));

class DurationRefused : public testing::TestWithParam<std::string> {};

TEST_P(DurationRefused, GivesNothing) { EXPECT_EQ(Duration::parse(GetParam()), std::nullopt); }

INSTANTIATE_TEST_SUITE_P(Forms, DurationRefused,
                         testing::Values("", "10", "ms", "0ms", "0.0000001s", "0.5ns", "-1ms", "+1ms", "1 ms", "1.ms",
                                         ".5s", "1.2.3s", "1e3ms", "86400.000001s", "86401s", "99999999999999999999s",
                                         "1m", "1h", "1MS", "1ms "));

} // namespace
