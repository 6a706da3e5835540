// The port access of the process: the backend in the slot, chosen from the
// environment at the first port access (see BackendSelector) unless a test
// or tool installed one of its own first. The top of the port layer; its
// header brings the slot (BackendSlot.h) and the fault report
// (FaultReport.h) along, since every user of the one needs the others.
#pragma once

#include "BackendSlot.h"
#include "FaultReport.h"
#include "PortBackend.h"

#include <optional>

namespace portio {

// The backend in use; chosen from the environment on first use. When none
// can be had (a bad configuration among them), a stand-in that touches
// nothing is in use and startupOutcome() holds the failure.
PortBackend& current();
// The same, but through `mode` (a TENVARO_PORTIO value) whatever the
// variable says, for a tool that tries each way in turn (one at a time:
// the slot is emptied between them with install(nullptr)).
PortBackend& currentThrough(const char* mode);

// When start-up failed in a way told on stderr (a bad configuration, root
// kept): writes "<program>: <why>" there and returns the exit code, for the
// program's entry to return before any window. Nothing otherwise.
std::optional<int> refusedAtStart();

} // namespace portio
