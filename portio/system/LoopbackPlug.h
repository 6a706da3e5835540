// A loopback plug for the DB-25 connector: five wires, each tying an output
// pin to one of the five status inputs, so that a port can test its own
// lines. Two wirings are in common use; A, data lines D0-D4 to the inputs,
// works on every port mode and is the one the manual draws. B ties four
// control lines and D0 to the inputs, and so tests the control lines too.
// Each wire is a pair of rows of the connector's pin table (Db25Pinout.h):
// the register bits and inversions are the table's.
#pragma once

#include "Db25Pinout.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace portio {

struct LoopbackWire {
    const PinInfo* output;
    const PinInfo* input;
};

namespace loopback_plug {

constexpr LoopbackWire wire(int output, int input) { return {&Db25Pinout::pin(output), &Db25Pinout::pin(input)}; }

// Each wire joins an output to an input, and the five inputs are all
// different: every status input has exactly one wire.
template <std::size_t N>
constexpr bool wellFormed(const std::array<LoopbackWire, N>& wires)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (wires[i].output->role != PinRole::Output || wires[i].input->role != PinRole::Input)
            return false;
        for (std::size_t j = 0; j < i; ++j)
            if (wires[j].input == wires[i].input || wires[j].output == wires[i].output)
                return false;
    }
    return N == Db25Pinout::kStatusPins.size();
}

// D0..D4 (pins 2-6) to ERROR, SELECT, PAPER-OUT, ACK and BUSY.
inline constexpr std::array<LoopbackWire, 5> kWiringA{
    {wire(2, 15), wire(3, 13), wire(4, 12), wire(5, 10), wire(6, 11)}};
// STROBE, D0, INIT, SLCTIN and AUTOFX to SELECT, ERROR, ACK, BUSY and PAPER-OUT.
inline constexpr std::array<LoopbackWire, 5> kWiringB{
    {wire(1, 13), wire(2, 15), wire(16, 10), wire(17, 11), wire(14, 12)}};

static_assert(wellFormed(kWiringA) && wellFormed(kWiringB));

} // namespace loopback_plug

class LoopbackPlug {
public:
    enum class Wiring { A, B };
    static constexpr std::size_t kWires = 5;
    using Wires = std::array<LoopbackWire, kWires>;

    static constexpr const Wires& wires(Wiring wiring)
    {
        return wiring == Wiring::A ? loopback_plug::kWiringA : loopback_plug::kWiringB;
    }
    static constexpr char letter(Wiring wiring) { return wiring == Wiring::A ? 'A' : 'B'; }
    // "A" or "B", in either case.
    static constexpr std::optional<Wiring> named(std::string_view text)
    {
        if (text.size() != 1)
            return std::nullopt;
        if (text.front() == 'A' || text.front() == 'a')
            return Wiring::A;
        if (text.front() == 'B' || text.front() == 'b')
            return Wiring::B;
        return std::nullopt;
    }
};

} // namespace portio
