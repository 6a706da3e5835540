// The wiring self-test's words, as text and as JSON.
#include "LoopbackReport.h"

#include "LinePins.h"

namespace LoopbackReport {
namespace {

using Kind = LoopbackVerdicts::Kind;
using portio::LoopbackPlug;

const LinePin& lineOf(const portio::PinInfo* pin) { return kLinePins[std::size_t(pin->number - 1)]; }

// "D0 (pin 2)"
std::string named(const portio::PinInfo* pin)
{
    return std::string(lineOf(pin).name) + " (pin " + std::to_string(pin->number) + ")";
}

std::string jsonPin(const portio::PinInfo* pin)
{
    return "{\"pin\":" + std::to_string(pin->number) + ",\"line\":\"" + std::string(lineOf(pin).name) + "\"}";
}

std::string verdictText(const LoopbackPlug::Wires& wires, std::size_t wire, const LoopbackVerdicts::Verdict& verdict)
{
    const std::string input(lineOf(wires[wire].input).name);
    std::string others;
    for (std::size_t output : verdict.follows)
        others += (others.empty() ? "" : " and ") + named(wires[output].output);
    switch (verdict.kind) {
    case Kind::Right:
        return "right";
    case Kind::StuckHigh:
        return "stuck high: " + input + " stays high whatever is driven";
    case Kind::StuckLow:
        return "stuck low: " + input + " stays low whatever is driven";
    case Kind::Crossed:
        return "crossed: " + input + " follows " + others + " instead";
    case Kind::Mixed:
        break;
    }
    return others.empty() ? "mixed: " + input + " moves with no one output"
                          : "mixed: " + input + " rises with " + others;
}

const char* resultWord(const Verdicts& verdicts)
{
    return LoopbackVerdicts::allRight(verdicts) ? "right" : LoopbackVerdicts::noPlug(verdicts) ? "no-plug" : "faulty";
}

} // namespace

const char* word(Kind kind)
{
    switch (kind) {
    case Kind::Right:
        return "right";
    case Kind::StuckHigh:
        return "stuck-high";
    case Kind::StuckLow:
        return "stuck-low";
    case Kind::Crossed:
        return "crossed";
    case Kind::Mixed:
        break;
    }
    return "mixed";
}

std::string text(LoopbackPlug::Wiring wiring, const Verdicts& verdicts)
{
    const LoopbackPlug::Wires& wires = LoopbackPlug::wires(wiring);
    std::string report;
    std::size_t faulty = 0;
    for (std::size_t i = 0; i < wires.size(); ++i) {
        report +=
            named(wires[i].output) + " to " + named(wires[i].input) + ": " + verdictText(wires, i, verdicts[i]) + "\n";
        faulty += verdicts[i].kind == Kind::Right ? 0 : 1;
    }
    const std::string plug = std::string("wiring ") + LoopbackPlug::letter(wiring);
    if (faulty == 0)
        return report + plug + ": all " + std::to_string(wires.size()) + " wires right\n";
    if (LoopbackVerdicts::noPlug(verdicts))
        return report + plug + ": every input stays high, as with no plug in the port\n";
    return report + plug + ": " + std::to_string(faulty) + " of " + std::to_string(wires.size()) + " wires faulty\n";
}

std::string json(LoopbackPlug::Wiring wiring, const Verdicts& verdicts)
{
    const LoopbackPlug::Wires& wires = LoopbackPlug::wires(wiring);
    std::string report = std::string("{\"wiring\":\"") + LoopbackPlug::letter(wiring) + "\",\"result\":\"" +
                         resultWord(verdicts) + "\",\"wires\":[";
    for (std::size_t i = 0; i < wires.size(); ++i) {
        report += std::string(i ? "," : "") + "{\"output\":" + jsonPin(wires[i].output) +
                  ",\"input\":" + jsonPin(wires[i].input) + ",\"verdict\":\"" + word(verdicts[i].kind) +
                  "\",\"follows\":[";
        for (std::size_t j = 0; j < verdicts[i].follows.size(); ++j)
            report += (j ? "," : "") + jsonPin(wires[verdicts[i].follows[j]].output);
        report += "]}";
    }
    return report + "]}\n";
}

} // namespace LoopbackReport
