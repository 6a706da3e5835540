// The controller's port accesses as the C++ tests write them down: the
// registers it addresses, one access as R(address, byte) or W(address, byte),
// and the runs of accesses several tests expect: its start, all twelve lines
// driven low, and the restore.
#pragma once

#include "PortLayout.h"
#include "RecordingPort.h"

#include <cstdint>
#include <vector>

using portio::PortCall;
using Calls = std::vector<PortCall>;

inline constexpr std::uint32_t kData = portio::PortLayout::kStandardBase + portio::PortLayout::kDataOffset;
inline constexpr std::uint32_t kStatus = portio::PortLayout::kStandardBase + portio::PortLayout::kStatusOffset;
inline constexpr std::uint32_t kControl = portio::PortLayout::kStandardBase + portio::PortLayout::kControlOffset;

inline PortCall R(std::uint32_t address, std::uint8_t value) { return {PortCall::Read, address, value}; }
inline PortCall W(std::uint32_t address, std::uint8_t value) { return {PortCall::Write, address, value}; }

// What the controller writes at start: every data line low; strobe low, auto
// feed, initialise and select in high.
inline constexpr std::uint8_t kStartData = 0x00;
inline constexpr std::uint8_t kStartControl = 0x05;
// Every one of the twelve pins low.
inline constexpr std::uint8_t kAllLowData = 0x00;
inline constexpr std::uint8_t kAllLowControl = 0x0B;

// SetLine(line, 0) for every line in order, on a port that reads back what
// was written, from the registers the start left.
inline Calls twelveLinesLowFromStart()
{
    Calls calls{R(kControl, kStartControl), W(kControl, kStartControl)};
    for (int bit = 0; bit < 8; ++bit)
        calls.insert(calls.end(), {R(kData, kStartData), W(kData, kAllLowData)});
    calls.insert(calls.end(), {R(kControl, kStartControl), W(kControl, 0x07), R(kControl, 0x07), W(kControl, 0x03),
                               R(kControl, 0x03), W(kControl, kAllLowControl)});
    return calls;
}

// The restore of a port found holding `data` and `control`, at `base`: data
// first, then control, and nothing read.
inline Calls restoreCalls(std::uint8_t data, std::uint8_t control, std::uint32_t base = kData)
{
    return {W(base + portio::PortLayout::kDataOffset, data), W(base + portio::PortLayout::kControlOffset, control)};
}
