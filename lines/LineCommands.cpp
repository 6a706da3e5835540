// set, pulse and get on the port.
#include "LineCommands.h"

#include <algorithm>
#include <cstdio>

namespace {

// How long before a pulse's end the program wakes to watch the clock: about
// what the scheduler takes to run it again on a busy machine, and a tenth of
// longer pulses (a busy machine wakes a long sleeper later), up to 1 ms.
constexpr std::chrono::nanoseconds kWakeAhead = std::chrono::microseconds(200);
constexpr std::chrono::nanoseconds kLongestWatch = std::chrono::milliseconds(1);

std::chrono::nanoseconds wakeAhead(std::chrono::nanoseconds width)
{
    return std::min(width, std::clamp(width / 10, kWakeAhead, kLongestWatch));
}

} // namespace

std::string LineCommands::shown(const LinePin& line, int value)
{
    char text[8];
    if (line.whole())
        std::snprintf(text, sizeof text, "0x%02X", unsigned(value));
    else
        std::snprintf(text, sizeof text, "%d", value);
    return std::string(line.name) + '=' + text;
}

std::optional<std::string> LineCommands::get(const std::vector<const LinePin*>& lines, char separator)
{
    chosen_ = lines;
    if (chosen_.empty())
        for (const LinePin& line : kLinePins)
            chosen_.push_back(&line);
    const std::optional<RegisterValues> values = lines_.read(chosen_);
    if (!values)
        return std::nullopt;
    std::string text;
    for (const LinePin* line : chosen_) {
        if (!text.empty())
            text += separator;
        text += shown(*line, PortLines::level(*line, *values));
    }
    return text;
}

bool LineCommands::set(const std::vector<LineLevel>& levels)
{
    change_.clear();
    for (const LineLevel& setting : levels)
        change_.add(*setting.line, setting.level);
    return lines_.apply(change_);
}

LineCommands::Pulsed LineCommands::pulse(const LineLevel& setting, std::chrono::nanoseconds width)
{
    Pulsed pulsed;
    change_.clear();
    change_.add(*setting.line, setting.level);
    RegisterValues before;
    if (!lines_.apply(change_, &before))
        return pulsed;
    // From the first write's return to the second's start: asleep until
    // shortly before the end, since waking takes the scheduler a while; the
    // way back read then, so that only its write is left for the end; then
    // watching the clock for the rest. The port is this program's alone
    // (its lock), so nothing changes the registers in between.
    pulsed.started = EndSignals::Clock::now();
    const EndSignals::Clock::time_point end = pulsed.started + width;
    pulsed.signal = signals_.waitUntil(end - wakeAhead(width));
    const std::optional<PortLines::Planned> back = lines_.plan(change_.undoing(before.data, before.control));
    while (!pulsed.signal && back && EndSignals::Clock::now() < end) {}
    if (back)
        lines_.carryOut(*back);
    pulsed.done = back.has_value();
    pulsed.ended = EndSignals::Clock::now();
    return pulsed;
}
