// A line on stderr that never makes its writer wait: for a process that
// must let go of the port whatever happens to its output (the port's owner,
// the guard). With stderr a full pipe or a terminal paused by Ctrl+S the
// line is lost, and nothing else.
#pragma once

#include <string>

namespace portio {

// Writes `text` (whole lines) to stderr without blocking; a line that
// cannot be written now is dropped.
void sayWithoutWaiting(const std::string& text);

} // namespace portio
