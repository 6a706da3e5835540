// The controller on a chosen port: every access it makes to 0x378-0x37A
// lands on the same register of the chosen port, through the recording fake
// and through the simulated port chosen from the environment; the trace keeps
// showing the controller's addresses, and on 0x378 nothing differs from a
// controller talking to the port directly.
#include "BackendSelector.h"
#include "BackendSlot.h"
#include "ControllerCalls.h"
#include "ParPort.h"
#include "PortText.h"
#include "RecordingPort.h"
#include "RemappedPort.h"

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

constexpr std::uint32_t kController = kData; // the first register the controller addresses
constexpr std::uint8_t kFound[PortLayout::kRegisterCount] = {0xA5, 0x5F, 0x0C}; // data, status, control

// A controller's whole life: start, every line high and low, a state that
// only reads, the status bits and byte, and the restore.
void controllerSession()
{
    ParPort port;
    for (std::uint32_t line = 0; line < ParPort::kLineCount; ++line) {
        port.SetLine(line, 1);
        port.SetLine(line, 0);
    }
    port.SetLine(3, 2);
    port.ReadStatus(0);
    port.ReadStatus(5);
}

// The calls `backend` saw during a session, with it in place of the port.
template <typename Backend>
std::vector<PortCall> sessionThrough(std::unique_ptr<Backend> backend, const RecordingPort& recorder)
{
    auto previous = portio::install(std::move(backend));
    controllerSession();
    // Back in place of the previous one; kept until the calls are copied.
    const std::unique_ptr<portio::PortBackend> used = portio::install(std::move(previous));
    return recorder.calls();
}

std::unique_ptr<RecordingPort> portAt(std::uint32_t base)
{
    auto port = std::make_unique<RecordingPort>();
    for (std::uint32_t offset = 0; offset < PortLayout::kRegisterCount; ++offset)
        port->preset(base + offset, kFound[offset]);
    return port;
}

std::vector<PortCall> directSession()
{
    auto port = portAt(kController);
    const RecordingPort& recorder = *port;
    return sessionThrough(std::move(port), recorder);
}

const std::uint32_t kBases[] = {0x378, 0x278, 0x3BC, 0xD010, 0xCC00, 0x0000, 0xFFF8};

class ChosenBase : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(ChosenBase, EveryControllerAccessLandsOnTheSameRegisterOfTheChosenPort)
{
    const std::uint32_t base = GetParam();
    auto port = portAt(base);
    const RecordingPort& recorder = *port;
    const std::vector<PortCall> seen =
        sessionThrough(std::make_unique<portio::RemappedPort>(std::move(port), base), recorder);

    std::vector<PortCall> expected = directSession();
    ASSERT_GT(expected.size(), 40u);
    for (PortCall& call : expected)
        call.address = call.address - kController + base;
    EXPECT_EQ(seen, expected);
}

TEST_P(ChosenBase, AddressesOutsideTheControllersRegistersReachNoPort)
{
    const std::uint32_t base = GetParam();
    auto port = portAt(base);
    const RecordingPort& recorder = *port;
    portio::RemappedPort remapped(std::move(port), base);
    for (std::uint32_t address : {0x377u, 0x37Bu, 0x37Fu, 0x278u, 0x3BCu, base, base + 2, 0u, 0xFFFFFFFFu}) {
        if (address >= kController && address < kController + PortLayout::kRegisterCount)
            continue;
        EXPECT_EQ(remapped.read(address), 0xFF) << std::hex << address;
        remapped.write(address, 0x00);
    }
    EXPECT_TRUE(recorder.calls().empty());
}

// A crash ends the process from its signal handler: the restore written
// there must reach the chosen port as a normal one does.
TEST_P(ChosenBase, TheRestoreFromASignalHandlerLandsOnTheChosenPort)
{
    const std::uint32_t base = GetParam();
    auto port = portAt(base);
    const RecordingPort& recorder = *port;
    auto previous = portio::install(std::make_unique<portio::RemappedPort>(std::move(port), base));
    {
        ParPort controller;
        controller.SetLine(1, 1);
        controller.RestoreFromSignal();
        const std::vector<PortCall> calls = recorder.calls();
        ASSERT_GE(calls.size(), 2u);
        const std::vector<PortCall> restore(calls.end() - 2, calls.end());
        EXPECT_EQ(restore, restoreCalls(kFound[PortLayout::kDataOffset], kFound[PortLayout::kControlOffset], base));
    }
    portio::install(std::move(previous));
}

// Through the selector, as the application chooses: the simulated port for
// TENVARO_PORT=base, traced.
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
    SelectionOutcome chosen = selectOutcome(env.getter(), paths);
    EXPECT_TRUE(chosen.backend) << chosen.badConfiguration();
    if (!chosen.backend)
        return {};
    auto previous = portio::install(std::move(chosen.backend));
    controllerSession();
    portio::install(std::move(previous)); // closes the file and the trace
    return {fileText(dir.file("trace")), fileBytes(dir.file("port"))};
}

TEST_P(ChosenBase, TheSimulatedPortKeepsTheTraceAndTheRegistersOfAControllerOn0x378)
{
    const std::string value = portio::hexAddress(GetParam());
    const SimulatedRun today = simulatedSession("");
    ASSERT_EQ(today.trace.rfind("R 0x378 0xA5\nR 0x37A 0x0C\nW 0x378 0x00\nW 0x37A 0x05\n", 0), 0u) << today.trace;
    ASSERT_NE(today.trace.find("R 0x379 0x5F\n"), std::string::npos) << today.trace;

    const SimulatedRun chosen = simulatedSession(value);
    EXPECT_EQ(chosen.trace, today.trace);
    EXPECT_EQ(chosen.file, today.file);
}

INSTANTIATE_TEST_SUITE_P(Bases, ChosenBase, ::testing::ValuesIn(kBases), [](const auto& info) {
    char name[16];
    std::snprintf(name, sizeof name, "0x%04X", unsigned(info.param));
    return std::string(name);
});

TEST(ChosenBase0x378, IsByteForByteAControllerTalkingToThePortDirectly)
{
    auto port = portAt(kController);
    const RecordingPort& recorder = *port;
    EXPECT_EQ(sessionThrough(std::make_unique<portio::RemappedPort>(std::move(port), kController), recorder),
              directSession());
}

} // namespace
