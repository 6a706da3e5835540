// Checks of the boots of machines whose parallel ports are not the one port
// at 0x378 (ports.sh, init-ports.sh): a single port at 0x278 or at a PCI
// card's base is explained by the default and driven when chosen, through
// ppdev and directly, with the construction, every click and the restore
// reaching that port; and with two ports, a Tenvaro on each, ended by
// SIGTERM, leaves each port as it found it and never touches the other's.
#include "CaseText.h"
#include "PortModel.h"
#include "PortTrace.h"
#include "Scenario.h"
#include "VmRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>

namespace {

using vm::IoAccess;
using vm::PortModel;
using vm::RegisterWrite;
using vm::Way;
using vm::allOutput;
using vm::contains;
using vm::lineStarting;
using vm::linesStarting;
using vm::traceWrites;

struct Machine {
    vm::VmRun run;
    vm::PortTrace trace;
};

const Machine& machine(const std::string& name)
{
    static std::map<std::string, std::unique_ptr<Machine>> booted;
    auto& slot = booted[name];
    if (!slot) {
        const std::string dir = std::string(TENVARO_VM_RUNS) + "/" + name;
        slot = std::make_unique<Machine>(Machine{vm::VmRun(dir), vm::PortTrace(dir + "/port-trace.log")});
    }
    return *slot;
}

std::string hex(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", unsigned(value));
    return text;
}

// The writes to the data, status and control registers of the port at `base`.
std::vector<RegisterWrite> writesTo(const std::vector<IoAccess>& accesses, std::uint32_t base)
{
    std::vector<RegisterWrite> writes;
    for (const IoAccess& access : accesses) {
        if (access.write && access.address - base < 3)
            writes.push_back({access.address, access.value});
    }
    return writes;
}

// Writes the controller asked for at 0x378-0x37A, as they land on `base`.
std::vector<RegisterWrite> movedTo(std::vector<RegisterWrite> writes, std::uint32_t base)
{
    for (RegisterWrite& write : writes)
        write.address = write.address - PortModel::kData + base;
    return writes;
}

// The registers as found, from the first two reads of a program's trace.
bool foundIn(const std::vector<std::string>& trace, std::uint8_t& data, std::uint8_t& control)
{
    unsigned d = 0;
    unsigned c = 0;
    if (trace.size() < 2 || std::sscanf(trace[0].c_str(), "R 0x378 0x%x", &d) != 1 ||
        std::sscanf(trace[1].c_str(), "R 0x37A 0x%x", &c) != 1)
        return false;
    data = std::uint8_t(d);
    control = std::uint8_t(c);
    return true;
}

// What reached the port: the kernel's claim (anything before the first
// data write) and the program's writes from there on.
struct OnThePort {
    std::vector<RegisterWrite> claim;
    std::vector<RegisterWrite> program;

    OnThePort(const std::vector<RegisterWrite>& writes, std::uint32_t base)
    {
        auto first = writes.begin();
        while (first != writes.end() && first->address != base)
            ++first;
        claim.assign(writes.begin(), first);
        program.assign(first, writes.end());
    }

