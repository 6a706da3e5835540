// A loopback plug worn by the simulated port (TENVARO_PORTIO_SIM_PLUG): its
// status inputs follow the outputs as the plug's wires tie them, with at most
// one fault, a pair of wires crossed or one wire stuck high or low, so that
// the wiring self-test can be run, and can find faults, without hardware.
//
// The variable's value: a wiring, A or B (see LoopbackPlug.h), optionally
// followed by one fault: A,crossed=D0/D1 (those two wires' inputs swapped),
// A,stuck-high=ERROR or A,stuck-low=13 (that wire's input held there). A wire
// is named by either of its pins, by number or by any of its names.
#pragma once

#include "LoopbackPlug.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace portio {

class SimulatedPlug {
public:
    static constexpr const char* kVariable = "TENVARO_PORTIO_SIM_PLUG";

    enum class Fault { None, Crossed, StuckHigh, StuckLow };

    // `first` and `second`: the wires' places in the wiring's table; for a
    // crossing both, for a stuck wire `first`.
    explicit SimulatedPlug(LoopbackPlug::Wiring wiring, Fault fault = Fault::None, std::size_t first = 0,
                           std::size_t second = 0);

    // The variable's value; nothing when it is empty (no plug). Anything
    // else it does not take throws PortError (BadConfiguration, BadValue).
    static std::optional<SimulatedPlug> parse(std::string_view value);

    // The status register with the plug in, for these output registers:
    // each input at the level of the output its wire ends on (the port's
    // inversions undone on the way out and made on the way in: BUSY's bit is
    // its pin's opposite), an input no wire reaches floating high, and the
    // bits no input uses as in `status`. Signal-safe.
    std::uint8_t status(std::uint8_t data, std::uint8_t control, std::uint8_t status) const noexcept;

    LoopbackPlug::Wiring wiring() const { return wiring_; }
    Fault fault() const { return fault_; }

private:
    // The pin level wire `index`'s input gets.
    bool inputHigh(std::size_t index, std::uint8_t data, std::uint8_t control) const noexcept;

    LoopbackPlug::Wiring wiring_;
    Fault fault_;
    std::size_t first_;
    std::size_t second_;
};

} // namespace portio
