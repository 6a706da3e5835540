// The one place where a failure becomes the user's words, and only where it
// is shown: describe() makes a PortError's two lines (what failed and why,
// then the fix) from its problem, facts and error code, with the ports there
// are instead one a line. Beside it the few messages that are no PortError
// of their own (the fall-back notice, the lock's remark, the faults after
// start), in the same shape. Shared by every program of the project; the
// longer explanations are in the manual pages.
#pragma once

#include "PortError.h"

#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

namespace portio {

// The system's error code for an errno value.
std::error_code systemError(int error);

// What the user reads: `problem`, what failed and why; `fix`, how to get
// past it; `list`, the ports (or cards, adapters) it names, one a line.
struct Message {
    std::string problem;
    std::string fix;
    std::vector<std::string> list;

    // Every line, in order: the problem, the fix (when there is one), the list.
    std::vector<std::string> lines() const;
    // Those lines joined with newlines, for a message box.
    std::string text() const;
    // The problem and the fix on one line, for a place that answers in one
    // line (a session's answer, a report's field).
    std::string oneLine() const;
};

// The failure in the user's words.
Message describe(const PortError& error);

// Each line of `text` under `program`'s name ("tenvaro-lines: ..."), each
// ended by a newline: how a program tells a message on stderr.
std::string underName(const std::string& program, const std::string& text);

// The kernel lists no parallel port at all, and the fix: the one wording
// of it, for every program.
Message noPortListed();

// A failed call after start (a fault report): "cannot <operation> ...: <the
// system's words>", then how to fix it.
std::string faultMessage(const std::string& operation, const PortFacts& facts, int error);

// The simulated port's file at `path` was removed while the program ran.
std::string removedFileMessage(const std::string& path);

// The trace file could not be appended to: the trace stops, the port goes on.
std::string traceStoppedMessage(const PortFacts& trace, int error);

// `program`'s guard process could not be started.
std::string unguardedMessage(const std::string& program, int error);
// What the guard says, in one line, once it has put the port back after
// `program` (process `pid`) ended without doing so; `leftAlone` is what
// that restore could not put back (notRestoredMessage), empty when it put
// back everything.
std::string guardRestoredMessage(const std::string& program, long pid, const std::string& leftAlone);

// Why the direct way was not tried: `holders` are registered on the port.
std::string directNotTriedMessage(const std::vector<std::string>& holders);

// TENVARO_PORT is unset and the kernel lists no port at the standard base:
// `device` ("/dev/parport0") at `base` is driven instead, and how to choose.
std::string defaultPortMessage(const std::string& device, std::uint32_t base);

// The ports, cards the driver has not taken and USB printer adapters there
// are instead, one a line; empty when there is none.
std::vector<std::string> insteadList(const std::vector<ListedPort>& ports, const std::vector<UnlistedCard>& cards,
                                     const std::vector<std::string>& usbPrinters);

// The registers at `addresses` could not be read at start: they will not be
// written back at the end.
std::string notRecordedMessage(const std::vector<std::uint32_t>& addresses);

// The registers at `addresses` were not written back at the end, since
// their reads at start failed.
// The port's owner process ended while the program still drives the port.
std::string ownerGoneMessage();
std::string notRestoredMessage(const std::vector<std::uint32_t>& addresses);

// The port at `base` could not be had, and a simulated port in `simPath`
// stands in: why not through ppdev, why not directly (each a problem's line,
// see Message::problem), and the ports and adapters there are instead.
std::string fallbackNotice(std::uint32_t base, const std::string& simPath, const std::string& ppdev,
                           const std::string& direct, const std::vector<ListedPort>& otherPorts,
                           const std::vector<UnlistedCard>& unlistedCards, const std::vector<std::string>& usbPrinters);

} // namespace portio
