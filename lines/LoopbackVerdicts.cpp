// Judging each wire from the readings.
#include "LoopbackVerdicts.h"

#include <algorithm>

namespace {

using Reading = LoopbackVerdicts::Reading;
using Kind = LoopbackVerdicts::Kind;

// Input `wire` was high exactly in the steps that drove `output` high.
bool follows(const std::vector<Reading>& readings, std::size_t wire, std::size_t output)
{
    return std::all_of(readings.begin(), readings.end(), [&](const Reading& reading) {
        return reading.inputs[wire] == (reading.driven == int(output) ? 1 : 0);
    });
}

// Input `wire` was high in every step that drove `output` high.
bool risesWith(const std::vector<Reading>& readings, std::size_t wire, std::size_t output)
{
    return std::all_of(readings.begin(), readings.end(), [&](const Reading& reading) {
        return reading.driven != int(output) || reading.inputs[wire] == 1;
    });
}

LoopbackVerdicts::Verdict judgeWire(const std::vector<Reading>& readings, std::size_t wire)
{
    const auto always = [&](int level) {
        return std::all_of(readings.begin(), readings.end(),
                           [&](const Reading& reading) { return reading.inputs[wire] == level; });
    };
    if (always(1))
        return {Kind::StuckHigh, {}};
    if (always(0))
        return {Kind::StuckLow, {}};
    for (std::size_t output = 0; output < LoopbackVerdicts::kWires; ++output)
        if (follows(readings, wire, output))
            return {output == wire ? Kind::Right : Kind::Crossed, {output}};
    LoopbackVerdicts::Verdict mixed{Kind::Mixed, {}};
    for (std::size_t output = 0; output < LoopbackVerdicts::kWires; ++output)
        if (risesWith(readings, wire, output))
            mixed.follows.push_back(output);
    return mixed;
}

} // namespace

std::array<LoopbackVerdicts::Verdict, LoopbackVerdicts::kWires>
LoopbackVerdicts::judge(const std::vector<Reading>& readings)
{
    std::array<Verdict, kWires> verdicts;
    for (std::size_t wire = 0; wire < kWires; ++wire)
        verdicts[wire] = judgeWire(readings, wire);
    return verdicts;
}

bool LoopbackVerdicts::allRight(const std::array<Verdict, kWires>& verdicts)
{
    return std::all_of(verdicts.begin(), verdicts.end(), [](const Verdict& v) { return v.kind == Kind::Right; });
}

bool LoopbackVerdicts::noPlug(const std::array<Verdict, kWires>& verdicts)
{
    return std::all_of(verdicts.begin(), verdicts.end(), [](const Verdict& v) { return v.kind == Kind::StuckHigh; });
}
