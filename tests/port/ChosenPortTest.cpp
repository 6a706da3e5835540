// The controller on a chosen port: given the port's base, it addresses that
// port's registers and no others, through the recording fake and through the
// simulated port chosen from the environment, the restore from a signal
// handler included; on every base it makes the same accesses as on 0x378.
#include "BackendSelector.h"
#include "BackendSlot.h"
#include "ControllerCalls.h"
#include "ParPort.h"
#include "PortText.h"
#include "RecordingPort.h"

#include "FakeEnvironment.h"
#include "SelectionOutcome.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

using portio::PortLayout;
using portio::RecordingPort;

constexpr std::uint8_t kFound[PortLayout::kRegisterCount] = {0xA5, 0x5F, 0x0C}; // data, status, control

// A controller's whole life on the port at `base`: start, every line high
// and low, a state that only reads, the status bits and byte, and the
// restore.
void controllerSession(std::uint32_t base)
{
    ParPort port(ParPort::Start::AllLow, base);
    for (std::uint32_t line = 0; line < ParPort::kLineCount; ++line) {
        port.SetLine(line, 1);
        port.SetLine(line, 0);
    }
    port.SetLine(3, 2);
    port.ReadStatus(0);
    port.ReadStatus(5);
}

std::unique_ptr<RecordingPort> portAt(std::uint32_t base)
{
    auto port = std::make_unique<RecordingPort>();
    for (std::uint32_t offset = 0; offset < PortLayout::kRegisterCount; ++offset)
        port->preset(base + offset, kFound[offset]);
    return port;
}

// The calls a controller on `base` made, recorded.
std::vector<PortCall> sessionOn(std::uint32_t base)
{
    auto port = portAt(base);
    const RecordingPort& recorder = *port;
    auto previous = portio::install(std::move(port));
    controllerSession(base);
    // Back in place of the previous one; kept until the calls are copied.
    const std::unique_ptr<portio::PortBackend> used = portio::install(std::move(previous));
    return recorder.calls();
}

const std::uint32_t kBases[] = {0x378, 0x278, 0x3BC, 0xD010, 0xCC00, 0x0000, 0xFFF8};

class ChosenBase : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(ChosenBase, EveryAccessLandsOnTheSameRegisterOfTheChosenPortAsOn0x378)
{
    const std::uint32_t base = GetParam();
    const std::vector<PortCall> seen = sessionOn(base);

    std::vector<PortCall> expected = sessionOn(kData);
    ASSERT_GT(expected.size(), 40u);
    for (PortCall& call : expected)
        call.address = call.address - kData + base;
    EXPECT_EQ(seen, expected);
    for (const PortCall& call : seen)
        EXPECT_LT(call.address - base, PortLayout::kRegisterCount) << std::hex << call.address;
}

// A crash ends the process from its signal handler: the restore written
// there must reach the chosen port as a normal one does.
TEST_P(ChosenBase, TheRestoreFromASignalHandlerLandsOnTheChosenPort)
{
    const std::uint32_t base = GetParam();
    auto port = portAt(base);
    const RecordingPort& recorder = *port;
    auto previous = portio::install(std::move(port));
    {
        ParPort controller(ParPort::Start::AllLow, base);
        controller.SetLine(1, 1);
        controller.RestoreFromSignal();
        const std::vector<PortCall> calls = recorder.calls();
        ASSERT_GE(calls.size(), 2u);
        const std::vector<PortCall> restore(calls.end() - 2, calls.end());
        EXPECT_EQ(restore, restoreCalls(kFound[PortLayout::kDataOffset], kFound[PortLayout::kControlOffset], base));
    }
    portio::install(std::move(previous));
}

// Through the selector, as the programs choose: the simulated port for
// TENVARO_PORT=base, traced, with the controller on the base it names.
struct SimulatedRun {
    std::string trace;
    std::vector<unsigned char> file;
};

SimulatedRun simulatedSession(const std::string& chosenPort)
{
    TempDir dir;
    writeBytes(dir.file("port"), {kFound[0], kFound[1], kFound[2]});
    FakeEnvironment env{{{"TENVARO_PORTIO", "sim"},
                         {"TENVARO_PORTIO_SIM", dir.file("port")},
                         {"TENVARO_PORTIO_TRACE", dir.file("trace")}}};
    if (!chosenPort.empty())
        env.values["TENVARO_PORT"] = chosenPort;
    portio::SystemPaths paths{dir.file("proc"), dir.file("dev"), dir.file("proc"), dir.file("")};
    portio::Selection chosen;
    try {
        chosen = portio::BackendSelector::select(env.getter(), paths);
    } catch (const portio::PortError& refused) {
        ADD_FAILURE() << refused.what();
        return {};
    }
    auto previous = portio::install(std::move(chosen.backend));
    controllerSession(chosen.base);
    portio::install(std::move(previous)); // closes the file and the trace
    return {fileText(dir.file("trace")), fileBytes(dir.file("port"))};
}

// The trace with every address moved from 0x378's registers onto `base`'s.
std::string movedTo(const std::string& trace, std::uint32_t base)
{
    std::string moved = trace;
    for (std::uint32_t offset = 0; offset < PortLayout::kRegisterCount; ++offset) {
        const std::string from = portio::hexAddress(kData + offset) + " ";
        const std::string to = portio::hexAddress(base + offset) + " ";
        for (std::size_t at = 0; (at = moved.find(from, at)) != std::string::npos; at += to.size())
            moved.replace(at, from.size(), to);
    }
    return moved;
}

TEST_P(ChosenBase, TheSimulatedPortTracesTheChosenPortsAddressesAndKeepsItsRegisters)
{
    const std::uint32_t base = GetParam();
    const SimulatedRun today = simulatedSession("");
    ASSERT_EQ(today.trace.rfind("R 0x378 0xA5\nR 0x37A 0x0C\nW 0x378 0x00\nW 0x37A 0x05\n", 0), 0u) << today.trace;
    ASSERT_NE(today.trace.find("R 0x379 0x5F\n"), std::string::npos) << today.trace;

    const SimulatedRun chosen = simulatedSession(portio::hexAddress(base));
    EXPECT_EQ(chosen.trace, movedTo(today.trace, base));
    EXPECT_EQ(chosen.file, today.file);
}

INSTANTIATE_TEST_SUITE_P(Bases, ChosenBase, ::testing::ValuesIn(kBases), [](const auto& info) {
    char name[16];
    std::snprintf(name, sizeof name, "0x%04X", unsigned(info.param));
    return std::string(name);
});

} // namespace
