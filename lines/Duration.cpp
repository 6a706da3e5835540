// Durations with a unit, worked out in whole nanoseconds without floating point.
#include "Duration.h"

#include <cstdint>

namespace Duration {

namespace {

std::optional<std::int64_t> unitNanoseconds(std::string_view unit)
{
    if (unit == "us")
        return 1'000;
    if (unit == "ms")
        return 1'000'000;
    if (unit == "s")
        return 1'000'000'000;
    return std::nullopt;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

std::optional<std::chrono::nanoseconds> parse(std::string_view text)
{
    std::size_t end = 0;
    while (end < text.size() && (isDigit(text[end]) || text[end] == '.'))
        ++end;
    const std::string_view number = text.substr(0, end);
    const std::optional<std::int64_t> unit = unitNanoseconds(text.substr(end));
    const std::size_t point = number.find('.');
    if (!unit || number.empty() || number.front() == '.' || number.back() == '.' ||
        (point != std::string_view::npos && number.find('.', point + 1) != std::string_view::npos))
        return std::nullopt;

    // Whole units, then the fraction digit by digit; past a day nothing fits.
    constexpr std::int64_t kLimit = std::chrono::nanoseconds(kLongest).count();
    std::int64_t whole = 0;
    for (char c : number.substr(0, point)) {
        whole = whole * 10 + (c - '0');
        if (whole * *unit > kLimit)
            return std::nullopt;
    }
    std::int64_t total = whole * *unit;
    if (point != std::string_view::npos) {
        std::int64_t scale = *unit;
        for (char c : number.substr(point + 1)) {
            scale /= 10;
            if (scale == 0 && c != '0')
                return std::nullopt; // finer than a nanosecond
            total += (c - '0') * scale;
        }
    }
    const std::chrono::nanoseconds result(total);
    if (result < kShortest || result > kLongest)
        return std::nullopt;
    return result;
}

} // namespace Duration
