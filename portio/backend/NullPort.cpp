// The stand-in's two operations.
#include "NullPort.h"

namespace portio {

std::optional<std::uint8_t> NullPort::tryRead(std::uint32_t) { return 0xFF; }

void NullPort::write(std::uint32_t, std::uint8_t) {}

void NullPort::emergencyWrite(std::uint32_t, std::uint8_t) noexcept {}

} // namespace portio
