// A length of time as the command line gives it: a number and its unit,
// "250us", "1ms", "1.5s".
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace Duration {

// From 1 microsecond to one day. The longest pulse or hold anyone asks for
// is minutes; a day still fits every clock comfortably.
inline constexpr std::chrono::nanoseconds kShortest = std::chrono::microseconds(1);
inline constexpr std::chrono::nanoseconds kLongest = std::chrono::hours(24);

// Nothing when `text` is not a decimal number followed by us, ms or s, or lies
// outside kShortest..kLongest.
std::optional<std::chrono::nanoseconds> parse(std::string_view text);

} // namespace Duration
