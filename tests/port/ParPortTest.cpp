// The controller's exact port accesses, against a recording fake.
#include "FakePortFixture.h"

#include "FaultReport.h"
#include "ParPort.h"

#include <climits>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

class ParPortTest : public FakePortFixture {};

TEST_F(ParPortTest, ConstructionRecordsThenDrivesDataLowAndControlTo05)
{
    port->scriptReads(kData, {0xA5});
    port->scriptReads(kControl, {0xCC});
    ParPort parPort;
    EXPECT_EQ(port->calls(),
              (Calls{R(kData, 0xA5), R(kControl, 0xCC), W(kData, kStartData), W(kControl, kStartControl)}));
    EXPECT_EQ(parPort.SavedData(), 0xA5);
    EXPECT_EQ(parPort.SavedControl(), 0xCC);
    EXPECT_EQ(parPort.Base(), kData);
}

TEST_F(ParPortTest, DestructionWritesBackWhatConstructionFoundDataFirst)
{
    port->scriptReads(kData, {0x3C});
    port->scriptReads(kControl, {0xE4});
    {
        ParPort parPort;
        parPort.SetLine(4, 1);
        parPort.SetLine(11, 1);
        port->clearCalls();
    }
    EXPECT_EQ(port->calls(), restoreCalls(0x3C, 0xE4));
}

// Whichever of the ways to restore comes first writes the recorded values
// back; every later one, the destructor included, writes nothing more.
struct RestoreOnceCase {
    const char* name;
    void (*first)(ParPort&);
    void (*second)(ParPort&);
};

std::ostream& operator<<(std::ostream& out, const RestoreOnceCase& c) { return out << c.name; }

class RestoreOnceTest : public FakePortFixture, public ::testing::WithParamInterface<RestoreOnceCase> {};

TEST_P(RestoreOnceTest, TheFirstRestoresAndNothingElseIsWritten)
{
    port->scriptReads(kData, {0x5A});
    port->scriptReads(kControl, {0xE4});
    {
        ParPort parPort;
        parPort.SetLine(1, 1);
        port->clearCalls();
        GetParam().first(parPort);
        EXPECT_EQ(port->calls(), restoreCalls(0x5A, 0xE4));
        GetParam().second(parPort);
    }
    EXPECT_EQ(port->calls(), restoreCalls(0x5A, 0xE4));
}

// The restored notice as a test sees it: how many port calls had been made
// each time it was told.
const portio::RecordingPort* noticedPort = nullptr;
std::vector<std::size_t> noticedAfter;

void recordNotice() noexcept { noticedAfter.push_back(noticedPort->calls().size()); }

// A controller with the notice set, one line set high, then `end` run on it
// and the controller destroyed: noticedAfter, counted from before `end`.
std::vector<std::size_t> noticesAround(portio::RecordingPort* port, const std::function<void(ParPort&)>& end)
{
    noticedPort = port;
    noticedAfter.clear();
    {
        ParPort parPort;
        parPort.SetRestoredNotice(recordNotice);
        parPort.SetLine(1, 1);
        port->clearCalls();
        end(parPort);
    }
    return noticedAfter;
}

TEST_P(RestoreOnceTest, TheNoticeIsToldOnceRightAfterTheRestoringWrites)
{
    EXPECT_EQ(noticesAround(port,
                            [](ParPort& p) {
                                GetParam().first(p);
                                GetParam().second(p);
                            }),
              std::vector<std::size_t>{2});
}

TEST_F(ParPortTest, TheDestructorsRestoreTellsTheNoticeAfterItsWrites)
{
    EXPECT_EQ(noticesAround(port, [](ParPort&) { EXPECT_EQ(noticedAfter.size(), 0u) << "told before any restore"; }),
              std::vector<std::size_t>{2});
}

