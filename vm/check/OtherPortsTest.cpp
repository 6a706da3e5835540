// Checks of the boots of machines whose parallel ports are not the one port
// at 0x378 (ports.sh, init-ports.sh): a single port at 0x278 or at a PCI
// card's base is driven by default, saying so in one line, and when chosen,
// through ppdev and directly, with the construction, every click and the
// restore reaching that port; tenvaro-lines reads it by default too, saying
// so in its own name; 0x378 asked for by name is explained; and with two
// ports, a Tenvaro on each, ended by SIGTERM, leaves each port as it found it
// and never touches the other's. tenvaro-lines check on 0x378 and on 0xD010
// with the printer driver on it: each port's base, driver, modes, interrupt
// and holder, each way's verdict for root, for a user with nothing and for
// that user given the device; and --timing through each way, writing only
// its line and leaving the port as found.
#include "CaseText.h"
#include "OnThePort.h"
#include "PortModel.h"
#include "Scenario.h"
#include "VmRun.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>

namespace {

using namespace vm;

// The name as written, not a std::string made for the call: the compiler
// would take that for a temporary the returned run could outlive.
const vm::VmRun& machine(const char* name) { return vm::VmRun::of(std::string(TENVARO_VM_RUNS) + "/" + name); }

std::string hex(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", unsigned(value));
    return text;
}

// Writes the controller asked for at 0x378-0x37A, as they land on `base`.
std::vector<RegisterWrite> movedTo(std::vector<RegisterWrite> writes, std::uint32_t base)
{
    for (RegisterWrite& write : writes)
        write.address = write.address - PortModel::kData + base;
    return writes;
}

// ---- One port, elsewhere than 0x378 ----

struct OnePortCase {
    const char* machine;
    std::uint32_t base;
};

std::ostream& operator<<(std::ostream& out, const OnePortCase& c) { return out << c.machine; }

class OnePortElsewhere : public ::testing::TestWithParam<OnePortCase> {
protected:
    const vm::CaseResult& result(const std::string& name)
    {
        const vm::CaseResult* found = machine(GetParam().machine).caseResult(name);
        if (!found)
            throw std::runtime_error("the guest did not run case " + name);
        return *found;
    }
    std::vector<IoAccess> accesses(const std::string& name)
    {
        auto found = machine(GetParam().machine).caseAccesses(name);
        if (!found)
            throw std::runtime_error("no markers around case " + name + " in the port log");
        return *found;
    }
    std::string base() const { return hex(GetParam().base); }
};

TEST_P(OnePortElsewhere, The0x378AskedForIsExplainedListingThePortAndNothingIsTouched)
{
    const vm::CaseResult& fallback = result("missing-auto");
    const std::string output = allOutput(fallback);
    EXPECT_EQ(fallback.exitCode, 0) << output;
    // The notice's facts: the port asked for, and the one there is, with how to choose it.
    for (const std::string& part :
         {std::string("notice: "), std::string("0x378"), "TENVARO_PORT=" + base() + ": /dev/parport0, free"})
        EXPECT_TRUE(contains(output, part)) << "missing \"" << part << "\" in\n" << output;
    EXPECT_EQ(writesTo(accesses("missing-auto"), GetParam().base), std::vector<RegisterWrite>{});
}

struct Chosen {
    const char* guestCase;
    Way way;
    bool byDefault; // TENVARO_PORT unset: one line names the port
};

TEST_P(OnePortElsewhere, ChosenByBaseOrDeviceEachWayDrivesThatPortAndRestoresIt)
{
    std::string pulses;
    // In the order the guest runs them.
    for (const Chosen& chosen :
         {Chosen{"default-auto", Way::Ppdev, true}, Chosen{"chosen-ppdev", Way::Ppdev, false},
          Chosen{"chosen-direct", Way::Direct, false}, Chosen{"device-ppdev", Way::Ppdev, false},
          Chosen{"default-ppdev", Way::Ppdev, true}, Chosen{"default-direct", Way::Direct, true}}) {
        SCOPED_TRACE(std::string("case ") + chosen.guestCase);
        const vm::CaseResult& session = result(chosen.guestCase);
        EXPECT_EQ(session.exitCode, 0) << allOutput(session);
        EXPECT_EQ(lineStarting(session, "notice:"), "");
        // Direct access as root adds its own line on stderr; the port's is
        // the one naming it.
        std::vector<std::string> said;
        for (const std::string& line : linesStarting(session, "Tenvaro: ")) {
            if (contains(line, "/dev/parport0 at " + base()))
                said.push_back(line);
        }
        EXPECT_EQ(said.size(), chosen.byDefault ? 1u : 0u) << allOutput(session);
        if (chosen.byDefault && !said.empty()) {
            EXPECT_TRUE(contains(said[0], "TENVARO_PORT")) << said[0];
        }
        EXPECT_EQ(lineStarting(session, "released"), "released");

        std::uint8_t data = 0;
        std::uint8_t control = 0;
        ASSERT_TRUE(foundIn(session.trace, data, control, GetParam().base))
            << "the trace does not show the chosen port's addresses";
        const char pulse = pulseOf(session);
        ASSERT_NE(pulse, 0) << "the session named no pulse\n" << allOutput(session);
        pulses += pulse;
        PortModel model(chosen.way, data, control);
        const std::vector<RegisterWrite> asked = model.sessionWrites(vm::scenarioSteps(pulse));
        EXPECT_EQ(traceWrites(session.trace, GetParam().base), asked) << "the trace should show the chosen port";

        const OnThePort port(accesses(chosen.guestCase), GetParam().base);
        if (chosen.way == Way::Direct) {
            EXPECT_FALSE(port.claim.empty()) << "direct access did not claim the port's device";
        }
        const std::vector<RegisterWrite> expected = movedTo(model.onTheWire(asked, port.kernelBits()), GetParam().base);
        EXPECT_EQ(port.program, expected);
        // Spelled out: the start, a click, and the restore, on this port.
        ASSERT_GE(port.program.size(), 5u);
        EXPECT_EQ(port.program[0], (RegisterWrite{GetParam().base, 0x00}));
        EXPECT_EQ(port.program[1].address, GetParam().base + 2);
        EXPECT_EQ(port.program[2].address, GetParam().base + 2) << "strobe high: the first click";
        EXPECT_EQ(port.program[port.program.size() - 2], (RegisterWrite{GetParam().base, data}));
    }
    EXPECT_EQ(machine(GetParam().machine).printed(), pulses);
}

TEST_P(OnePortElsewhere, AnExplicitWayOnTheMissing0x378NamesThePortThatExists)
{
    for (const char* name : {"missing-ppdev", "missing-direct"}) {
        const vm::CaseResult& refused = result(name);
        EXPECT_EQ(refused.exitCode, 1) << allOutput(refused);
        const std::string failure = lineStarting(refused, "failure: ");
        // Its facts: the port asked for, the way, and the port there is instead.
        for (const std::string& part :
             {std::string(" base=0x378"), std::string("through TENVARO_PORTIO="), "instead=/dev/parport0@" + base()})
            EXPECT_TRUE(contains(failure, part)) << "missing \"" << part << "\" in\n" << failure;
        EXPECT_EQ(writesTo(accesses(name), GetParam().base), std::vector<RegisterWrite>{});
    }
}

// The real program, started with nothing set: it drives the port there
// is, says which in one line on stderr, and puts it back on SIGTERM.
TEST_P(OnePortElsewhere, TenvaroWithNothingSetDrivesThePortThereIsSayingWhichInOneLine)
{
    const vm::CaseResult& app = result("default-app");
    EXPECT_EQ(app.exitCode, 0) << allOutput(app);
    EXPECT_EQ(lineStarting(app, "window not up"), "");
    const std::vector<std::string> said = linesStarting(app, "stderr: ");
    ASSERT_EQ(said.size(), 1u) << allOutput(app);
    EXPECT_EQ(said[0].rfind("Tenvaro: ", 0), 0u) << said[0];
    EXPECT_TRUE(contains(said[0], "/dev/parport0 at " + base())) << said[0];

    std::uint8_t data = 0;
    std::uint8_t control = 0;
    ASSERT_TRUE(foundIn(app.trace, data, control, GetParam().base)) << "the trace shows the chosen port";
    EXPECT_EQ(int(data), putBefore(app, GetParam().base));
    PortModel model(Way::Ppdev, data, control);
    const std::vector<RegisterWrite> asked = model.sessionWrites(vm::everyLineLow());
    EXPECT_EQ(traceWrites(app.trace, GetParam().base), asked);
    const OnThePort port(accesses("default-app"), GetParam().base);
    EXPECT_EQ(port.program, movedTo(model.onTheWire(asked, port.kernelBits()), GetParam().base));
}

TEST_P(OnePortElsewhere, TenvaroLinesWithNothingSetReadsThePortThereIsSayingWhichInItsOwnName)
{
    const vm::CaseResult& lines = result("default-lines");
    EXPECT_EQ(lines.exitCode, 0) << allOutput(lines);
    const std::vector<std::string> said = linesStarting(lines, "stderr: ");
    ASSERT_EQ(said.size(), 1u) << allOutput(lines);
    EXPECT_EQ(said[0].rfind("tenvaro-lines: ", 0), 0u) << said[0];
    EXPECT_TRUE(contains(said[0], "/dev/parport0 at " + base())) << said[0];
    // The byte put on the data lines before it ran (0x3C: D2 to D5 high).
    const std::vector<std::string> read = linesStarting(lines, "stdout: D");
    EXPECT_EQ(read, (std::vector<std::string>{"0=0", "1=0", "2=1", "3=1", "4=1", "5=1", "6=0", "7=0"}))
        << allOutput(lines);
}

INSTANTIATE_TEST_SUITE_P(Machines, OnePortElsewhere,
                         ::testing::Values(OnePortCase{"only278", 0x278}, OnePortCase{"pcid010", 0xD010}),
                         [](const auto& info) { return std::string(info.param.machine); });

// ---- A serial port's base taken for a parallel port's ----

// Accesses to the first serial port's data, interrupt and FIFO registers,
// where a port's three registers at 0x3F8 would be.
std::size_t serialAccesses(const std::vector<IoAccess>& accesses)
{
    std::size_t count = 0;
    for (const IoAccess& access : accesses)
        count += access.address >= 0x3F8 && access.address <= 0x3FA;
    return count;
}

TEST(SerialPortBase, DirectAccessIsRefusedNamingTheSerialDriverAndNothingReachesIt)
{
    const vm::VmRun& run = machine("only278");
    const vm::CaseResult* refused = run.caseResult("serial-direct");
    ASSERT_NE(refused, nullptr) << "the guest did not run the case";
    EXPECT_EQ(refused->exitCode, 1) << allOutput(*refused);
    const std::string failure = lineStarting(*refused, "failure: ");
    for (const char* part : {"ForeignRange base=0x3F8", "owner=serial 0x3F8-0x3FF", "TENVARO_PORTIO=direct"})
        EXPECT_TRUE(contains(failure, part)) << "missing \"" << part << "\" in\n" << allOutput(*refused);
    const auto accesses = run.caseAccesses("serial-direct");
    ASSERT_TRUE(accesses) << "no markers around the case in the port log";
    EXPECT_EQ(serialAccesses(*accesses), 0u) << "the serial port's registers were read or written";

    // The log does show that serial port when something reaches it.
    const auto probe = run.caseAccesses("serial-probe");
    ASSERT_TRUE(probe) << "no markers around the probe in the port log";
    EXPECT_GT(serialAccesses(*probe), 0u) << "the log cannot show an access to 0x3F8";
}

// A copy given CAP_SYS_RAWIO, run by an ordinary user, aimed at the serial
// port: /proc/ioports shows it no owners, so it is refused before it reads
// or writes anything, saying why; not one of the serial port's eight
// registers is reached.
TEST(SerialPortBase, ACapabilityCarryingCopyWithABlindTableIsRefusedAndReachesNothing)
{
    const vm::VmRun& run = machine("only278");
    const vm::CaseResult* refused = run.caseResult("serial-direct-capability");
    ASSERT_NE(refused, nullptr) << "the guest did not run the case";
    EXPECT_EQ(refused->exitCode, 1) << allOutput(*refused);
    const std::string failure = lineStarting(*refused, "failure: ");
    for (const char* part : {"BlindTable base=0x3F8", "TENVARO_PORTIO=direct"})
        EXPECT_TRUE(contains(failure, part)) << "missing \"" << part << "\" in\n" << allOutput(*refused);
    const auto accesses = run.caseAccesses("serial-direct-capability");
    ASSERT_TRUE(accesses) << "no markers around the case in the port log";
    std::size_t serial = 0;
    for (const IoAccess& access : *accesses)
        serial += access.address >= 0x3F8 && access.address <= 0x3FF;
    EXPECT_EQ(serial, 0u) << "the serial port's registers were read or written";
}

// ---- Two ports, a Tenvaro on each ----

class TwoPorts : public ::testing::Test {
protected:
    void SetUp() override
    {
        result_ = machine("twoports").caseResult("two-programs");
        ASSERT_NE(result_, nullptr) << "the guest did not run the case";
        ASSERT_TRUE(machine("twoports").caseAccesses("two-programs")) << "no markers around the case in the port log";
        // Up to the marker written once both programs were gone.
        auto programs = machine("twoports").caseAccessesUntil("two-programs", "gone two-programs");
        ASSERT_TRUE(programs) << "no marker after the programs";
        programs_ = *programs;
    }

