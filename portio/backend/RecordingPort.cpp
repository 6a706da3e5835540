// The recording fake's bookkeeping.
#include "RecordingPort.h"

#include "PortText.h"

namespace portio {

std::ostream& operator<<(std::ostream& out, const PortCall& call)
{
    return out << traceLine(char(call.kind), call.address, call.value);
}

std::optional<std::uint8_t> RecordingPort::tryRead(std::uint32_t address)
{
    std::optional<std::uint8_t> value = registerValue(address);
    if (auto it = scripted_.find(address); it != scripted_.end() && !it->second.empty()) {
        value = it->second.front();
        it->second.pop_front();
    }
    calls_.push_back({PortCall::Read, address, value.value_or(0xFF)});
    return value;
}

void RecordingPort::write(std::uint32_t address, std::uint8_t value)
{
    registers_[address] = value;
    calls_.push_back({PortCall::Write, address, value});
}

void RecordingPort::emergencyWrite(std::uint32_t address, std::uint8_t value) noexcept
{
    // Recorded like any write, so that tests see it; never called from a
    // real signal handler.
    try {
        write(address, value);
    } catch (...) { // NOLINT(bugprone-empty-catch): a signal's restore has nobody to tell
    }
}

void RecordingPort::scriptReads(std::uint32_t address, std::initializer_list<std::uint8_t> values)
{
    auto& queue = scripted_[address];
    queue.insert(queue.end(), values.begin(), values.end());
}

void RecordingPort::scriptFailedRead(std::uint32_t address) { scripted_[address].push_back(std::nullopt); }

void RecordingPort::preset(std::uint32_t address, std::uint8_t value) { registers_[address] = value; }

std::uint8_t RecordingPort::registerValue(std::uint32_t address) const
{
    auto it = registers_.find(address);
    return it == registers_.end() ? 0xFF : it->second;
}

} // namespace portio
