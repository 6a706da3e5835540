// The wiring self-test's words, as text and as JSON.
#include "LoopbackReport.h"

#include "JsonWriter.h"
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

// {"pin":2,"line":"D0"}
void jsonPin(JsonWriter& json, std::string_view key, const portio::PinInfo* pin)
{
    json.beginObject(key).value("pin", static_cast<long long>(pin->number)).value("line", lineOf(pin).name).endObject();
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
    const char letter[] = {LoopbackPlug::letter(wiring), '\0'};
    JsonWriter json;
    json.beginObject().value("wiring", letter).value("result", resultWord(verdicts)).beginArray("wires");
    for (std::size_t i = 0; i < wires.size(); ++i) {
        json.beginObject();
        jsonPin(json, "output", wires[i].output);
        jsonPin(json, "input", wires[i].input);
        json.value("verdict", word(verdicts[i].kind)).beginArray("follows");
        for (const std::size_t output : verdicts[i].follows)
            jsonPin(json, {}, wires[output].output);
        json.endArray().endObject();
    }
    return json.endArray().endObject().text();
}

} // namespace LoopbackReport