    struct Program {
        const char* who;
        std::uint32_t base;
    };

    void expectOwnPortOnly(const Program& program)
    {
        SCOPED_TRACE(program.who);
        const std::vector<std::string> trace = linesStarting(*result_, std::string(program.who) + "-trace: ");
        std::uint8_t data = 0;
        std::uint8_t control = 0;
        ASSERT_TRUE(foundIn(trace, data, control, program.base)) << allOutput(*result_);
        const int put = putBefore(*result_, program.base);
        ASSERT_NE(put, -1) << "the guest put nothing on the port's data lines";
        EXPECT_EQ(data, put);
        PortModel model(Way::Ppdev, data, control);
        const std::vector<RegisterWrite> asked = model.sessionWrites(vm::everyLineLow());
        EXPECT_EQ(traceWrites(trace, program.base), asked);
        EXPECT_EQ(trace.back().rfind("W ", 0), 0u) << "an access after the restore";

        // Everything written to this port: the claim, then this program's
        // writes and nothing else; it ends as it was found.
        const OnThePort port(programs_, program.base);
        ASSERT_FALSE(port.claim.empty()) << "the kernel's claim wrote no control value";
        EXPECT_EQ(control, port.claim.back().value & 0x0F);
        EXPECT_EQ(port.program, movedTo(model.onTheWire(asked, port.kernelBits()), program.base));
        ASSERT_GE(port.program.size(), 2u);
        EXPECT_EQ(port.program[port.program.size() - 2], (RegisterWrite{program.base, std::uint8_t(put)}));
        EXPECT_EQ(port.program.back(), (RegisterWrite{program.base + 2, std::uint8_t(control | port.kernelBits())}));
    }

