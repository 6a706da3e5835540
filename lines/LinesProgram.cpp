// The verbs of tenvaro-lines.
#include "LinesProgram.h"

#include "Command.h"
#include "EndSignals.h"
#include "FaultReport.h"
#include "LineCommands.h"
#include "LinesMessages.h"
#include "LinesPort.h"
#include "ParportDirectory.h"
#include "PortChoice.h"
#include "PortError.h"
#include "PortList.h"
#include "PrivilegeDrop.h"
#include "ProgramName.h"
#include "Session.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <unistd.h>

namespace {

constexpr int kFailed = portio::PortError::exitCode(portio::PortError::Kind::Unavailable);

void say(const std::string& message) { std::fprintf(stderr, "%s: %s\n", LinesMessages::kProgram, message.c_str()); }

bool print(const std::string& line)
{
    return std::fputs((line + '\n').c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
}

// The verbs that need no port give borrowed root up before they do anything.
void dropPrivileges()
{
    if (!portio::privilegesToDrop())
        return;
    if (const std::string problem = portio::dropPrivileges(); !problem.empty()) {
        portio::PortFacts facts;
        facts.detail = problem;
        throw portio::PortError(portio::PortError::Kind::PrivilegesKept, portio::PortError::Problem::ProgramWords,
                                facts);
    }
}

int list()
{
    dropPrivileges();
    const portio::ParportDirectory directory;
    const std::vector<std::string> ports = PortList(directory).lines(std::getenv(portio::PortChoice::kVariable));
    if (ports.empty())
        say(LinesMessages::noPortsListed());
    for (const std::string& port : ports)
        print(port);
    return 0;
}

int get(const Command& command, LineCommands& commands)
{
    const std::optional<std::string> levels = commands.get(command.lines, false, '\n');
    if (!levels) {
        say(LinesMessages::readFailed());
        return kFailed;
    }
    print(*levels);
    return 0;
}

int set(const Command& command, LineCommands& commands, LinesPort& port, EndSignals& signals)
{
    if (!commands.set(command.levels)) {
        say(LinesMessages::readFailed());
        return kFailed; // the port is put back all the same
    }
    for (const LineLevel& setting : command.levels)
        print(std::string(setting.line->name) + '=' + char('0' + setting.level));
    if (command.keep) {
        port.keep();
        return 0;
    }
    std::optional<EndSignals::Clock::time_point> until;
    if (command.hold)
        until = EndSignals::Clock::now() + *command.hold;
    signals.waitUntil(until);
    return 0;
}

int pulse(const Command& command, LineCommands& commands)
{
    const LineCommands::Pulsed pulsed = commands.pulse(*command.pulseLine, command.duration);
    if (pulsed.signal)
        say(LinesMessages::endedBySignal(pulsed.signal));
    else if (!pulsed.done)
        say(LinesMessages::readFailed());
    return pulsed.done && !pulsed.signal ? 0 : kFailed;
}

std::string timestamp()
{
    timespec now = {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%06ld", static_cast<long long>(now.tv_sec), now.tv_nsec / 1000);
    return text;
}

int watch(const Command& command, PortLines& lines, EndSignals& signals)
{
    std::vector<const LinePin*> chosen = command.lines;
    if (chosen.empty())
        for (const LinePin& line : kLinePins)
            if (!line.output)
                chosen.push_back(&line);
    std::vector<int> shown(chosen.size(), -1); // every line is shown once at the start
    auto tick = EndSignals::Clock::now();
    do {
        for (std::size_t i = 0; i < chosen.size(); ++i) {
            const int level = lines.level(*chosen[i]);
            if (level < 0 || level == shown[i])
                continue;
            shown[i] = level;
            if (!print(timestamp() + ' ' + std::string(chosen[i]->name) + '=' + char('0' + level)))
                return 0; // nobody reads any more
        }
        // After a stall (a stopped process, a busy machine), the next read
        // is one interval on, not a burst making up for the missed ones.
        tick = std::max(tick + command.interval, EndSignals::Clock::now());
    } while (signals.waitUntil(tick) == 0);
    return 0;
}

int onThePort(const Command& command, EndSignals& signals)
{
    const bool drives = command.verb != Command::Verb::Get && command.verb != Command::Verb::Watch;
    std::string notice;
    LinesPort port(drives ? LinesPort::Use::Drive : LinesPort::Use::Read, notice);
    if (!notice.empty())
        say(notice);
    PortLines lines(port.controller());
    LineCommands commands(lines, signals);
    switch (command.verb) {
    case Command::Verb::Get:
        return get(command, commands);
    case Command::Verb::Set:
        return set(command, commands, port, signals);
    case Command::Verb::Pulse:
        return pulse(command, commands);
    case Command::Verb::Watch:
        return watch(command, lines, signals);
    default: {
        Session session(commands, signals);
        return session.run(STDIN_FILENO, STDOUT_FILENO);
    }
    }
}

int carryOut(const Command& command, EndSignals& signals)
{
    switch (command.verb) {
    case Command::Verb::Help:
        dropPrivileges();
        std::fputs(LinesMessages::usage().c_str(), stdout);
        return 0;
    case Command::Verb::Version:
        dropPrivileges();
        print(std::string(LinesMessages::kProgram) + " " TENVARO_VERSION);
        return 0;
    case Command::Verb::List:
        return list();
    default:
        return onThePort(command, signals);
    }
}

} // namespace

int LinesProgram::run(const std::vector<std::string_view>& arguments)
{
    // First of all: a signal from here on ends the program through the restore.
    EndSignals signals;
    portio::setProgramName(LinesMessages::kProgram);
    portio::setFaultHandler(say);
    try {
        return carryOut(Command::fromArguments(arguments), signals);
    } catch (const portio::PortError& refused) {
        say(refused.what());
        return refused.exitCode();
    }
}
