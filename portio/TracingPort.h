// Wraps a backend and appends one line per port call to a trace file:
// "R 0x378 0x00" for a read (with the byte it returned), "W 0x37A 0x05" for a
// write. Each line is written straight through with one write(2), so a
// process killed at any moment leaves a trace of whole lines. When a line
// cannot be written (a full disk), that is reported once and the trace stops;
// the port goes on being driven.
#pragma once

#include "PortBackend.h"

#include <atomic>
#include <cstddef>
#include <fcntl.h>
#include <memory>
#include <string>

namespace portio {

class TracingPort : public PortBackend {
public:
    static constexpr int kOpenFlags = O_WRONLY | O_APPEND | O_CREAT;
    static constexpr const char* kWhat = "the trace file";

    // Throws std::runtime_error when the trace file cannot be opened or is
    // not a regular file of this user.
    TracingPort(std::unique_ptr<PortBackend> inner, const std::string& tracePath);
    ~TracingPort() override;
    TracingPort(const TracingPort&) = delete;
    TracingPort& operator=(const TracingPort&) = delete;

    std::uint8_t read(std::uint32_t address) override;
    void write(std::uint32_t address, std::uint8_t value) override;
    void emergencyWrite(std::uint32_t address, std::uint8_t value) noexcept override;

    // One line of the trace into `line` (at least kLineSize bytes), newline
    // included; returns its length. Async-signal-safe.
    static constexpr std::size_t kLineSize = 24;
    static std::size_t formatLine(char kind, std::uint32_t address, std::uint8_t value, char* line) noexcept;

private:
    // False when the line could not be written.
    bool append(char kind, std::uint32_t address, std::uint8_t value) noexcept;
    void appendOrStop(char kind, std::uint32_t address, std::uint8_t value);

    std::unique_ptr<PortBackend> inner_;
    std::string path_;
    int fd_ = -1;
    std::atomic<bool> stopped_{false};
};

} // namespace portio
