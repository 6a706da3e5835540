// What set, pulse and get do to the port, shared by the command line and the
// session, so that both take the same steps: every register read before it
// is written, a pulse back to the level its line had.
#pragma once

#include "Command.h"
#include "EndSignals.h"
#include "PortLines.h"

#include <chrono>
#include <optional>
#include <string>

class LineCommands {
public:
    LineCommands(PortLines& lines, EndSignals& signals)
        : lines_(lines)
        , signals_(signals)
    {
    }

    // The lines' levels as "NAME=LEVEL", joined by `separator`; nothing when
    // a register could not be read. No lines named: all of `fallback`.
    std::optional<std::string> get(const std::vector<const LinePin*>& lines, bool inputsOnly, char separator);
    // Sets the lines in order; false at the first whose register could not
    // be read (the ones before stay set).
    bool set(const std::vector<LineLevel>& levels);

    struct Pulsed {
        bool done = false; // false: a register could not be read
        int signal = 0;    // an ending signal cut it short; the line is back all the same
    };
    Pulsed pulse(const LinePin& line, std::chrono::nanoseconds width);

private:
    PortLines& lines_;
    EndSignals& signals_;
};
