// Register bits from lines' levels, the port's inversions undone.
#include "PortChange.h"

void PortChange::add(const LinePin& line, int value)
{
    Bits& bits = of(line.reg);
    if (value == kFlip) {
        bits.flip ^= line.mask;
        return;
    }
    // A high pin is a set bit, except where the port inverts the line.
    const std::uint8_t wanted = line.whole() ? std::uint8_t(value) : ((value != 0) != line.inverted ? line.mask : 0);
    bits.mask |= line.mask;
    bits.bits = std::uint8_t((bits.bits & ~line.mask) | (wanted & line.mask));
    bits.flip &= std::uint8_t(~line.mask);
}

bool PortChange::touches(portio::PortRegister reg) const
{
    const Bits& bits = of(reg);
    return (bits.mask | bits.flip) != 0;
}

std::uint8_t PortChange::applied(portio::PortRegister reg, std::uint8_t value) const
{
    const Bits& bits = of(reg);
    return std::uint8_t(((value & ~bits.mask) | bits.bits) ^ bits.flip);
}

PortChange PortChange::undoing(std::uint8_t data, std::uint8_t control) const
{
    PortChange back;
    back.data_.mask = data_.mask | data_.flip;
    back.data_.bits = data & back.data_.mask;
    back.control_.mask = control_.mask | control_.flip;
    back.control_.bits = control & back.control_.mask;
    return back;
}
