// What set, toggle, pulse and get do to the port, shared by the command line
// and the session, so that both take the same steps: all the lines a command
// names are one change (one read and at most one write per register), a
// pulse goes back to what its lines had, a get is one moment's reading.
#pragma once

#include "Command.h"
#include "EndSignals.h"
#include "PortChange.h"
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

    // "NAME=LEVEL" for a line, "DATA=0x2A" for the byte.
    static std::string shown(const LinePin& line, int value);

    // The lines' levels as "NAME=LEVEL", joined by `separator`, from one
    // reading of each register they need; nothing when a register could not
    // be read. No lines named: all seventeen.
    std::optional<std::string> get(const std::vector<const LinePin*>& lines, char separator);
    // Sets (or flips) the lines, all at once; false when a register could
    // not be read, and nothing was written.
    bool set(const std::vector<LineLevel>& levels);

    struct Pulsed {
        bool done = false; // false: a register could not be read
        int signal = 0;    // an ending signal cut it short; the lines are back all the same
        // The returns of its first write and of its last, on the monotonic clock.
        EndSignals::Clock::time_point started, ended;
    };
    // To `setting` (a line's other level when it is a flip) for `width`,
    // then back to what those bits were.
    Pulsed pulse(const LineLevel& setting, std::chrono::nanoseconds width);

private:
    PortLines& lines_;
    EndSignals& signals_;
    // Used again for every command.
    PortChange change_;
    std::vector<const LinePin*> chosen_;
};
