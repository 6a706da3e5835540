// The simulated port wearing a loopback plug: the status each plug and fault
// gives for output bytes, reckoned by hand from the connector's wiring; the
// variable's forms and refusals; and the port's file following the outputs,
// through the selector as the programs take it.
#include "SimulatedPlug.h"

#include "FakeEnvironment.h"
#include "PortError.h"
#include "SelectionOutcome.h"
#include "SimulatedPort.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using portio::PortError;
using portio::SimulatedPlug;
using Fault = SimulatedPlug::Fault;
using Bytes = std::vector<unsigned char>;

// Status bits: ACK 0x40, PE 0x20, SEL 0x10, ERR 0x08 follow their pins;
// BUSY's 0x80 is its pin's opposite; 0x07 are no input's.
struct StatusCase {
    const char* name;
    const char* plug;
    std::uint8_t data, control, status;
    std::uint8_t expected;
};

const StatusCase kStatusCases[] = {
    {"A, every output low: every input low, BUSY's bit set", "A", 0x00, 0x0C, 0x7F, 0x87},
    {"A, D0-D4 high: every input high, BUSY's bit clear", "A", 0x1F, 0x0C, 0x7F, 0x7F},
    {"A, D0 to ERROR", "A", 0x01, 0x0C, 0x7F, 0x8F},
    {"A, D1 to SELECT", "A", 0x02, 0x0C, 0x7F, 0x97},
    {"A, D2 to PAPER-OUT", "A", 0x04, 0x0C, 0x7F, 0xA7},
    {"A, D3 to ACK", "A", 0x08, 0x0C, 0x7F, 0xC7},
    {"A, D4 to BUSY: its bit clears", "A", 0x10, 0x0C, 0x7F, 0x07},
    {"A, D5-D7 and control reach no input", "A", 0xE0, 0x00, 0x7F, 0x87},
    {"A keeps the bits no input uses", "A", 0x00, 0x0C, 0x00, 0x80},
    {"A, D0 and D1 crossed: D0 reaches SELECT", "A,crossed=D0/D1", 0x01, 0x0C, 0x7F, 0x97},
    {"A, D0 and D1 crossed: D1 reaches ERROR", "A,crossed=D0/D1", 0x02, 0x0C, 0x7F, 0x8F},
    {"A, ERROR stuck high with every output low", "A,stuck-high=ERROR", 0x00, 0x0C, 0x7F, 0x8F},
    {"A, BUSY stuck low with every output high", "A,stuck-low=BUSY", 0x1F, 0x0C, 0x7F, 0xFF},
    {"B, control 0x0C: STROBE, AUTOFX and INIT high, SLCTIN low", "B", 0x00, 0x0C, 0x7F, 0xF7},
    {"B, control 0x04 and D0 high: every input high", "B", 0x01, 0x04, 0x7F, 0x7F},
    {"B, STROBE's wire stuck low", "B,stuck-low=STROBE", 0x00, 0x0C, 0x7F, 0xE7},
};

TEST(SimulatedPlug, StatusFollowsTheOutputsAsTheWiresTieThem)
{
    for (const StatusCase& c : kStatusCases) {
        SCOPED_TRACE(c.name);
        const std::optional<SimulatedPlug> plug = SimulatedPlug::parse(c.plug);
        ASSERT_TRUE(plug);
        EXPECT_EQ(plug->status(c.data, c.control, c.status), c.expected);
    }
}

struct ParseCase {
    const char* value;
    portio::LoopbackPlug::Wiring wiring;
    Fault fault;
    // For a fault: the plug's status with every output low, which shows
    // which wire the fault took.
    std::uint8_t allLow;
};