    const vm::CaseResult* result_ = nullptr;
    std::vector<IoAccess> programs_;
};

TEST_F(TwoPorts, BothProgramsRanAndEndedOnSigtermWithoutAWord)
{
    EXPECT_EQ(lineStarting(*result_, "first window not up"), "");
    EXPECT_EQ(lineStarting(*result_, "second window not up"), "");
    EXPECT_EQ(lineStarting(*result_, "first-exit "), "first-exit 0") << allOutput(*result_);
    EXPECT_EQ(lineStarting(*result_, "second-exit "), "second-exit 0") << allOutput(*result_);
    for (const char* stream : {"first-stdout: ", "first-stderr: ", "second-stdout: ", "second-stderr: "})
        EXPECT_EQ(linesStarting(*result_, stream), std::vector<std::string>{}) << stream;
}

TEST_F(TwoPorts, TheDefaultOneDroveOnly0x378AndLeftItAsFound) { expectOwnPortOnly({"first", 0x378}); }

TEST_F(TwoPorts, TheOneOnParport1DroveOnly0x278AndLeftItAsFound) { expectOwnPortOnly({"second", 0x278}); }

TEST_F(TwoPorts, AThirdOnTheFirstPortByItsDeviceIsRefusedNamingTheFirst)
{
    const std::string pid = lineStarting(*result_, "first ").substr(6);
    ASSERT_FALSE(pid.empty());
    EXPECT_EQ(lineStarting(*result_, "third-exit "), "third-exit 1") << allOutput(*result_);
    EXPECT_TRUE(contains(lineStarting(*result_, "third: failure: "), "InUse base=0x378 holder=" + pid + " (Tenvaro)"))
        << allOutput(*result_);
}

TEST_F(TwoPorts, BothPortsAreFreeAfterwards)
{
    EXPECT_EQ(lineStarting(*result_, "claim 0x378: "), "claim 0x378: claimed");
    EXPECT_EQ(lineStarting(*result_, "claim 0x278: "), "claim 0x278: claimed");
}

// ---- tenvaro-lines check (the checkports machine) ----

// A name, not a std::string: GCC 14 takes a reference returned for a temporary
// argument as possibly dangling.
const vm::CaseResult& checkCase(const char* name)
{
    const vm::CaseResult* found = machine("checkports").caseResult(name);
    if (!found)
        throw std::runtime_error(std::string("the guest did not run case ") + name);
    return *found;
}

// The case's standard output, one JSON object.
QJsonObject checkJson(const vm::CaseResult& result)
{
    std::string text;
    for (const std::string& line : linesStarting(result, "stdout: "))
        text += line + "\n";
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text));
    return document.object();
}

