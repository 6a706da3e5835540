// Driving the plug's outputs and reading its inputs.
#include "LoopbackCheck.h"

#include "LinePins.h"

namespace {

const LinePin& lineOf(const portio::PinInfo* pin) { return kLinePins[std::size_t(pin->number - 1)]; }

} // namespace

bool LoopbackCheck::step(const portio::LoopbackPlug::Wires& wires, int driven, Outcome& outcome)
{
    PortChange change;
    std::vector<const LinePin*> inputs;
    for (std::size_t i = 0; i < wires.size(); ++i) {
        change.add(lineOf(wires[i].output), int(i) == driven ? 1 : 0);
        inputs.push_back(&lineOf(wires[i].input));
    }
    if (!lines_.apply(change))
        return false;
    outcome.signal = signals_.waitUntil(EndSignals::Clock::now() + kSettle);
    if (outcome.signal)
        return false;
    const std::optional<RegisterValues> values = lines_.read(inputs);
    if (!values)
        return false;
    LoopbackVerdicts::Reading reading;
    reading.driven = driven;
    for (std::size_t i = 0; i < wires.size(); ++i)
        reading.inputs[i] = PortLines::level(*inputs[i], *values);
    outcome.readings.push_back(reading);
    return true;
}

LoopbackCheck::Outcome LoopbackCheck::run(const portio::LoopbackPlug::Wires& wires)
{
    Outcome outcome;
    if (!step(wires, LoopbackVerdicts::kNone, outcome))
        return outcome;
    for (std::size_t i = 0; i < wires.size(); ++i)
        if (!step(wires, int(i), outcome) || !step(wires, LoopbackVerdicts::kNone, outcome))
            return outcome;
    outcome.done = true;
    return outcome;
}
