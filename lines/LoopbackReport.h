// What the wiring self-test says: a line per wire with its verdict and a
// last line for the whole plug, or the same as one JSON object for programs
// (the pin monitor reads it):
//   {"wiring":"A","result":"right"|"faulty"|"no-plug",
//    "wires":[{"output":{"pin":2,"line":"D0"},"input":{"pin":15,"line":"ERROR"},
//              "verdict":"right"|"stuck-high"|"stuck-low"|"crossed"|"mixed",
//              "follows":[{"pin":2,"line":"D0"}]}, ...]}
// "follows": the outputs the input rose with (see LoopbackVerdicts).
#pragma once

#include "LoopbackPlug.h"
#include "LoopbackVerdicts.h"

#include <array>
#include <string>

namespace LoopbackReport {

using Verdicts = std::array<LoopbackVerdicts::Verdict, LoopbackVerdicts::kWires>;

// The verdict's word in the JSON form.
const char* word(LoopbackVerdicts::Kind kind);

std::string text(portio::LoopbackPlug::Wiring wiring, const Verdicts& verdicts);
std::string json(portio::LoopbackPlug::Wiring wiring, const Verdicts& verdicts);

} // namespace LoopbackReport
