// Timing the port's writes and pulses through each way.
#include "PortTiming.h"

#include "LineCommands.h"
#include "LinesPort.h"
#include "PortChange.h"
#include "PortError.h"
#include "PortGuard.h"
#include "PortLines.h"
#include "PortMessages.h"

#include <algorithm>

namespace {

// How often the write loop looks for an ending signal: rarely enough to
// leave the writes' timing alone, often enough to end within a moment.
constexpr long kSignalLook = 64;

} // namespace

std::vector<std::string> PortTiming::ways(const char* mode)
{
    const std::string asked = mode ? mode : "";
    // Direct first: borrowed root is given up once a way is had, and direct
    // needs it to be had; ppdev is then tried as the user who asked.
    if (asked.empty() || asked == "auto")
        return {"direct", "ppdev"};
    return {asked};
}

std::vector<PortTiming::Way> PortTiming::run(const std::vector<std::string>& ways)
{
    std::vector<Way> measured;
    for (const std::string& name : ways) {
        Way way;
        way.name = name;
        try {
            measure(way);
        } catch (const portio::PortError& refused) {
            using Kind = portio::PortError::Kind;
            if (refused.kind() == Kind::BadConfiguration || refused.kind() == Kind::PrivilegesKept)
                throw;
            way.refused = portio::describe(refused).oneLine();
        }
        // The port and its lock let go by this process and its guard alike,
        // so that the next way can take them.
        PortGuard::stop();
        measured.push_back(std::move(way));
        if (measured.back().signal)
            break;
    }
    return measured;
}

void PortTiming::measure(Way& way)
{
    std::string notice;
    LinesPort port(LinesPort::Use::Drive, notice, way.name.c_str());
    PortLines lines(port.controller());
    PortChange change;
    change.add(line_, PortChange::kFlip);
    way.writes.reserve(std::size_t(writes_));
    for (long i = 0; i < writes_; ++i) {
        if (i % kSignalLook == 0) {
            way.signal = signals_.waitUntil(EndSignals::Clock::now());
            if (way.signal != 0)
                return;
        }
        const std::optional<PortLines::Planned> planned = lines.plan(change);
        if (!planned) {
            way.readFailed = true;
            return;
        }
        const EndSignals::Clock::time_point start = EndSignals::Clock::now();
        lines.carryOut(*planned);
        way.writes.push_back(EndSignals::Clock::now() - start);
    }
    LineCommands commands(lines, signals_);
    const long pulses = std::min(writes_, kMostPulses);
    for (long i = 0; i < pulses; ++i) {
        const LineCommands::Pulsed pulsed = commands.pulse({&line_, PortChange::kFlip}, kPulseWidth);
        way.signal = pulsed.signal;
        if (!pulsed.done) {
            way.readFailed = true;
            return;
        }
        if (pulsed.signal)
            return;
        way.pulseErrors.push_back(pulsed.ended - pulsed.started - kPulseWidth);
    }
}