INSTANTIATE_TEST_SUITE_P(
    Ways, RestoreOnceTest,
    ::testing::Values(RestoreOnceCase{"Restore_then_RestoreFromSignal", [](ParPort& p) { p.Restore(); },
                                      [](ParPort& p) { p.RestoreFromSignal(); }},
                      RestoreOnceCase{"RestoreFromSignal_then_Restore", [](ParPort& p) { p.RestoreFromSignal(); },
                                      [](ParPort& p) { p.Restore(); }},
                      RestoreOnceCase{"Restore_twice", [](ParPort& p) { p.Restore(); },
                                      [](ParPort& p) { p.Restore(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ParPortTest, ASignalAfterTheBackendWasTakenAwayWritesNothing)
{
    // The port's lock goes with its backend: a restore from a signal handler
    // after that must not reach the port.
    ParPort parPort;
    auto taken = portio::install(nullptr);
    port->clearCalls();
    parPort.RestoreFromSignal();
    EXPECT_EQ(port->calls(), Calls{});
    portio::install(std::move(taken));
}

// A recording read at start that fails: the start goes on (all lines low),
// but the register it could not read is never written back, by any way of
// restoring, and the start and the end say so.
struct UnrecordedCase {
    const char* name;
    bool dataFails;
    bool controlFails;
    std::function<void(ParPort&)> restore;
};

std::ostream& operator<<(std::ostream& out, const UnrecordedCase& c) { return out << c.name; }

class UnrecordedTest : public FakePortFixture, public ::testing::WithParamInterface<UnrecordedCase> {
protected:
    void SetUp() override
    {
        FakePortFixture::SetUp();
        portio::setFaultHandler([this](const std::string& message) { faults.push_back(message); });
    }
    void TearDown() override
    {
        portio::setFaultHandler(nullptr);
        // Each fault is told once per process: the next case may meet it again.
        for (const std::string& fault : faults)
            portio::endFault(fault);
        FakePortFixture::TearDown();
    }
    std::vector<std::string> faults;
};

TEST_P(UnrecordedTest, TheRegisterThatCouldNotBeReadIsNeverWrittenBack)
{
    const UnrecordedCase& c = GetParam();
    c.dataFails ? port->scriptFailedRead(kData) : port->scriptReads(kData, {0x3C});
    c.controlFails ? port->scriptFailedRead(kControl) : port->scriptReads(kControl, {0xE4});
    ParPort parPort;
    EXPECT_EQ(parPort.DataRecorded(), !c.dataFails);
    EXPECT_EQ(parPort.ControlRecorded(), !c.controlFails);
    // The start still drives every line low.
    EXPECT_EQ(Calls(port->calls().begin() + 2, port->calls().end()),
              (Calls{W(kData, kStartData), W(kControl, kStartControl)}));
    ASSERT_EQ(faults.size(), 1u) << "the start told nothing";
    EXPECT_EQ(faults[0], parPort.StartFault());

    port->clearCalls();
    c.restore(parPort);
    Calls expected;
    if (!c.dataFails)
        expected.push_back(W(kData, 0x3C));
    if (!c.controlFails)
        expected.push_back(W(kControl, 0xE4));
    EXPECT_EQ(port->calls(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Reads, UnrecordedTest,
    ::testing::Values(
        UnrecordedCase{"control_then_Restore", false, true, [](ParPort& p) { p.Restore(); }},
        UnrecordedCase{"data_then_Restore", true, false, [](ParPort& p) { p.Restore(); }},
        UnrecordedCase{"both_then_Restore", true, true, [](ParPort& p) { p.Restore(); }},
        UnrecordedCase{"control_then_RestoreFromSignal", false, true, [](ParPort& p) { p.RestoreFromSignal(); }},
        UnrecordedCase{"data_then_RestoreFromSignal", true, false, [](ParPort& p) { p.RestoreFromSignal(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ParPortTest, BothRegistersRecordedMeansNoStartFault)
{
    ParPort parPort;
    EXPECT_TRUE(parPort.DataRecorded());
    EXPECT_TRUE(parPort.ControlRecorded());
    EXPECT_EQ(parPort.StartFault(), "");
}

TEST_F(ParPortTest, LastReadFailedFollowsEachRead)
{
    ParPort parPort;
    port->scriptFailedRead(kData);
    parPort.SetLine(1, 1);
    EXPECT_TRUE(parPort.LastReadFailed());
    parPort.SetLine(1, 1);
    EXPECT_FALSE(parPort.LastReadFailed());
    port->scriptFailedRead(kStatus);
    parPort.ReadStatus(0);
    EXPECT_TRUE(parPort.LastReadFailed());
}

struct SetLineCase {
    std::uint32_t line;
    std::int32_t state;
    std::uint8_t found; // what the line's register reads
    std::uint32_t address;
    std::optional<std::uint8_t> written;
};

std::ostream& operator<<(std::ostream& out, const SetLineCase& c)
{
    out << "SetLine(" << c.line << ", " << c.state << ") on 0x" << std::hex << int(c.found);
    if (c.written)
        out << " writes 0x" << int(*c.written);
    return out << std::dec;
}

class SetLineTest : public FakePortFixture, public ::testing::WithParamInterface<SetLineCase> {};

TEST_P(SetLineTest, ReadsTheLinesRegisterOnceAndWritesTheMaskedByte)
{
    const SetLineCase& c = GetParam();
    ParPort parPort;
    port->clearCalls();
    port->scriptReads(c.address, {c.found});

    parPort.SetLine(c.line, c.state);

    Calls expected{R(c.address, c.found)};
    if (c.written)
        expected.push_back(W(c.address, *c.written));
    EXPECT_EQ(port->calls(), expected);
    EXPECT_EQ(parPort.LastRead(), c.found) << "lastRead keeps the byte read, not the one written";
}

// Every line in both states from both all-zero and all-one registers, so that
// each mask shows both which bit it moves and which way; then single clicks
// from the registers the start leaves (data 0x00, control 0x05) and from a
// data byte with its outer bits high.
const SetLineCase kSetLineCases[] = {
    // line 0, strobe (pin 1): control bit 0, inverted
    {0, 0, 0x00, kControl, 0x01},
    {0, 0, 0xFF, kControl, 0xFF},
    {0, 1, 0x00, kControl, 0x00},
    {0, 1, 0xFF, kControl, 0xFE},
    // lines 1..8, data bits 0..7 (pins 2..9)
    {1, 0, 0xFF, kData, 0xFE},
    {1, 1, 0x00, kData, 0x01},
    {2, 0, 0xFF, kData, 0xFD},
    {2, 1, 0x00, kData, 0x02},
    {3, 0, 0xFF, kData, 0xFB},
    {3, 1, 0x00, kData, 0x04},
    {4, 0, 0xFF, kData, 0xF7},
    {4, 1, 0x00, kData, 0x08},
    {5, 0, 0xFF, kData, 0xEF},
    {5, 1, 0x00, kData, 0x10},
    {6, 0, 0xFF, kData, 0xDF},
    {6, 1, 0x00, kData, 0x20},
    {7, 0, 0xFF, kData, 0xBF},
    {7, 1, 0x00, kData, 0x40},
    {8, 0, 0xFF, kData, 0x7F},
    {8, 1, 0x00, kData, 0x80},
    {8, 0, 0x00, kData, 0x00},
    {8, 1, 0xFF, kData, 0xFF},
    // line 9, auto feed (pin 14): control bit 1, inverted
    {9, 0, 0x00, kControl, 0x02},
    {9, 1, 0xFF, kControl, 0xFD},
    // line 10, initialise (pin 16): control bit 2, plain
    {10, 0, 0xFF, kControl, 0xFB},
    {10, 1, 0x00, kControl, 0x04},
    // line 11, select in (pin 17): control bit 3, inverted
    {11, 0, 0x00, kControl, 0x08},
    {11, 1, 0xFF, kControl, 0xF7},
    // a line moved from the registers as the start leaves them, or from data 0x81
    {8, 1, 0x00, kData, 0x80},
    {1, 0, 0x81, kData, 0x80},
    {0, 1, 0x05, kControl, 0x04},
    {0, 0, 0x05, kControl, 0x05},
    {9, 0, 0x05, kControl, 0x07},
    {10, 0, 0x05, kControl, 0x01},
    {11, 1, 0x05, kControl, 0x05},
    {11, 0, 0x05, kControl, 0x0D},
    // control bits 4..7 go back exactly as read
    {10, 1, 0xE0, kControl, 0xE4},
    {0, 0, 0xC0, kControl, 0xC1},
    // states other than 0 and 1 read and write nothing
    {3, 2, 0x5A, kData, std::nullopt},
    {3, 256, 0x5A, kData, std::nullopt},
    {3, -1, 0x5A, kData, std::nullopt},
    {0, INT_MIN, 0x0B, kControl, std::nullopt},
    {11, INT_MAX, 0x0B, kControl, std::nullopt},
};
INSTANTIATE_TEST_SUITE_P(LineTable, SetLineTest, ::testing::ValuesIn(kSetLineCases));

class NoSuchLineTest : public FakePortFixture, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(NoSuchLineTest, MakesNoPortAccessAtAll)
{
    ParPort parPort;
    port->clearCalls();
    for (std::int32_t state : {0, 1, 2})
        parPort.SetLine(GetParam(), state);
    EXPECT_TRUE(port->calls().empty());
}

INSTANTIATE_TEST_SUITE_P(AboveEleven, NoSuchLineTest,
                         ::testing::Values(12u, 13u, 255u, 0x80000000u, static_cast<std::uint32_t>(-1)));

TEST_F(ParPortTest, AllLinesLowOnAReadBackPortEndsAtData00Control0B)
{
    port->preset(kData, 0x9C);
    port->preset(kControl, 0x04);
    ParPort parPort;
    port->clearCalls();
    for (std::uint32_t line = 0; line < 12; ++line)
        parPort.SetLine(line, 0);

    EXPECT_EQ(port->calls(), twelveLinesLowFromStart());
    EXPECT_EQ(port->registerValue(kData), 0x00);
    EXPECT_EQ(port->registerValue(kControl), 0x0B);
}

TEST_F(ParPortTest, AReadThatFailsWritesNothingAndTheNextCallReadsAgain)
{
    ParPort parPort;
    port->clearCalls();
    port->scriptFailedRead(kData);
    parPort.SetLine(4, 1);
    EXPECT_EQ(port->calls(), (Calls{R(kData, 0xFF)})) << "a guessed byte was written back";
    parPort.SetLine(4, 1);
    EXPECT_EQ(port->calls(), (Calls{R(kData, 0xFF), R(kData, 0x00), W(kData, 0x08)}));
}

struct StatusCase {
    std::uint32_t input;
    std::uint8_t status;
    std::uint8_t expected;
};

std::ostream& operator<<(std::ostream& out, const StatusCase& c)
{
    return out << "ReadStatus(" << c.input << ") on 0x" << std::hex << int(c.status) << std::dec;
}

class ReadStatusTest : public FakePortFixture, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(ReadStatusTest, ReadsTheStatusRegisterOnce)
{
    const StatusCase& c = GetParam();
    ParPort parPort;
    port->clearCalls();
    port->scriptReads(kStatus, {c.status});
    EXPECT_EQ(parPort.ReadStatus(c.input), c.expected);
    EXPECT_EQ(port->calls(), (Calls{R(kStatus, c.status)}));
    EXPECT_EQ(parPort.LastRead(), c.status);
}

const StatusCase kStatusCases[] = {
    // pin 10 ack (bit 6), pin 11 busy (bit 7), pin 12 paper end (bit 5),
    // pin 13 select (bit 4), pin 15 error (bit 3); each alone, then each absent
    {0, 0x40, 1},
    {1, 0x80, 1},
    {2, 0x20, 1},
    {3, 0x10, 1},
    {4, 0x08, 1},
    {0, 0xBF, 0},
    {1, 0x7F, 0},
    {2, 0xDF, 0},
    {3, 0xEF, 0},
    {4, 0xF7, 0},
    {4, 0x04, 0}, // bit 2 is no input
    // any other input yields the whole byte
    {5, 0x5F, 0x5F},
    {6, 0x00, 0x00},
    {0xFFFFFFFF, 0xD8, 0xD8},
};
INSTANTIATE_TEST_SUITE_P(Inputs, ReadStatusTest, ::testing::ValuesIn(kStatusCases));

TEST_F(ParPortTest, InPortAndOutPortAreOneCallEachAtTheGivenAddress)
{
    ParPort parPort;
    port->clearCalls();
    port->scriptReads(0x3BE, {0x42});
    EXPECT_EQ(parPort.InPort(0x3BE), 0x42);
    parPort.OutPort(0x27A, 0x99);
    EXPECT_EQ(port->calls(), (Calls{R(0x3BE, 0x42), W(0x27A, 0x99)}));
}

} // namespace