QJsonObject portNamed(const QJsonObject& report, const char* name)
{
    for (const QJsonValue port : report["ports"].toArray()) {
        if (port["name"].toString() == name)
            return port.toObject();
    }
    return {};
}

std::string verdict(const QJsonObject& port, const char* way, const char* who)
{
    return port[way][who].toString().toStdString();
}

TEST(CheckPorts, EachPortsBaseDriverModesInterruptAndHolder)
{
    const vm::CaseResult& result = checkCase("check-root");
    ASSERT_EQ(result.exitCode, 0) << allOutput(result);
    const QJsonObject report = checkJson(result);
    ASSERT_EQ(report["ports"].toArray().size(), 2) << allOutput(result);
    const QJsonObject board = portNamed(report, "parport0");
    const QJsonObject card = portNamed(report, "parport1");
    EXPECT_EQ(board["base"].toInteger(), 0x378);
    EXPECT_EQ(card["base"].toInteger(), 0xD010);
    EXPECT_TRUE(board["default"].toBool());
    for (const QJsonObject& port : {board, card}) {
        EXPECT_EQ(port["driver"].toString(), "parport_pc") << allOutput(result);
        EXPECT_TRUE(port["modes"].toArray().contains(QJsonValue("PCSPP"))) << allOutput(result);
        EXPECT_EQ(port["device"].toString().toStdString(), "/dev/" + port["name"].toString().toStdString());
    }
    EXPECT_EQ(board["interrupt"].toInteger(), 7);
    EXPECT_TRUE(card["interrupt"].isNull());
    EXPECT_TRUE(board["holders"].toArray().isEmpty());
    ASSERT_EQ(card["holders"].toArray().size(), 1);
    EXPECT_TRUE(contains(card["holders"][0].toString().toStdString(), "(lp)")) << allOutput(result);
    EXPECT_TRUE(card["idle_printer_only"].toBool());
    // QEMU has no PCI parallel card: none listed, and none made up.
    EXPECT_TRUE(report["cards"].toArray().isEmpty());
    EXPECT_TRUE(report["usb_printers"].toArray().isEmpty());
    const auto accesses = machine("checkports").caseAccesses("check-root");
    ASSERT_TRUE(accesses);
    EXPECT_TRUE(writesTo(*accesses, 0x378).empty() && writesTo(*accesses, 0xD010).empty()) << "check wrote a port";
}

