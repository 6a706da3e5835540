// What each of the 25 pins of a PC parallel port's DB-25 connector carries,
// and at which register bit: the one pin table, read by the line controller
// (its line masks), the pin monitor (its picture and clicks) and the tests.
//
// Outputs: strobe, auto feed and select in are inverted by the port between
// the control bit and the pin, initialise is not. Inputs: busy is the one
// status line the port inverts. Pins 18-25 are ground.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace portio {

enum class PinRole { Output, Input, Ground };
enum class PortRegister { None, Data, Status, Control };

// Whether two of the connector's names are the same, in any case: users
// type "busy" and "Strobe" as often as the table's capitals.
constexpr bool sameName(std::string_view a, std::string_view b)
{
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i]))
            return false;
    return true;
}

struct PinInfo {
    int number; // 1..25
    PinRole role;
    std::string_view name; // short signal name drawn beside the pin
    PortRegister reg;
    std::uint8_t mask; // the pin's bit in `reg`; 0 for grounds
    bool inverted;     // the hardware inverts between pin and bit
    // The other names the pin goes by, space-separated: the window's and
    // tenvaro-lines' (the first, when there is one, is the name tenvaro-lines
    // prints; else `name`). Empty when `name` is the only one.
    std::string_view otherNames;

    // Whether the pin goes by `text`: its `name` or one of its `otherNames`.
    constexpr bool goesBy(std::string_view text) const
    {
        if (sameName(name, text))
            return true;
        for (std::string_view others = otherNames; !others.empty();) {
            const std::size_t space = others.find(' ');
            if (sameName(others.substr(0, space), text))
                return true;
            others = space == std::string_view::npos ? std::string_view() : others.substr(space + 1);
        }
        return false;
    }
};

class Db25Pinout {
public:
    static constexpr int kPinCount = 25;
    static constexpr int kTopRow = 13; // pins 1..13 sit in the wider row

    // The twelve output pins in the order the line controller numbers its
    // lines: line 0 is strobe (pin 1), lines 1-8 are D0-D7 (pins 2-9), then
    // auto feed (14), initialise (16) and select in (17).
    static constexpr std::array<int, 12> kLinePins{1, 2, 3, 4, 5, 6, 7, 8, 9, 14, 16, 17};
    // The five status inputs in the order the controller numbers them: ack
    // (10), busy (11), paper end (12), select (13) and error (15).
    static constexpr std::array<int, 5> kStatusPins{10, 11, 12, 13, 15};

    // Pin `number` (1..25); any other number throws std::out_of_range.
    static constexpr const PinInfo& pin(int number)
    {
        if (number < 1 || number > kPinCount)
            throw std::out_of_range("DB-25 has no pin " + std::to_string(number));
        return kPins[std::size_t(number - 1)];
    }
    static constexpr const std::array<PinInfo, kPinCount>& all() { return kPins; }

private:
    static constexpr std::array<PinInfo, kPinCount> kPins{{
        {1, PinRole::Output, "STB", PortRegister::Control, 0x01, true, "STROBE #STROBE"},
        {2, PinRole::Output, "D0", PortRegister::Data, 0x01, false, ""},
        {3, PinRole::Output, "D1", PortRegister::Data, 0x02, false, ""},
        {4, PinRole::Output, "D2", PortRegister::Data, 0x04, false, ""},
        {5, PinRole::Output, "D3", PortRegister::Data, 0x08, false, ""},
        {6, PinRole::Output, "D4", PortRegister::Data, 0x10, false, ""},
        {7, PinRole::Output, "D5", PortRegister::Data, 0x20, false, ""},
        {8, PinRole::Output, "D6", PortRegister::Data, 0x40, false, ""},
        {9, PinRole::Output, "D7", PortRegister::Data, 0x80, false, ""},
        {10, PinRole::Input, "ACK", PortRegister::Status, 0x40, false, ""},
        {11, PinRole::Input, "BUSY", PortRegister::Status, 0x80, true, ""},
        {12, PinRole::Input, "PE", PortRegister::Status, 0x20, false, "PAPER-OUT"},
        {13, PinRole::Input, "SEL", PortRegister::Status, 0x10, false, "SELECT"},
        {14, PinRole::Output, "AFD", PortRegister::Control, 0x02, true, "AUTOFX"},
        {15, PinRole::Input, "ERR", PortRegister::Status, 0x08, false, "ERROR"},
        {16, PinRole::Output, "INIT", PortRegister::Control, 0x04, false, ""},
        {17, PinRole::Output, "SLIN", PortRegister::Control, 0x08, true, "SLCTIN"},
        {18, PinRole::Ground, "GND", PortRegister::None, 0, false, ""},
        {19, PinRole::Ground, "GND", PortRegister::None, 0, false, ""},
        {20, PinRole::Ground, "GND", PortRegister::None, 0, false, ""},
        {21, PinRole::Ground, "GND", PortRegister::None, 0, false, ""},
        {22, PinRole::Ground, "GND", PortRegister::None, 0, false, ""},
        {23, PinRole::Ground, "GND", PortRegister::None, 0, false, ""},
        {24, PinRole::Ground, "GND", PortRegister::None, 0, false, ""},
        {25, PinRole::Ground, "GND", PortRegister::None, 0, false, ""},
    }};
};

} // namespace portio
