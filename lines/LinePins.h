// The connector's lines tenvaro-lines can name: the twelve outputs, each with
// the controller's line number, and the five status inputs, each with its
// status input number and whether the port inverts it between pin and bit.
// Only the names are this program's own; pins, directions, numbers and
// inversions come from the connector's pin table (Db25Pinout.h).
#pragma once

#include "Db25Pinout.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

struct LinePin {
    std::string_view name; // as the window names it
    int pin;               // on the DB-25 connector
    bool output;
    std::uint32_t index; // ParPort's line (output) or status input (input) number
    bool inverted;       // an input whose bit is the pin's opposite (BUSY)
};

namespace line_pins {

struct Named {
    std::string_view name;
    int pin;
};

// The names, in pin order.
inline constexpr std::array<Named, 17> kNames = {{
    {"STROBE", 1},
    {"D0", 2},
    {"D1", 3},
    {"D2", 4},
    {"D3", 5},
    {"D4", 6},
    {"D5", 7},
    {"D6", 8},
    {"D7", 9},
    {"ACK", 10},
    {"BUSY", 11},
    {"PAPER-OUT", 12},
    {"SELECT", 13},
    {"AUTOFX", 14},
    {"ERROR", 15},
    {"INIT", 16},
    {"SLCTIN", 17},
}};

template <std::size_t N>
constexpr std::uint32_t positionOf(const std::array<int, N>& pins, int pin)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (pins[i] == pin)
            return std::uint32_t(i);
    }
    throw "a named pin the controller does not number";
}

constexpr LinePin lineOf(const Named& named)
{
    using portio::Db25Pinout;
    const portio::PinInfo& info = Db25Pinout::pin(named.pin);
    const bool output = info.role == portio::PinRole::Output;
    return {named.name, named.pin, output,
            output ? positionOf(Db25Pinout::kLinePins, named.pin) : positionOf(Db25Pinout::kStatusPins, named.pin),
            !output && info.inverted};
}

template <std::size_t... i>
constexpr std::array<LinePin, sizeof...(i)> linesOf(std::index_sequence<i...>)
{
    return {lineOf(kNames[i])...};
}

} // namespace line_pins

inline constexpr std::array<LinePin, 17> kLinePins = line_pins::linesOf(std::make_index_sequence<17>());
