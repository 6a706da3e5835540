// What one command does to the two output registers: per register, the bits
// driven to a value and the bits flipped. However many lines a command names,
// it is one change, so each register is read once and written at most once,
// and a device reading the data lines never sees a code in between.
#pragma once

#include "LinePins.h"

#include <cstdint>

class PortChange {
public:
    // The value that flips a line rather than driving it.
    static constexpr int kFlip = -1;

    // `value`: the pin level (0 or 1) for a line, the byte for DATA, or
    // kFlip. A later value for the same bits replaces an earlier one.
    void add(const LinePin& line, int value);
    void clear() { data_ = control_ = {}; }

    bool touches(portio::PortRegister reg) const;
    // The register's new value, from the value it has.
    std::uint8_t applied(portio::PortRegister reg, std::uint8_t value) const;
    // What puts every bit this change touches back as it was in `data` and
    // `control`: the second half of a pulse.
    PortChange undoing(std::uint8_t data, std::uint8_t control) const;

private:
    struct Bits {
        std::uint8_t mask = 0; // driven, to `bits`
        std::uint8_t bits = 0;
        std::uint8_t flip = 0;
    };
    Bits& of(portio::PortRegister reg) { return reg == portio::PortRegister::Data ? data_ : control_; }
    const Bits& of(portio::PortRegister reg) const { return reg == portio::PortRegister::Data ? data_ : control_; }

    Bits data_;
    Bits control_;
};
