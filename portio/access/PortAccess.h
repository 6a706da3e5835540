// The port access of the process: the backend in the slot, chosen from the
// environment at the first port access (see BackendSelector) unless a test
// or tool installed one of its own first. The top of the port layer; its
// header brings the slot (BackendSlot.h) and the fault report
// (FaultReport.h) along, since every user of the one needs the others.
#pragma once

#include "BackendSlot.h"
#include "FaultReport.h"
#include "PortBackend.h"

namespace portio {

// The backend in use; chosen from the environment on first use. A bad
// configuration ends the process with exit code 2 before any port access.
PortBackend& current();

} // namespace portio
