// check's report in words: text for a person (one block per port, card and
// adapter, one "field: value" line per fact, a verdict's code first), or
// the same facts as JSON for scripts and bug reports. The timing report
// likewise. Text from the system is shown made printable.
#pragma once

#include "CheckReport.h"
#include "LinePins.h"
#include "PortTiming.h"

#include <string>
#include <vector>

namespace CheckOutput {

// A way's verdict as a code: "works", "no-device", "not-permitted", "held",
// "needs-root", "other-driver", "no-registers".
const char* code(Reach reach);

std::string text(const CheckReport& report);
std::string json(const CheckReport& report);

std::string timingText(const LinePin& line, const std::vector<PortTiming::Way>& ways);
std::string timingJson(const LinePin& line, const std::vector<PortTiming::Way>& ways);

} // namespace CheckOutput