// Each way's verdict, for this user and for root: root through ppdev beside
// the idle printer driver too, directly only where no driver is registered;
// a user with nothing reaches neither port and is told what is missing;
// given parport0 by its ACL, that user reaches it through ppdev.
TEST(CheckPorts, WhichWaysWorkForRootForAUserAndForAUserGivenTheDevice)
{
    struct Row {
        const char* guestCase;
        const char* port;
        const char* ppdevUser;
        const char* directUser;
        bool missing;
    };
    const Row rows[] = {
        {"check-root", "parport0", "works", "works", false},
        {"check-root", "parport1", "works", "held", false},
        {"check-user", "parport0", "not-permitted", "needs-root", true},
        {"check-user", "parport1", "not-permitted", "held", true},
        {"check-user-acl", "parport0", "works", "needs-root", false},
        {"check-user-acl", "parport1", "not-permitted", "held", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.guestCase) + " " + row.port);
        const vm::CaseResult& result = checkCase(row.guestCase);
        ASSERT_EQ(result.exitCode, 0) << allOutput(result);
        const QJsonObject port = portNamed(checkJson(result), row.port);
        EXPECT_EQ(verdict(port, "ppdev", "user"), row.ppdevUser) << allOutput(result);
        EXPECT_EQ(verdict(port, "direct", "user"), row.directUser) << allOutput(result);
        EXPECT_EQ(verdict(port, "ppdev", "root"), "works");
        EXPECT_EQ(verdict(port, "direct", "root"), std::string(row.port) == "parport0" ? "works" : "held");
        EXPECT_EQ(!port["missing"].isNull(), row.missing) << allOutput(result);
    }
}

