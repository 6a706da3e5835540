// The connector's lines tenvaro-lines can name: the twelve outputs, each with
// the controller's line number, and the five status inputs, each with its
// status input number and whether the port inverts it between pin and bit.
// The whole table in one small file, in pin order, so that it can give way
// to the shared pin table of the connector in one change.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

struct LinePin {
    std::string_view name; // as the window names it
    int pin;               // on the DB-25 connector
    bool output;
    std::uint32_t index; // ParPort's line (output) or status input (input) number
    bool inverted;       // an input whose bit is the pin's opposite (BUSY)
};

inline constexpr std::array<LinePin, 17> kLinePins = {{
    {"STROBE", 1, true, 0, false},
    {"D0", 2, true, 1, false},
    {"D1", 3, true, 2, false},
    {"D2", 4, true, 3, false},
    {"D3", 5, true, 4, false},
    {"D4", 6, true, 5, false},
    {"D5", 7, true, 6, false},
    {"D6", 8, true, 7, false},
    {"D7", 9, true, 8, false},
    {"ACK", 10, false, 0, false},
    {"BUSY", 11, false, 1, true},
    {"PAPER-OUT", 12, false, 2, false},
    {"SELECT", 13, false, 3, false},
    {"AUTOFX", 14, true, 9, false},
    {"ERROR", 15, false, 4, false},
    {"INIT", 16, true, 10, false},
    {"SLCTIN", 17, true, 11, false},
}};
