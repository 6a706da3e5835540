// How ports, their addresses and port accesses are written as text: the
// variable that names a port, "0x378", "378" in file names, and the trace
// line "R 0x378 0x00" (a read, with the byte read), "R 0x37A failed" (a
// read that could not read its register) or "W 0x37A 0x05" (a write).
// Every trace line that is written or compared is made here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace portio {

// The variable that chooses the port, as messages name it.
inline constexpr const char* kPortVariable = "TENVARO_PORT";

// "0x378": upper-case hex, no leading zeros.
std::string hexAddress(std::uint32_t address);

// "378", "D010": a port's base as the names of its per-port files carry it.
std::string fileTag(std::uint32_t base);

// Room for the longest trace line ("W 0xFFFFFFFF 0xFF") and a newline.
constexpr std::size_t kTraceLineSize = 24;

// One trace line, without a newline, into `out` (at least kTraceLineSize
// bytes); returns its length. `kind` is 'R' or 'W'. Async-signal-safe: no
// allocation, no locale, so a signal handler may trace its writes too.
std::size_t formatTraceLine(char kind, std::uint32_t address, std::uint8_t value, char* out) noexcept;

// The same line as a string.
std::string traceLine(char kind, std::uint32_t address, std::uint8_t value);

// The line of a read of `address` that failed ("R 0x37A failed"), as
// formatTraceLine writes its lines. Async-signal-safe.
std::size_t formatFailedReadLine(std::uint32_t address, char* out) noexcept;
std::string failedReadLine(std::uint32_t address);

} // namespace portio