TEST(CheckPorts, TheTextHasABlockPerPortWithItsBase)
{
    const vm::CaseResult& result = checkCase("check-text");
    ASSERT_EQ(result.exitCode, 0) << allOutput(result);
    const std::vector<std::string> lines = linesStarting(result, "stdout: ");
    std::vector<std::string> blocks;
    for (const std::string& line : lines) {
        if (line.rfind(' ', 0) != 0)
            blocks.push_back(line);
    }
    EXPECT_EQ(blocks, (std::vector<std::string>{"port parport0", "port parport1"})) << allOutput(result);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "  base: 0xD010"), lines.end()) << allOutput(result);
}

// --timing through each way root reaches the port: D0 flipped 200 times and
// pulsed 100 times each way, nothing but D0 ever different from the byte
// found, and that byte last; the other port never written.
TEST(CheckPorts, TimingWritesOnlyItsLineThroughEachWayAndLeavesThePortAsFound)
{
    struct Row {
        const char* guestCase;
        std::uint32_t base, other;
        std::vector<std::string> measured; // the ways measured; the others refused
    };
    const Row rows[] = {
        {"check-timing-378", 0x378, 0xD010, {"direct", "ppdev"}},
        // Direct access too claims the device, beside the idle printer driver.
        {"check-timing-d010", 0xD010, 0x378, {"direct", "ppdev"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.guestCase);
        const vm::CaseResult& result = checkCase(row.guestCase);
        ASSERT_EQ(result.exitCode, 0) << allOutput(result);
        const QJsonObject report = checkJson(result);
        EXPECT_EQ(report["line"].toString(), "D0");
        std::vector<std::string> measured;
        for (const QJsonValue way : report["ways"].toArray()) {
            if (!way["refused"].isNull())
                continue;
            measured.push_back(way["way"].toString().toStdString());
            EXPECT_EQ(way["writes"]["count"].toInteger(), 200);
            EXPECT_EQ(way["pulses"]["count"].toInteger(), 100);
            EXPECT_GT(way["writes"]["median_ns"].toInteger(), 0);
            EXPECT_GE(way["pulses"]["error_median_ns"].toInteger(), 0);
        }
        EXPECT_EQ(measured, row.measured) << allOutput(result);

        const int found = putBefore(result, row.base);
        ASSERT_GE(found, 0) << allOutput(result);
        const auto accesses = machine("checkports").caseAccesses(row.guestCase);
        ASSERT_TRUE(accesses);
        std::vector<std::uint8_t> data;
        for (const RegisterWrite& write : writesTo(*accesses, row.base)) {
            if (write.address == row.base)
                data.push_back(write.value);
        }
        // Each way: 200 writes, 100 pulses of two, the restore.
        EXPECT_EQ(data.size(), row.measured.size() * 401) << allOutput(result);
        for (const std::uint8_t value : data)
            EXPECT_TRUE(value == found || value == (found ^ 0x01)) << hex(value);
        ASSERT_FALSE(data.empty());
        EXPECT_EQ(data.back(), found);
        EXPECT_TRUE(writesTo(*accesses, row.other).empty()) << "the other port was written";
    }
}

} // namespace