    std::uint8_t kernelBits() const { return claim.empty() ? 0 : claim.back().value & 0xF0; }
};

// ---- One port, elsewhere than 0x378 ----

struct OnePortCase {
    const char* machine;
    std::uint32_t base;
};

std::ostream& operator<<(std::ostream& out, const OnePortCase& c)
{
    return out << c.machine;
}

class OnePortElsewhere : public ::testing::TestWithParam<OnePortCase> {
protected:
    const vm::CaseResult& result(int number)
    {
        const vm::CaseResult* found = machine(GetParam().machine).run.caseResult(number);
        if (!found)
            throw std::runtime_error("the guest did not run case " + std::to_string(number));
        return *found;
    }
    std::vector<IoAccess> accesses(int number)
    {
        auto found = machine(GetParam().machine).trace.caseAccesses(number);
        if (!found)
            throw std::runtime_error("no markers around case " + std::to_string(number) + " in the port log");
        return *found;
    }
    std::string base() const { return hex(GetParam().base); }
};

TEST_P(OnePortElsewhere, TheDefaultExplainsThat0x378IsMissingListsThePortAndTouchesIt)
{
    const vm::CaseResult& fallback = result(1);
    const std::string output = allOutput(fallback);
    EXPECT_EQ(fallback.exitCode, 0) << output;
    for (const std::string& part :
         {std::string("notice: Tenvaro could not use the parallel port at 0x378 and drives a simulated port instead"),
          "Through ppdev: no parallel port at 0x378: the kernel lists ports at " + base() + " only",
          "The parallel ports this machine has: /dev/parport0 at " + base() + " (free)",
          "start Tenvaro with TENVARO_PORT set to its base address or device, e.g. TENVARO_PORT=" + base()})
        EXPECT_TRUE(contains(output, part)) << "missing \"" << part << "\" in\n" << output;
    EXPECT_EQ(writesTo(accesses(1), GetParam().base), std::vector<RegisterWrite>{});
}

struct Chosen {
    int number;
    Way way;
    char pulse;
};

TEST_P(OnePortElsewhere, ChosenByBaseOrDeviceEachWayDrivesThatPortAndRestoresIt)
{
    for (const Chosen& chosen : {Chosen{2, Way::Ppdev, 'P'}, Chosen{3, Way::Direct, 'D'}, Chosen{4, Way::Ppdev, 'N'}}) {
        SCOPED_TRACE("case " + std::to_string(chosen.number));
        const vm::CaseResult& session = result(chosen.number);
        EXPECT_EQ(session.exitCode, 0) << allOutput(session);
        EXPECT_EQ(lineStarting(session, "notice:"), "");
        EXPECT_EQ(lineStarting(session, "released"), "released");

        std::uint8_t data = 0;
        std::uint8_t control = 0;
        ASSERT_TRUE(foundIn(session.trace, data, control)) << "the trace does not show the controller's addresses";
        PortModel model(chosen.way, data, control);
        const std::vector<RegisterWrite> asked = model.sessionWrites(vm::scenarioSteps(chosen.pulse));
        EXPECT_EQ(traceWrites(session.trace), asked) << "the trace should show the controller's own addresses";

        const OnThePort port(writesTo(accesses(chosen.number), GetParam().base), GetParam().base);
        if (chosen.way == Way::Direct) {
            EXPECT_TRUE(port.claim.empty()) << "something wrote the port before the controller";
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
    EXPECT_EQ(machine(GetParam().machine).run.printed(), "PDN");
}

TEST_P(OnePortElsewhere, AnExplicitWayOnTheMissing0x378NamesThePortThatExists)
{
    for (int number : {5, 6}) {
        const vm::CaseResult& refused = result(number);
        EXPECT_EQ(refused.exitCode, 1) << allOutput(refused);
        const std::string failure = lineStarting(refused, "failure: ");
        for (const std::string& part : {std::string("0x378"), "/dev/parport0 at " + base() + " (free)",
                                        "TENVARO_PORT=" + base()})
            EXPECT_TRUE(contains(failure, part)) << "missing \"" << part << "\" in\n" << failure;
        EXPECT_EQ(writesTo(accesses(number), GetParam().base), std::vector<RegisterWrite>{});
    }
}

INSTANTIATE_TEST_SUITE_P(Machines, OnePortElsewhere,
                         ::testing::Values(OnePortCase{"only278", 0x278}, OnePortCase{"pcid010", 0xD010}),
                         [](const auto& info) { return std::string(info.param.machine); });

// ---- Two ports, a Tenvaro on each ----

class TwoPorts : public ::testing::Test {
protected:
    void SetUp() override
    {
        result_ = machine("twoports").run.caseResult(1);
        ASSERT_NE(result_, nullptr) << "the guest did not run the case";
        auto accesses = machine("twoports").trace.caseAccesses(1);
        ASSERT_TRUE(accesses) << "no markers around the case in the port log";
        // Up to the marker written once both programs were gone.
        for (const IoAccess& access : *accesses) {
            if (access.write && (access.address & 7) == 7 && access.value == vm::kProgramEnded + 1)
                break;
            programs_.push_back(access);
        }
        ASSERT_LT(programs_.size(), accesses->size()) << "no marker after the programs";
    }

    struct Program {
        const char* who;
        std::uint32_t base;
        std::uint8_t data; // put on its port's data lines beforehand
    };

    void expectOwnPortOnly(const Program& program)
    {
        SCOPED_TRACE(program.who);
        const std::vector<std::string> trace = linesStarting(*result_, std::string(program.who) + "-trace: ");
        std::uint8_t data = 0;
        std::uint8_t control = 0;
        ASSERT_TRUE(foundIn(trace, data, control)) << allOutput(*result_);
        EXPECT_EQ(data, program.data);
        PortModel model(Way::Ppdev, data, control);
        const std::vector<RegisterWrite> asked = model.sessionWrites(vm::everyLineLow());
        EXPECT_EQ(traceWrites(trace), asked);
        EXPECT_EQ(trace.back().rfind("W ", 0), 0u) << "an access after the restore";

        // Everything written to this port: the claim, then this program's
        // writes and nothing else; it ends as it was found.
        const OnThePort port(writesTo(programs_, program.base), program.base);
        ASSERT_FALSE(port.claim.empty()) << "the kernel's claim wrote no control value";
        EXPECT_EQ(control, port.claim.back().value & 0x0F);
        EXPECT_EQ(port.program, movedTo(model.onTheWire(asked, port.kernelBits()), program.base));
        ASSERT_GE(port.program.size(), 2u);
        EXPECT_EQ(port.program[port.program.size() - 2], (RegisterWrite{program.base, program.data}));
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

TEST_F(TwoPorts, TheDefaultOneDroveOnly0x378AndLeftItAsFound)
{
    expectOwnPortOnly({"first", 0x378, 0xA5});
}

TEST_F(TwoPorts, TheOneOnParport1DroveOnly0x278AndLeftItAsFound)
{
    expectOwnPortOnly({"second", 0x278, 0x5A});
}

TEST_F(TwoPorts, AThirdOnTheFirstPortByItsDeviceIsRefusedNamingTheFirst)
{
    const std::string pid = lineStarting(*result_, "first ").substr(6);
    ASSERT_FALSE(pid.empty());
    EXPECT_EQ(lineStarting(*result_, "third-exit "), "third-exit 1") << allOutput(*result_);
    EXPECT_TRUE(contains(lineStarting(*result_, "third: failure: "),
                         "the parallel port at 0x378 is already in use by Tenvaro (process " + pid + ")"))
        << allOutput(*result_);
}

TEST_F(TwoPorts, BothPortsAreFreeAfterwards)
{
    EXPECT_EQ(lineStarting(*result_, "claim 0x378: "), "claim 0x378: claimed");
    EXPECT_EQ(lineStarting(*result_, "claim 0x278: "), "claim 0x278: claimed");
}

} // namespace
