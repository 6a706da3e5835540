// watch: the lines' levels printed once at the start and then at each
// change, every line with the monotonic time of the reading it comes from,
// until an ending signal, a count of changes, a time without one, or its
// reader gone (a pipe whose reading end closed: watch | head -1). Each
// reading reads every register the lines need once; nothing is written.
#pragma once

#include "Command.h"
#include "EndSignals.h"
#include "PortLines.h"

#include <vector>

class Watch {
public:
    Watch(const Command& command, PortLines& lines, EndSignals& signals);

    // Watches, printing to `output`; the exit code: 0 however it ends.
    int run(int output);

private:
    // Prints the lines whose level differs from the last shown; false when
    // `output` cannot take them. Counts the changes (not the first levels).
    bool printChanges(int output, const RegisterValues& values);

    const Command& command_;
    PortLines& lines_;
    EndSignals& signals_;
    std::vector<const LinePin*> chosen_;
    std::vector<int> shown_; // -1 until shown once
    long changes_ = 0;
    EndSignals::Clock::time_point lastChange_;
};
