// The connector's lines as tenvaro-lines reads and sets them: pin levels,
// every inversion of the port undone, through the line controller, which
// reads a register before it writes it.
#pragma once

#include "LinePins.h"

class ParPort;

class PortLines {
public:
    explicit PortLines(ParPort& controller)
        : controller_(controller)
    {
    }

    // 0 or 1, the pin's level; -1 when its register could not be read.
    int level(const LinePin& line);
    // Drives an output line's pin to `level`; false when its register could
    // not be read, and so nothing was written.
    bool set(const LinePin& line, int level);

private:
    ParPort& controller_;
};
