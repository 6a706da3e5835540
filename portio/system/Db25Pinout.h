// What each of the 25 pins of a PC parallel port's DB-25 connector carries,
// at which register bit, and every name it goes by: the one pin table, read
// by the line controller (its line masks), the window (its captions), the
// pin monitor (its picture, labels and clicks), tenvaro-lines (its names,
// help and messages) and the tests.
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
    PortRegister reg;
    std::uint8_t mask; // the pin's bit in `reg`; 0 for grounds
    bool inverted;     // the hardware inverts between pin and bit
    // Every name a user meets for the pin. The pin monitor draws `label`
    // beside the pin and names it in its tooltip; tenvaro-lines prints
    // `lineName` (empty for grounds, which it does not name); the window's
    // control shows `caption` (empty where the window has no control), whose
    // name after the pin number is one more name the pin goes by.
    std::string_view label;
    std::string_view lineName;
    std::string_view caption;

    // The name in the window's caption: "#STROBE" in "1: #STROBE", "AUTOFX"
    // in "14 :AUTOFX"; empty without a caption.
    constexpr std::string_view windowName() const
    {
        const std::size_t start = caption.find_first_not_of("0123456789 :");
        return start == std::string_view::npos ? std::string_view() : caption.substr(start);
    }

    // Whether the pin goes by `text`, in any case: the monitor's label,
    // tenvaro-lines' name or the window's.
    constexpr bool goesBy(std::string_view text) const
    {
        return !text.empty() && (sameName(label, text) || sameName(lineName, text) || sameName(windowName(), text));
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
        // clang-format off
        // pin  direction        register               bit   inverted label   tenvaro-lines  window's caption
        {1,  PinRole::Output, PortRegister::Control, 0x01, true,  "STB",  "STROBE",    "1: #STROBE"},
        {2,  PinRole::Output, PortRegister::Data,    0x01, false, "D0",   "D0",        "2: D0"},
        {3,  PinRole::Output, PortRegister::Data,    0x02, false, "D1",   "D1",        "3: D1"},
        {4,  PinRole::Output, PortRegister::Data,    0x04, false, "D2",   "D2",        "4: D2"},
        {5,  PinRole::Output, PortRegister::Data,    0x08, false, "D3",   "D3",        "5: D3"},
        {6,  PinRole::Output, PortRegister::Data,    0x10, false, "D4",   "D4",        "6: D4"},
        {7,  PinRole::Output, PortRegister::Data,    0x20, false, "D5",   "D5",        "7: D5"},
        {8,  PinRole::Output, PortRegister::Data,    0x40, false, "D6",   "D6",        "8: D6"},
        {9,  PinRole::Output, PortRegister::Data,    0x80, false, "D7",   "D7",        "9: D7"},
        {10, PinRole::Input,  PortRegister::Status,  0x40, false, "ACK",  "ACK",       ""},
        {11, PinRole::Input,  PortRegister::Status,  0x80, true,  "BUSY", "BUSY",      ""},
        {12, PinRole::Input,  PortRegister::Status,  0x20, false, "PE",   "PAPER-OUT", ""},
        {13, PinRole::Input,  PortRegister::Status,  0x10, false, "SEL",  "SELECT",    ""},
        {14, PinRole::Output, PortRegister::Control, 0x02, true,  "AFD",  "AUTOFX",    "14 :AUTOFX"},
        {15, PinRole::Input,  PortRegister::Status,  0x08, false, "ERR",  "ERROR",     ""},
        {16, PinRole::Output, PortRegister::Control, 0x04, false, "INIT", "INIT",      "16: INIT"},
        {17, PinRole::Output, PortRegister::Control, 0x08, true,  "SLIN", "SLCTIN",    "17: SLCTIN"},
        {18, PinRole::Ground, PortRegister::None,    0,    false, "GND",  "",          ""},
        {19, PinRole::Ground, PortRegister::None,    0,    false, "GND",  "",          ""},
        {20, PinRole::Ground, PortRegister::None,    0,    false, "GND",  "",          ""},
        {21, PinRole::Ground, PortRegister::None,    0,    false, "GND",  "",          ""},
        {22, PinRole::Ground, PortRegister::None,    0,    false, "GND",  "",          ""},
        {23, PinRole::Ground, PortRegister::None,    0,    false, "GND",  "",          ""},
        {24, PinRole::Ground, PortRegister::None,    0,    false, "GND",  "",          ""},
        {25, PinRole::Ground, PortRegister::None,    0,    false, "GND",  "",          ""},
        // clang-format on
    }};
};

// The window's captions name the pin they sit on, and only outputs have one.
constexpr bool captionsNameTheirPins()
{
    for (const PinInfo& pin : Db25Pinout::all()) {
        int number = 0;
        for (std::size_t i = 0; i < pin.caption.size() && pin.caption[i] >= '0' && pin.caption[i] <= '9'; ++i)
            number = number * 10 + (pin.caption[i] - '0');
        const bool captioned = !pin.caption.empty();
        if (captioned != (pin.role == PinRole::Output))
            return false;
        if (captioned && (number != pin.number || pin.windowName().empty()))
            return false;
    }
    return true;
}
static_assert(captionsNameTheirPins());

} // namespace portio
