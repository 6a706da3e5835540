// The wiring self-test on the port: every output of the plug low, then each
// in turn high and low again, the five inputs read after each step (each
// register once), for LoopbackVerdicts to judge. Only the plug's outputs are
// written, one change per step; the port is put back by whoever holds it
// (LinesPort), as after every command.
#pragma once

#include "EndSignals.h"
#include "LoopbackPlug.h"
#include "LoopbackVerdicts.h"
#include "PortLines.h"

#include <chrono>
#include <vector>

class LoopbackCheck {
public:
    // How long the inputs get to follow a write before they are read: far
    // longer than a cable and the control lines' pull-ups take (microseconds),
    // far shorter than anyone waits for.
    static constexpr std::chrono::microseconds kSettle{500};

    LoopbackCheck(PortLines& lines, EndSignals& signals)
        : lines_(lines)
        , signals_(signals)
    {
    }

    struct Outcome {
        bool done = false; // false: a register could not be read (or a signal came)
        int signal = 0;    // an ending signal cut it short
        std::vector<LoopbackVerdicts::Reading> readings;
    };
    Outcome run(const portio::LoopbackPlug::Wires& wires);

private:
    // Drives wire `driven`'s output high and the plug's other outputs low
    // (all low for kNone), waits, and reads the inputs into `outcome`.
    bool step(const portio::LoopbackPlug::Wires& wires, int driven, Outcome& outcome);

    PortLines& lines_;
    EndSignals& signals_;
};
