// The two byte-wide port operations every register access goes through.
//
// Both take the full I/O address (base plus register offset). Each call
// reaches the selected backend exactly once: nothing is cached or batched.
// The backend is chosen at the first call (see PortAccess.h).
#pragma once

#include <cstdint>

std::uint8_t DlPortReadPortUchar(std::uint32_t address);
void DlPortWritePortUchar(std::uint32_t address, std::uint8_t value);

// True when this thread's last DlPortReadPortUchar could not read its
// register: it returned 0xFF, which is then no register's content, and the
// backend reported why. A caller about to write back a byte it read asks
// this first, so that a guess never reaches the pins.
bool DlPortReadFailed();

// DlPortWritePortUchar for a signal handler of a dying process: only
// async-signal-safe calls, no fault reports. Does nothing before a backend
// was chosen or once it is being let go (with the port's lock).
void DlPortWritePortUcharFromSignal(std::uint32_t address, std::uint8_t value) noexcept;
