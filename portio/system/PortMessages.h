// The one place where a failure becomes the user's sentence: what went
// wrong, what the system answered and how to get past it, made from a
// PortError's problem, facts and error code; and the few sentences that are
// no error of their own (the ports there are instead, why the direct way was
// not tried, the fall-back to the simulated port, the faults after start).
// Shared by every program of the project.
#pragma once

#include "PortError.h"

#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

namespace portio {

// The system's error code for an errno value.
std::error_code systemError(int error);

// The user's sentence for `problem` about `facts`, with the system's `code`.
std::string portMessage(PortError::Problem problem, const PortFacts& facts, const std::error_code& code = {});

// A failed call after start (a fault report): "cannot <operation> ...: <the
// system's words> (<how to fix it>)".
std::string faultMessage(const std::string& operation, const PortFacts& facts, int error);

// The trace file could not be appended to: the trace stops, the port goes on.
std::string traceStoppedMessage(const PortFacts& trace, int error);

// `program`'s guard process could not be started.
std::string unguardedMessage(const std::string& program, int error);
// What the guard says once it has put the port back after `program`
// (process `pid`) ended without doing so; `leftAlone` is what that restore
// could not put back (notRestoredMessage), empty when it put back everything.
std::string guardRestoredMessage(const std::string& program, long pid, const std::string& leftAlone);

// Why the direct way was not tried: `holders` are registered on the port,
// and writing behind their back would fight them.
std::string directNotTriedMessage(const std::vector<std::string>& holders);

// Names each port and how to choose one instead of the port asked for; empty
// when there is none.
std::string otherPortsMessage(const std::vector<ListedPort>& ports);

// PCI parallel cards whose port the kernel does not list: the driver is to
// be loaded with that base; empty when there is none.
std::string unlistedCardMessage(const std::vector<UnlistedCard>& cards);

// TENVARO_PORT is unset and the kernel lists no port at the standard base:
// `device` ("/dev/parport0") at `base` is driven instead, and how to choose.
std::string defaultPortMessage(const std::string& device, std::uint32_t base);

// `adapters` ("/dev/usb/lp0") are USB printer adapters, which cannot be
// driven line by line, and what can; empty when there is none.
std::string usbPrinterMessage(const std::vector<std::string>& adapters);

// The registers at `addresses` could not be read at start: they will not be
// written back at the end.
std::string notRecordedMessage(const std::vector<std::uint32_t>& addresses);

// The registers at `addresses` were not written back at the end, since
// their reads at start failed.
std::string notRestoredMessage(const std::vector<std::uint32_t>& addresses);

// The port at `base` could not be had, and a simulated port in `simPath`
// stands in: why not through ppdev, why not directly, and the ports and
// adapters there are instead.
std::string fallbackNotice(std::uint32_t base, const std::string& simPath, const std::string& ppdev,
                           const std::string& direct, const std::vector<ListedPort>& otherPorts,
                           const std::vector<UnlistedCard>& unlistedCards, const std::vector<std::string>& usbPrinters);

} // namespace portio
