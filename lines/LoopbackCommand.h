// tenvaro-lines check --loopback: the wiring self-test run on the port the
// program holds, its report on standard output, and its exit status: 0 every
// wire right, kWiringFaulty when any is not (no plug included), 1 when the
// port could not be read or a signal cut the test short (the port is put
// back all the same, by LinesPort).
#pragma once

#include "Command.h"
#include "EndSignals.h"
#include "PortLines.h"

class LoopbackCommand {
public:
    static constexpr int kWiringFaulty = 3;

    static int run(const Command& command, PortLines& lines, EndSignals& signals);
};
