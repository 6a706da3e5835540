// The self-test from the command line.
#include "LoopbackCommand.h"

#include "LinesMessages.h"
#include "LoopbackCheck.h"
#include "LoopbackReport.h"
#include "PortError.h"

#include <cstdio>

int LoopbackCommand::run(const Command& command, PortLines& lines, EndSignals& signals)
{
    constexpr int kFailed = portio::PortError::exitCode(portio::PortError::Kind::Unavailable);
    const LoopbackCheck::Outcome outcome =
        LoopbackCheck(lines, signals).run(portio::LoopbackPlug::wires(command.wiring));
    if (!outcome.done) {
        std::fprintf(stderr, "%s: %s\n", LinesMessages::kProgram, LinesMessages::checkStopped(outcome.signal).c_str());
        return kFailed;
    }
    const LoopbackReport::Verdicts verdicts = LoopbackVerdicts::judge(outcome.readings);
    const std::string report =
        command.json ? LoopbackReport::json(command.wiring, verdicts) : LoopbackReport::text(command.wiring, verdicts);
    if (std::fputs(report.c_str(), stdout) < 0 || std::fflush(stdout) != 0)
        return kFailed;
    return LoopbackVerdicts::allRight(verdicts) ? 0 : kWiringFaulty;
}
