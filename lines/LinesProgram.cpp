// The verbs of tenvaro-lines.
#include "LinesProgram.h"

#include "CheckOutput.h"
#include "Command.h"
#include "EndSignals.h"
#include "FaultReport.h"
#include "LineCommands.h"
#include "LinesMessages.h"
#include "LinesPort.h"
#include "LoopbackCommand.h"
#include "MachineCheck.h"
#include "ParportDirectory.h"
#include "PortChoice.h"
#include "PortError.h"
#include "PortList.h"
#include "PortMessages.h"
#include "PortTiming.h"
#include "PrivilegeDrop.h"
#include "ProgramName.h"
#include "Session.h"
#include "Watch.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

constexpr int kFailed = portio::PortError::exitCode(portio::PortError::Kind::Unavailable);

// Each line of `message` under the program's name.
void say(const std::string& message)
{
    std::fputs(portio::underName(LinesMessages::kProgram, message).c_str(), stderr);
}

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
    // No port is no answer: nothing on stdout, and a status a script tests.
    if (ports.empty()) {
        say(LinesMessages::noPortsListed());
        return kFailed;
    }
    for (const std::string& port : ports)
        print(port);
    return 0;
}

// The root directory check reads the machine under ("/" when unset): for
// the tests' prepared trees.
constexpr const char* kCheckRoot = "TENVARO_CHECK_ROOT";

// check --timing: each way measured in turn, the port put back after each.
int timing(const Command& command, EndSignals& signals)
{
    const std::vector<PortTiming::Way> ways =
        PortTiming(*command.timingLine, command.count, signals).run(PortTiming::ways(std::getenv("TENVARO_PORTIO")));
    std::fputs((command.json ? CheckOutput::timingJson(*command.timingLine, ways)
                             : CheckOutput::timingText(*command.timingLine, ways))
                   .c_str(),
               stdout);
    std::fflush(stdout);
    const bool measured = std::any_of(ways.begin(), ways.end(), [](const PortTiming::Way& way) {
        return way.refused.empty() && !way.readFailed && !way.signal;
    });
    const bool cut = std::any_of(ways.begin(), ways.end(), [](const PortTiming::Way& way) { return way.signal; });
    return measured && !cut ? 0 : kFailed;
}

int onThePort(const Command& command, EndSignals& signals);

int check(const Command& command, EndSignals& signals)
{
    if (command.timingLine)
        return timing(command, signals);
    if (command.loopback)
        return onThePort(command, signals); // the wiring test drives the port as set does
    dropPrivileges();
    const char* root = std::getenv(kCheckRoot);
    const MachineCheck machine(root ? root : "", MachineCheck::thisProcess());
    const CheckReport report = machine.report(std::getenv(portio::PortChoice::kVariable));
    std::fputs((command.json ? CheckOutput::json(report) : CheckOutput::text(report)).c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : kFailed;
}

int get(const Command& command, LineCommands& commands)
{
    const std::optional<std::string> levels = commands.get(command.lines, '\n');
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
        print(LineCommands::shown(*setting.line, setting.level));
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

// Seconds on the monotonic clock, to the nanosecond.
std::string seconds(EndSignals::Clock::duration since)
{
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%09lld", static_cast<long long>(nanoseconds / 1'000'000'000),
                  static_cast<long long>(nanoseconds % 1'000'000'000));
    return text;
}

int pulse(const Command& command, LineCommands& commands)
{
    const LineCommands::Pulsed pulsed = commands.pulse({command.pulseLine, command.pulseLevel}, command.duration);
    if (command.report && pulsed.done)
        print(seconds(pulsed.started.time_since_epoch()) + ' ' + seconds(pulsed.ended.time_since_epoch()) + ' ' +
              seconds(pulsed.ended - pulsed.started));
    if (pulsed.signal)
        say(LinesMessages::endedBySignal(pulsed.signal));
    else if (!pulsed.done)
        say(LinesMessages::readFailed());
    return pulsed.done && !pulsed.signal ? 0 : kFailed;
}

int session(LineCommands& commands, EndSignals& signals)
{
    Session session(commands, signals);
    const Session::Ending ending = session.run(STDIN_FILENO, STDOUT_FILENO);
    say(LinesMessages::sessionEnded(ending.why, ending.signal));
    // Answers that nobody read leave the caller not knowing what was done.
    return ending.why == LinesMessages::SessionEnd::ReaderGone ? kFailed : 0;
}

int onThePort(const Command& command, EndSignals& signals)
{
    const bool reads = command.verb == Command::Verb::Get || command.verb == Command::Verb::Watch;
    std::string notice;
    LinesPort port(reads ? LinesPort::Use::Read : command.keep ? LinesPort::Use::Keep : LinesPort::Use::Drive, notice);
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
        return Watch(command, lines, signals).run(STDOUT_FILENO);
    case Command::Verb::Check:
        return LoopbackCommand::run(command, lines, signals);
    default:
        return session(commands, signals);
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
    case Command::Verb::Check:
        return check(command, signals);
    default:
        return onThePort(command, signals);
    }
}

// A port that is not there is one that cannot be had (1), whether it was
// named by its base or by a device the kernel does not list; only a value
// that names no port at all is bad input (2).
int exitCodeOf(const portio::PortError& refused)
{
    if (refused.problem() == portio::PortError::Problem::BadValue && !refused.facts().device.empty())
        return kFailed;
    return refused.exitCode();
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
        say(portio::describe(refused).text());
        return exitCodeOf(refused);
    }
}
