// The simulated port's loopback plug: the variable read, the inputs worked out.
#include "SimulatedPlug.h"

#include "PortError.h"

#include <charconv>
#include <string>

namespace portio {
namespace {

constexpr const char* kForms = "give the wiring A or B, then at most one fault: ,crossed=LINE/LINE, ,stuck-high=LINE "
                               "or ,stuck-low=LINE";

[[noreturn]] void refuse(std::string_view value, const std::string& why)
{
    PortFacts facts;
    facts.variable = SimulatedPlug::kVariable;
    facts.value = std::string(value);
    facts.detail = why + "; " + kForms;
    throw PortError(PortError::Kind::BadConfiguration, PortError::Problem::BadValue, facts);
}

// The pin by its number or by any of the pin table's names for it.
bool names(const PinInfo& pin, std::string_view text)
{
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error == std::errc() && end == text.data() + text.size())
        return number == pin.number;
    return pin.goesBy(text);
}

// The wire of `wires` with a pin named `text`.
std::optional<std::size_t> wireNamed(const LoopbackPlug::Wires& wires, std::string_view text)
{
    for (std::size_t i = 0; i < wires.size(); ++i)
        if (names(*wires[i].output, text) || names(*wires[i].input, text))
            return i;
    return std::nullopt;
}

bool pinHigh(const PinInfo& pin, std::uint8_t data, std::uint8_t control) noexcept
{
    const std::uint8_t value = pin.reg == PortRegister::Data ? data : control;
    return ((value & pin.mask) != 0) != pin.inverted;
}

} // namespace

SimulatedPlug::SimulatedPlug(LoopbackPlug::Wiring wiring, Fault fault, std::size_t first, std::size_t second)
    : wiring_(wiring)
    , fault_(fault)
    , first_(first)
    , second_(second)
{
}

std::optional<SimulatedPlug> SimulatedPlug::parse(std::string_view value)
{
    if (value.empty())
        return std::nullopt;
    const std::size_t comma = value.find(',');
    const std::optional<LoopbackPlug::Wiring> wiring = LoopbackPlug::named(value.substr(0, comma));
    if (!wiring)
        refuse(value, "names no wiring");
    if (comma == std::string_view::npos)
        return SimulatedPlug(*wiring);

    const std::string_view fault = value.substr(comma + 1);
    const std::size_t equals = fault.find('=');
    const std::string_view kind = fault.substr(0, equals);
    const std::string_view lines = equals == std::string_view::npos ? std::string_view() : fault.substr(equals + 1);
    const LoopbackPlug::Wires& wires = LoopbackPlug::wires(*wiring);
    const auto wire = [&](std::string_view text) {
        const std::optional<std::size_t> found = wireNamed(wires, text);
        if (!found)
            refuse(value, "names no wire of the plug: " + std::string(text));
        return *found;
    };
    if (sameName(kind, "crossed")) {
        const std::size_t slash = lines.find('/');
        if (slash == std::string_view::npos)
            refuse(value, "crosses no two wires");
        const std::size_t first = wire(lines.substr(0, slash));
        const std::size_t second = wire(lines.substr(slash + 1));
        if (first == second)
            refuse(value, "crosses a wire with itself");
        return SimulatedPlug(*wiring, Fault::Crossed, first, second);
    }
    if (sameName(kind, "stuck-high"))
        return SimulatedPlug(*wiring, Fault::StuckHigh, wire(lines));
    if (sameName(kind, "stuck-low"))
        return SimulatedPlug(*wiring, Fault::StuckLow, wire(lines));
    refuse(value, "has no such fault");
}

bool SimulatedPlug::inputHigh(std::size_t index, std::uint8_t data, std::uint8_t control) const noexcept
{
    const LoopbackPlug::Wires& wires = LoopbackPlug::wires(wiring_);
    if (index == first_ && fault_ == Fault::StuckHigh)
        return true;
    if (index == first_ && fault_ == Fault::StuckLow)
        return false;
    std::size_t from = index;
    if (fault_ == Fault::Crossed && index == first_)
        from = second_;
    else if (fault_ == Fault::Crossed && index == second_)
        from = first_;
    return pinHigh(*wires[from].output, data, control);
}

std::uint8_t SimulatedPlug::status(std::uint8_t data, std::uint8_t control, std::uint8_t status) const noexcept
{
    const LoopbackPlug::Wires& wires = LoopbackPlug::wires(wiring_);
    std::uint8_t result = status;
    for (const PinInfo& input : Db25Pinout::all()) {
        if (input.role != PinRole::Input)
            continue;
        bool high = true; // an input no wire reaches floats high
        for (std::size_t i = 0; i < wires.size(); ++i)
            if (wires[i].input == &input)
                high = inputHigh(i, data, control);
        const bool bit = high != input.inverted;
        result = std::uint8_t(bit ? result | input.mask : result & ~input.mask);
    }
    return result;
}

} // namespace portio
