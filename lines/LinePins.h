// The connector's lines as tenvaro-lines names them: a view of the
// connector's pin table (Db25Pinout.h), pins 1 to 17 in pin order, each with
// its register bit, inversion and its row of the table, which holds every
// name it goes by; and DATA, the data register as one byte. Nothing here is
// a table of its own.
#pragma once

#include "Db25Pinout.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

struct LinePin {
    std::string_view name;       // as tenvaro-lines prints it: the row's lineName, or DATA
    const portio::PinInfo* info; // its row of the pin table, with every name; none for DATA
    int pin;                     // on the DB-25 connector; 0 for DATA
    bool output;
    std::uint32_t index; // ParPort's line (output) or status input (input) number
    portio::PortRegister reg;
    std::uint8_t mask; // the line's bits in `reg`: 0xFF for DATA
    bool inverted;     // the port makes the pin the bit's opposite

    // The whole register, a byte rather than a level.
    constexpr bool whole() const { return mask == 0xFF; }
};

namespace line_pins {

template <std::size_t N>
constexpr std::uint32_t positionOf(const std::array<int, N>& pins, int pin)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (pins[i] == pin)
            return std::uint32_t(i);
    }
    throw "a named pin the controller does not number";
}

constexpr LinePin lineOf(int pin)
{
    using portio::Db25Pinout;
    const portio::PinInfo& info = Db25Pinout::pin(pin);
    const bool output = info.role == portio::PinRole::Output;
    return {info.lineName,
            &info,
            pin,
            output,
            output ? positionOf(Db25Pinout::kLinePins, pin) : positionOf(Db25Pinout::kStatusPins, pin),
            info.reg,
            info.mask,
            info.inverted};
}

template <std::size_t... i>
constexpr std::array<LinePin, sizeof...(i)> linesOf(std::index_sequence<i...>)
{
    return {lineOf(int(i) + 1)...};
}

} // namespace line_pins

// Pins 1 to 17: every pin that is not ground.
inline constexpr std::array<LinePin, 17> kLinePins = line_pins::linesOf(std::make_index_sequence<17>());
static_assert(portio::Db25Pinout::pin(18).role == portio::PinRole::Ground);

// D0 to D7 at once.
inline constexpr LinePin kDataByte = {"DATA", nullptr, 0, true, 0, portio::PortRegister::Data, 0xFF, false};
