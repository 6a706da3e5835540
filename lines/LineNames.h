// The lists of line names tenvaro-lines' help and messages give, read from
// the connector's pin table through its lines (LinePins.h), so that what it
// lists is what it accepts.
#pragma once

#include "Db25Pinout.h"

#include <string>

class LineNames {
public:
    // The data lines as one range: "D0-D7".
    static std::string dataRange();
    // The names tenvaro-lines prints for the lines of `role` that are not
    // data lines, in pin order: "STROBE, AUTOFX, INIT, SLCTIN".
    static std::string names(portio::PinRole role);
    // The pin monitor's labels for the lines of `role`, where they are not
    // the names tenvaro-lines prints: "STB, AFD, SLIN".
    static std::string otherLabels(portio::PinRole role);
    // The pin numbers of the outputs, or of every line, runs of three or more
    // as ranges: "1-9, 14, 16, 17".
    static std::string pinNumbers(bool outputsOnly);
};
