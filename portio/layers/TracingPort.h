// Wraps a backend and appends one line per port call to a trace file:
// "R 0x378 0x00" for a read (with the byte it returned), "R 0x37A failed" for
// a read that could not read its register, "W 0x37A 0x05" for a write (see
// PortText). Each line is written straight through with one
// write(2), so a process killed at any moment leaves a trace of whole lines.
// When a line cannot be written (a full disk), that is reported once and the
// trace stops; the port goes on being driven.
#pragma once

#include "FileDescriptor.h"
#include "PortBackend.h"

#include <atomic>
#include <memory>
#include <string>

namespace portio {

class TracingPort : public PortBackend {
public:
    // Opens (creating if need be) the trace file for appending. Throws
    // PortError when it cannot be opened or is not a regular file
    // of this user. Done before any backend touches the port, so that a bad
    // path costs nothing but the message.
    static FileDescriptor openTrace(const std::string& tracePath);

    // Appends to `trace`, opened by openTrace(tracePath).
    TracingPort(std::unique_ptr<PortBackend> inner, FileDescriptor trace, std::string tracePath);
    // Opens the trace itself; throws as openTrace does.
    TracingPort(std::unique_ptr<PortBackend> inner, const std::string& tracePath);

    std::optional<std::uint8_t> tryRead(std::uint32_t address) override;
    void write(std::uint32_t address, std::uint8_t value) override;
    void emergencyWrite(std::uint32_t address, std::uint8_t value) noexcept override;

private:
    // False when the line could not be written.
    bool append(char kind, std::uint32_t address, std::uint8_t value) noexcept;
    // One line as formatted, and a newline; false when it could not be written whole.
    bool appendLine(char* line, std::size_t length) noexcept;
    // A line from append or appendFailedRead; when it cannot be written, the trace stops, said once.
    void appendOrStop(bool appended);

    std::unique_ptr<PortBackend> inner_;
    std::string path_;
    FileDescriptor fd_;
    std::atomic<bool> stopped_{false};
};

} // namespace portio
