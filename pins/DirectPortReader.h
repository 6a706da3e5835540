// A real port (at the base TENVARO_PORT chooses) read with the processor's
// I/O instructions, for watching a port that Tenvaro drives. It never writes: only reads reach the
// port, so watching cannot disturb what is attached.
#pragma once

#include "ChosenPort.h"
#include "RegisterSource.h"

#include <memory>

namespace portio {
class DirectPort;
}
class PortReaderProcess;

class DirectPortReader : public RegisterSource {
public:
    // Returns when the port can be read; otherwise throws portio::PortError
    // saying why not, and how to fix it.
    static void check(const portio::ChosenPort& port = portio::ChosenPort());

    explicit DirectPortReader(const portio::ChosenPort& port = portio::ChosenPort());
    ~DirectPortReader() override;

    // From here on the registers are read in a process of their own (see
    // PortReaderProcess), and this one no longer holds the I/O permission.
    // Before Qt starts, while the program is one thread. Throws
    // portio::PortError when that process cannot be made.
    void separate();

    std::optional<PortRegisters> read() override;
    void writeStatus(std::uint8_t status) override;
    bool canWriteStatus() const override { return false; }
    std::string watchedFile() const override { return {}; }
    std::string description() const override;
    std::uint32_t base() const override { return choice_.base(); }
    PortVariables linesVariables() const override;

private:
    portio::ChosenPort choice_;
    std::unique_ptr<portio::DirectPort> port_;  // until separate()
    std::unique_ptr<PortReaderProcess> reader_; // after it
};