TEST(SimulatedPlug, TakesAWiringAndOneFaultByAnyPinOfItsWires)
{
    using W = portio::LoopbackPlug::Wiring;
    const ParseCase cases[] = {
        {"A", W::A, Fault::None, 0x87},
        {"b", W::B, Fault::None, 0xF7},
        {"a,CROSSED=2/13", W::A, Fault::Crossed, 0x87},
        {"A,stuck-high=15", W::A, Fault::StuckHigh, 0x8F},
        {"A,stuck-high=d0", W::A, Fault::StuckHigh, 0x8F},
        {"A,stuck-high=PAPER-OUT", W::A, Fault::StuckHigh, 0xA7},
        {"A,stuck-high=D3", W::A, Fault::StuckHigh, 0xC7},
        {"A,stuck-high=busy", W::A, Fault::StuckHigh, 0x07},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.value);
        const std::optional<SimulatedPlug> plug = SimulatedPlug::parse(c.value);
        ASSERT_TRUE(plug);
        EXPECT_EQ(plug->wiring(), c.wiring);
        EXPECT_EQ(plug->fault(), c.fault);
        EXPECT_EQ(plug->status(0x00, 0x0C, 0x7F), c.allLow);
    }
    EXPECT_FALSE(SimulatedPlug::parse(""));
}

TEST(SimulatedPlug, RefusesWhatItDoesNotTakeNamingTheVariable)
{
    for (const char* value : {"C", "AB", "A,", "A,crossed=D0", "A,crossed=D0/D0", "A,crossed=D0/ERROR",
                              "A,stuck-high=D7", "A,stuck-high=", "A,melted=D0", "B,stuck-low=D1", "A,crossed"}) {
        SCOPED_TRACE(value);
        try {
            (void)SimulatedPlug::parse(value);
            ADD_FAILURE() << "taken";
        } catch (const PortError& e) {
            EXPECT_EQ(e.kind(), PortError::Kind::BadConfiguration);
            EXPECT_EQ(e.problem(), PortError::Problem::BadValue);
            EXPECT_EQ(e.facts().variable, SimulatedPlug::kVariable);
            EXPECT_EQ(e.facts().value, value);
        }
    }
}

TEST(SimulatedPlug, ThePortsFileHoldsThePlugsStatusFromTheStartAndAfterEveryOutputWrite)
{
    TempDir dir;
    writeBytes(dir.file("port"), {0x5A, 0x7F, 0xE4});
    portio::SimulatedPort port(dir.file("port"), 0x378, portio::Links::Follow, SimulatedPlug::parse("A"));
    // D1, D3 and D4 high: SELECT, ACK and BUSY high.
    EXPECT_EQ(fileBytes(dir.file("port")), (Bytes{0x5A, 0x57, 0xE4}));
    port.write(0x378, 0x01);
    EXPECT_EQ(fileBytes(dir.file("port")), (Bytes{0x01, 0x8F, 0xE4}));
    EXPECT_EQ(port.read(0x379), 0x8F);
    port.emergencyWrite(0x378, 0x10);
    EXPECT_EQ(fileBytes(dir.file("port")), (Bytes{0x10, 0x07, 0xE4}));
    port.write(0x37A, 0x00); // no input of wiring A
    EXPECT_EQ(fileBytes(dir.file("port")), (Bytes{0x10, 0x07, 0x00}));
}

TEST(SimulatedPlug, TheSelectorPutsThePlugOnTheSimulatedPortOnly)
{
    TempDir dir;
    writeBytes(dir.file("port"), {0x00, 0x7F, 0x0C});
    FakeEnvironment env{{{"TENVARO_PORTIO", "sim"},
                         {"TENVARO_PORTIO_SIM", dir.file("port")},
                         {SimulatedPlug::kVariable, "A,stuck-low=ERROR"}}};
    SelectionOutcome chosen = selectOutcome(env.getter());
    ASSERT_TRUE(chosen.backend) << chosen.badConfiguration();
    chosen.backend->write(0x378, 0x1F);
    EXPECT_EQ(chosen.backend->read(0x379), 0x77); // every input high but ERROR
    chosen.backend.reset();

    env.values[SimulatedPlug::kVariable] = "A,stuck-low=D9";
    writeBytes(dir.file("port"), {0x00, 0x7F, 0x0C});
    const SelectionOutcome refused = selectOutcome(env.getter());
    EXPECT_EQ(refused.exitCode(), 2);
    ASSERT_TRUE(refused.failure);
    EXPECT_EQ(refused.failure->facts().variable, SimulatedPlug::kVariable);
    EXPECT_EQ(fileBytes(dir.file("port")), (Bytes{0x00, 0x7F, 0x0C})); // untouched
}

} // namespace
