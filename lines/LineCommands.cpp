// set, pulse and get on the port.
#include "LineCommands.h"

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
    // From the first write's return to the second's start.
    pulsed.signal = signals_.waitUntil(EndSignals::Clock::now() + width);
    pulsed.done = lines_.set(line, previous);
    return pulsed;
}
