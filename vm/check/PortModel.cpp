// Pins, registers and the writes a session makes, modelled from the port's
// wiring (the connector's pin table).
#include "PortModel.h"

#include "Db25Pinout.h"
#include "PortText.h"

namespace vm {
namespace {

// The connector's output pin on line `line`, from the one pin table.
const portio::PinInfo& linePin(std::uint32_t line)
{
    return portio::Db25Pinout::pin(portio::Db25Pinout::kLinePins.at(line));
}

bool onControl(const portio::PinInfo& pin) { return pin.reg == portio::PortRegister::Control; }

std::uint8_t withBits(std::uint8_t value, std::uint8_t mask, bool set)
{
    return set ? std::uint8_t(value | mask) : std::uint8_t(value & ~mask);
}

} // namespace

std::ostream& operator<<(std::ostream& out, const RegisterWrite& write)
{
    return out << portio::traceLine('W', write.address, write.value);
}

PortModel::PortModel(Way way, std::uint8_t foundData, std::uint8_t foundControl)
    : way_(way)
    , foundData_(foundData)
    , foundControl_(foundControl)
    , data_(foundData)
    , control_(foundControl)
{
}

std::uint8_t PortModel::controlAsRead() const
{
    // The emulated port reads control back with bits 6-7 set; ppdev answers
    // from the kernel's copy of bits 0-3.
    return way_ == Way::Direct ? std::uint8_t(control_ | 0xC0) : std::uint8_t(control_ & 0x0F);
}

std::vector<RegisterWrite> PortModel::sessionWrites(const std::vector<Step>& steps)
{
    // All data pins low; strobe low, auto feed high, initialise high, select
    // in high.
    std::vector<RegisterWrite> writes = {{kData, 0x00}, {kControl, 0x05}};
    data_ = 0x00;
    control_ = 0x05;
    for (const Step& step : steps) {
        const portio::PinInfo& pin = linePin(step.line);
        const bool bitSet = (step.state == 1) != pin.inverted;
        if (onControl(pin)) {
            control_ = withBits(controlAsRead(), pin.mask, bitSet);
            writes.push_back({kControl, control_});
        } else {
            data_ = withBits(data_, pin.mask, bitSet);
            writes.push_back({kData, data_});
        }
    }
    writes.push_back({kData, foundData_});
    writes.push_back({kControl, foundControl_});
    return writes;
}

std::vector<RegisterWrite> PortModel::onTheWire(const std::vector<RegisterWrite>& writes, std::uint8_t kernelBits) const
{
    std::vector<RegisterWrite> wire = writes;
    if (way_ == Way::Ppdev) {
        for (RegisterWrite& write : wire) {
            if (write.address == kControl)
                write.value = std::uint8_t((write.value & 0x0F) | (kernelBits & 0xF0));
        }
    }
    return wire;
}

int PortModel::pinLevel(std::uint32_t line, std::uint8_t data, std::uint8_t control)
{
    const portio::PinInfo& pin = linePin(line);
    const bool bitSet = ((onControl(pin) ? control : data) & pin.mask) != 0;
    return bitSet != pin.inverted ? 1 : 0;
}

} // namespace vm
