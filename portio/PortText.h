// How ports, their addresses and port accesses are written as text: the
// variable that names a port, "0x378", "378" in file names, and the trace
// line "R 0x378 0x00" (a read, with the byte read) or "W 0x37A 0x05"
// (a write). Every trace line that is written or compared is made here. And
// how a text from outside the program is shown: see printable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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

// A text the program did not write itself (a path, another process's name,
// a driver's name, a variable's value) as every message shows it, on stderr
// and in message boxes: control characters (C0, DEL and C1) and bytes that
// are not UTF-8 are written as \xNN (C1 as \u0080 ... \u009F), so nothing in
// it can move a terminal's cursor, recolour it or start a new line.
std::string printable(std::string_view text);

} // namespace portio
