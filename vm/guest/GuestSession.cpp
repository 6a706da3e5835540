// Sessions of the real controller over whatever backend the environment picks.
#include "GuestSession.h"

#include "GuestTools.h"
#include "ParPort.h"
#include "PortAccess.h"
#include "PortBinding.h"
#include "PortError.h"
#include "Scenario.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <optional>

namespace guest {
namespace {

using Clock = std::chrono::steady_clock;

// Opens the port as the programs do. Prints why not and gives nothing when
// the port was refused.
std::optional<portio::OpenedPort> openThePort()
{
    // The clock starts before openPort is called, so the refusal line reports the whole time the
    // selection spent before it threw.
    const auto start = Clock::now();
    try {
        portio::OpenedPort opened = portio::openPort();
        // A non-empty notice is printed before the port is handed back, so it comes before every
        // register line the caller prints.
        if (!opened.notice.empty())
            std::printf("notice: %s\n", opened.notice.c_str());
        return opened;
    } catch (const portio::PortError& failure) {
        // Only PortError is caught here; any other exception passes straight through to the
        // caller.
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        std::printf("failure: %s\n", failure.what());
        std::printf("refused after %lld ms\n", static_cast<long long>(took.count()));
        // Every caller treats an empty optional as refusal and returns exit code 1 without
        // touching the port.
        return std::nullopt;
    }
}

// Reads data and control back through the controller's own InPort at its base plus the fixed
// offsets, so the line shows what the port holds after a step.
void printRegisters(ParPort& port, const char* prefix)
{
    const std::uint8_t data = port.InPort(port.Base() + ParPort::kDataOffset);
    const std::uint8_t control = port.InPort(port.Base() + ParPort::kControlOffset);
    std::printf("%s data 0x%02X control 0x%02X\n", prefix, data, control);
}

} // namespace

int session(unsigned char pulse)
{
    std::optional<portio::OpenedPort> opened = openThePort();
    if (!opened)
        return 1;
    {
        const portio::PortBinding binding(std::move(opened->backend)); // let go after the controller restored
        // The port is declared after the binding, so at the closing brace it is destroyed first
        // and restores the registers while the backend is still held.
        ParPort port(ParPort::Start::AllLow, opened->base);
        std::printf("found data 0x%02X control 0x%02X\n", port.SavedData(), port.SavedControl());
        std::printf("pulse %c\n", pulse);
        for (const vm::Step& step : vm::scenarioSteps(pulse)) {
            port.SetLine(step.line, step.state);
            char prefix[32];
            std::snprintf(prefix, sizeof prefix, "after %u %d", unsigned(step.line), int(step.state));
            printRegisters(port, prefix);
        }
    }
    // This is printed only after the block has closed, that is, after both destructors have run.
    std::printf("released\n");
    return 0;
}

int directionGuard()
{
    std::optional<portio::OpenedPort> opened = openThePort();
    if (!opened)
        return 1;
    {
        const portio::PortBinding binding(std::move(opened->backend)); // let go after the controller restored
        ParPort port(ParPort::Start::AllLow, opened->base);
        port.OutPort(port.Base() + ParPort::kDataOffset, 0x5A);
        // 0x24 sets bits 5 and 2, so the read below shows whether the 0x5A just written is still
        // on the data lines.
        port.OutPort(port.Base() + ParPort::kControlOffset, 0x24);
        std::printf("data reads 0x%02X\n", port.InPort(port.Base() + ParPort::kDataOffset));
    }
    std::printf("released\n");
    return 0;
}

int deviceGone()
{
    // The handler is installed before the port is opened, so every fault the backend reports after
    // the device is gone appears on stdout as a "fault:" line.
    portio::setFaultHandler([](const std::string& message) { std::printf("fault: %s\n", message.c_str()); });
    std::optional<portio::OpenedPort> opened = openThePort();
    if (!opened)
        return 1;
    {
        const portio::PortBinding binding(std::move(opened->backend)); // let go after the controller restored
        ParPort port(ParPort::Start::AllLow, opened->base);
        // This first write still reaches the real device; the steps after the swap run against
        // /dev/null.
        port.SetLine(1, 1);
        if (!replaceDescriptorsOf("/dev/parport0"))
            return 1;
        port.SetLine(2, 1);
        port.SetLine(3, 1);
        std::printf("status reads 0x%02X\n", port.ReadStatus(5));
    }
    std::printf("survived\n");
    return 0;
}

int hold()
{
    // SIGTERM is blocked before the port is taken, so a signal sent early stays pending rather
    // than ending the process with the port held.
    const sigset_t terminate = blockSigterm();
    std::optional<portio::OpenedPort> opened = openThePort();
    if (!opened)
        return 1;
    {
        const portio::PortBinding binding(std::move(opened->backend)); // let go after the controller restored
        ParPort port(ParPort::Start::AllLow, opened->base);
        port.SetLine(1, 1);
        std::printf("holding\n");
        // Stdout is flushed before the marker file exists, so anyone who sees the file also sees
        // "holding".
        std::fflush(stdout);
        std::ofstream("/tmp/tenvaro-holding") << "holding\n";
        awaitSigterm(terminate);
    }
    std::printf("restored\n");
    return 0;
}

int claim()
{
    std::optional<portio::OpenedPort> opened = openThePort();
    if (!opened)
        return 1;
    // The binding lives until the return, so the port is let go only after "claimed" has been
    // printed.
    const portio::PortBinding binding(std::move(opened->backend));
    std::printf("claimed\n");
    return 0;
}

} // namespace guest
