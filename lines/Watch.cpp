// Reading the port at each interval and printing what changed.
#include "Watch.h"

#include "LineCommands.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>

namespace {

std::string timestamp()
{
    timespec now = {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%06ld", static_cast<long long>(now.tv_sec), now.tv_nsec / 1000);
    return text;
}

} // namespace

Watch::Watch(const Command& command, PortLines& lines, EndSignals& signals)
    : command_(command)
    , lines_(lines)
    , signals_(signals)
    , chosen_(command.lines)
{
    if (chosen_.empty())
        for (const LinePin& line : kLinePins)
            if (!line.output)
                chosen_.push_back(&line);
    shown_.assign(chosen_.size(), -1);
}

bool Watch::printChanges(int output, const RegisterValues& values)
{
    const std::string stamp = timestamp(); // the reading's moment, for every line it shows
    for (std::size_t i = 0; i < chosen_.size(); ++i) {
        const int level = PortLines::level(*chosen_[i], values);
        if (level == shown_[i] || (command_.events && changes_ >= *command_.events))
            continue;
        if (shown_[i] >= 0) {
            ++changes_;
            lastChange_ = EndSignals::Clock::now();
        }
        shown_[i] = level;
        const std::string line = stamp + ' ' + LineCommands::shown(*chosen_[i], level) + '\n';
        if (::dprintf(output, "%s", line.c_str()) < 0)
            return false;
    }
    return true;
}

int Watch::run(int output)
{
    using Clock = EndSignals::Clock;
    auto tick = Clock::now();
    lastChange_ = tick;
    for (;;) {
        if (const std::optional<RegisterValues> values = lines_.read(chosen_))
            if (!printChanges(output, *values))
                return 0; // nobody reads any more
        if (command_.events && changes_ >= *command_.events)
            return 0;
        // After a stall (a stopped process, a busy machine), the next read
        // is one interval on, not a burst making up for the missed ones.
        tick = std::max(tick + command_.interval, Clock::now());
        Clock::time_point wake = tick;
        if (command_.idle) {
            const Clock::time_point idleEnd = lastChange_ + *command_.idle;
            if (Clock::now() >= idleEnd)
                return 0;
            wake = std::min(wake, idleEnd);
        }
        if (signals_.waitUntil(wake, output) != 0)
            return 0; // an ending signal, or the reader gone
    }
}
