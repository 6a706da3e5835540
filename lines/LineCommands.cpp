// set, pulse and get on the port.
#include "LineCommands.h"

#include <algorithm>

namespace {

// How long before a pulse's end the program wakes to watch the clock: about
// what the scheduler takes to run it again on a busy machine.
constexpr std::chrono::nanoseconds kWakeAhead = std::chrono::microseconds(200);

} // namespace

std::optional<std::string> LineCommands::get(const std::vector<const LinePin*>& lines, bool inputsOnly, char separator)
{
    std::vector<const LinePin*> chosen = lines;
    if (chosen.empty())
        for (const LinePin& line : kLinePins)
            if (!inputsOnly || !line.output)
                chosen.push_back(&line);
    std::string text;
    for (const LinePin* line : chosen) {
        const int level = lines_.level(*line);
        if (level < 0)
            return std::nullopt;
        if (!text.empty())
            text += separator;
        text += std::string(line->name) + '=' + char('0' + level);
    }
    return text;
}

bool LineCommands::set(const std::vector<LineLevel>& levels)
{
    for (const LineLevel& setting : levels)
        if (!lines_.set(*setting.line, setting.level))
            return false;
    return true;
}

LineCommands::Pulsed LineCommands::pulse(const LinePin& line, std::chrono::nanoseconds width)
{
    Pulsed pulsed;
    const int previous = lines_.level(line);
    if (previous < 0 || !lines_.set(line, 1 - previous))
        return pulsed;
    // From the first write's return to the second's start: asleep until
    // shortly before the end, since waking takes the scheduler a while, then
    // watching the clock for the rest.
    const EndSignals::Clock::time_point end = EndSignals::Clock::now() + width;
    pulsed.signal = signals_.waitUntil(end - std::min(width, kWakeAhead));
    while (!pulsed.signal && EndSignals::Clock::now() < end) {}
    pulsed.done = lines_.set(line, previous);
    return pulsed;
}
