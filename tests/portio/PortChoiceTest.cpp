// Choosing the port with TENVARO_PORT: the accepted forms, the values
// refused before anything is touched, one lock per port, and the ports the
// kernel has named when the chosen one is missing.
#include "PortChoice.h"
#include "BackendSelector.h"
#include "FileDescriptor.h"
#include "ParportDirectory.h"
#include "PortMessages.h"
#include "SimulatedPort.h"

#include "FakeEnvironment.h"
#include "FakeParportTree.h"
#include "SelectionOutcome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <unistd.h>

namespace {

using portio::PortChoice;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A machine whose kernel lists a port at 0x278 (parport0) and a PCI card's
// port at 0xD010 (parport1), the latter held by the printer driver.
class TwoListedPorts {
public:
    TwoListedPorts()
    {
        tree.addPort("parport0", 0x278);
        tree.addPort("parport1", 0xD010);
        tree.registerDevice("parport1", "lp1");
    }

    portio::ParportDirectory directory() const
    {
        return portio::ParportDirectory(tree.parportProc(), tree.devices(), tree.processes());
    }

    SelectionOutcome choose(const std::string& mode, const std::optional<std::string>& port) const
    {
        FakeEnvironment env{{{"TENVARO_PORTIO", mode},
                             {"TENVARO_PORTIO_SIM", tree.file("port")},
                             {"TENVARO_PORTIO_TRACE", tree.file("trace")}}};
        if (port)
            env.values["TENVARO_PORT"] = *port;
        return selectOutcome(env.getter(), tree.paths());
    }

    FakeParportTree tree;
};

struct GoodCase {
    std::optional<std::string> value;
    std::uint32_t base;
    const char* device;
    const char* tag;
};

std::ostream& operator<<(std::ostream& out, const GoodCase& c) { return out << (c.value ? *c.value : "unset"); }

class AcceptedValue : public ::testing::TestWithParam<GoodCase> {};

TEST_P(AcceptedValue, ChoosesThatPort)
{
    TwoListedPorts machine;
    const GoodCase& c = GetParam();
    const portio::ChosenPort choice = PortChoice::parse(c.value ? c.value->c_str() : nullptr, machine.directory());
    EXPECT_EQ(choice.base(), c.base);
    EXPECT_EQ(choice.device(), c.device);
    EXPECT_EQ(choice.fileTag(), c.tag);
}

INSTANTIATE_TEST_SUITE_P(Values, AcceptedValue,
                         ::testing::Values(GoodCase{std::nullopt, 0x378, "", "378"},
                                           GoodCase{"0x378", 0x378, "", "378"}, GoodCase{"0x278", 0x278, "", "278"},
                                           GoodCase{"0X3bc", 0x3BC, "", "3BC"}, GoodCase{"0xD010", 0xD010, "", "D010"},
                                           GoodCase{"0x0000", 0x0000, "", "0"}, GoodCase{"0xFFF8", 0xFFF8, "", "FFF8"},
                                           GoodCase{"0x00000278", 0x278, "", "278"},
                                           GoodCase{"parport0", 0x278, "parport0", "278"},
                                           GoodCase{"/dev/parport1", 0xD010, "parport1", "D010"}));

struct BadCase {
    std::string value;
    const char* why; // part of the message that says what is wrong with it
};

std::ostream& operator<<(std::ostream& out, const BadCase& c) { return out << "\"" << c.value << "\""; }

class RefusedValue : public ::testing::TestWithParam<BadCase> {};

TEST_P(RefusedValue, ExitsWith2NamingTheVariableAndTheFormsBeforeAnyAccess)
{
    TwoListedPorts machine;
    for (const char* mode : {"auto", "ppdev", "direct", "sim"}) {
        SelectionOutcome chosen = machine.choose(mode, GetParam().value);
        EXPECT_FALSE(chosen.backend) << mode;
        EXPECT_EQ(chosen.exitCode(), 2) << mode;
        ASSERT_TRUE(chosen.failure) << mode;
        EXPECT_EQ(chosen.failure->problem(), portio::PortError::Problem::BadValue) << mode;
        EXPECT_EQ(chosen.failure->facts().variable, "TENVARO_PORT");
        EXPECT_EQ(chosen.failure->facts().value, GetParam().value);
        // The variable's own rule, which PortChoice words beside its forms.
        EXPECT_TRUE(contains(chosen.failure->facts().detail, GetParam().why)) << chosen.failure->facts().detail;
        EXPECT_FALSE(std::filesystem::exists(machine.tree.file("trace"))) << "the trace was opened";
        EXPECT_FALSE(std::filesystem::exists(machine.tree.file("port"))) << "the simulated port was made";
        EXPECT_FALSE(std::filesystem::exists(machine.tree.file("tenvaro-378.lock"))) << "a port was locked";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Values, RefusedValue,
    ::testing::Values(BadCase{"", "is empty"}, BadCase{"378", "neither a base address in hex"},
                      BadCase{"0xZZ", "not a number in hex"}, BadCase{"0x", "not a number in hex"},
                      BadCase{"0x10000", "above 0xFFF8"}, BadCase{"0xFFFF", "above 0xFFF8"},
                      BadCase{"0x37A", "not a multiple of 4"}, BadCase{"0x379", "not a multiple of 4"},
                      BadCase{"0xCF9", "not a multiple of 4"}, BadCase{"0xD012", "not a multiple of 4"},
                      BadCase{"0x123456789", "not a number in hex"}, BadCase{"/dev/null", "nor a ppdev device"},
                      BadCase{"lpt1", "nor a ppdev device"}, BadCase{"parport", "nor a ppdev device"},
                      BadCase{"/dev/parport1x", "nor a ppdev device"},
                      BadCase{"parport99", "parport0 at 0x278, parport1 at 0xD010"},
                      BadCase{"/dev/parport9", "parport0 at 0x278"}));

TEST(PortChoice, ADeviceWithoutTheParportDriverSaysToLoadIt)
{
    FakeParportTree tree;
    const portio::ParportDirectory directory(tree.parportProc(), tree.devices(), tree.processes());
    try {
        PortChoice::parse("parport0", directory);
        FAIL() << "accepted a port the kernel does not list";
    } catch (const portio::PortError& e) {
        EXPECT_EQ(e.kind(), portio::PortError::Kind::BadConfiguration);
        EXPECT_EQ(e.problem(), portio::PortError::Problem::BadValue) << e.what();
        EXPECT_EQ(e.facts().device, "parport0") << e.what();
        // The one wording of a machine whose kernel lists no port, and its fix.
        EXPECT_TRUE(contains(e.facts().detail, portio::noPortListed().problem)) << e.facts().detail;
        EXPECT_EQ(portio::describe(e).fix, portio::noPortListed().fix);
    }
}

TEST(PortChoice, TheSimulatedPortsDefaultFileIsNamedAfterTheBaseAndKeeps378sName)
{
    const std::string first = portio::SimulatedPort::defaultPath();
    EXPECT_EQ(portio::SimulatedPort::defaultPath(portio::ChosenPort()), first);
    EXPECT_TRUE(contains(first, "/tenvaro-port-378")) << first;
    std::string pci = first;
    pci.replace(pci.find("378"), 3, "D010");
    EXPECT_EQ(portio::SimulatedPort::defaultPath(portio::ChosenPort(0xD010)), pci);
}

TEST(PortLockPerPort, TenvarosOnTwoPortsRunSideBySideAndTwoOnOnePortAreRefused)
{
    TwoListedPorts machine;
    machine.tree.addLockableDevice("parport0");
    const portio::FileDescriptor first = machine.tree.holdDevice("parport0");
    ASSERT_TRUE(first);

    // Another port: its own lock, so no refusal (it falls back, the port
    // being held by the printer driver).
    SelectionOutcome other = machine.choose("auto", "0xD010");
    ASSERT_TRUE(other.backend) << other.badConfiguration();
    EXPECT_TRUE(other.portUnavailable().empty()) << other.portUnavailable();
    other = {};

    // The same port, named by its device or its base in any spelling.
    for (const char* same : {"0x278", "0x0278", "parport0", "/dev/parport0"}) {
        SelectionOutcome second = machine.choose("ppdev", std::string(same));
        ASSERT_TRUE(second.failure) << same;
        EXPECT_EQ(second.failure->kind(), portio::PortError::Kind::InUse) << same;
        EXPECT_EQ(second.failure->problem(), portio::PortError::Problem::InUse) << same;
        EXPECT_EQ(second.failure->facts().base, 0x278u) << same;
        EXPECT_EQ(second.failure->holder(), ::getpid()) << same;
    }
}

TEST(OtherPorts, AutoFallingBackFromAMissingPortListsTheKernelsPortsAndHowToPickOne)
{
    TwoListedPorts machine;
    SelectionOutcome chosen = machine.choose("auto", "0x378");
    ASSERT_TRUE(chosen.backend) << chosen.badConfiguration();
    // The notice is a string the selector words: its facts, each port on a line of its own.
    for (const std::string& part : {std::string("0x378"), machine.tree.devices() + "/parport0",
                                    machine.tree.devices() + "/parport1", std::string("the lp printer driver (lp1)")})
        EXPECT_TRUE(contains(chosen.notice, part)) << "missing \"" << part << "\" in:\n" << chosen.notice;
    EXPECT_TRUE(contains(chosen.notice, "TENVARO_PORT=0x278: ")) << chosen.notice;
    EXPECT_TRUE(contains(chosen.notice, "TENVARO_PORT=0xD010: ")) << chosen.notice;
}

TEST(OtherPorts, AreNotListedWhenTheChosenPortExists)
{
    TwoListedPorts machine;
    SelectionOutcome chosen = machine.choose("auto", "0xD010"); // there, but held
    ASSERT_TRUE(chosen.backend) << chosen.badConfiguration();
    EXPECT_TRUE(contains(chosen.notice, "0xD010")) << chosen.notice;
    EXPECT_TRUE(contains(chosen.notice, "the lp printer driver (lp1)")) << chosen.notice;
    EXPECT_FALSE(contains(chosen.notice, "TENVARO_PORT=0x278")) << chosen.notice;
}

// With TENVARO_PORT unset: the port the machine has.
struct DefaultCase {
    const char* name;
    std::vector<std::pair<std::string, unsigned>> listed; // parportN and base
    bool answersAt378;                                    // direct access finds a port there
    std::uint32_t base;
    const char* device; // the one named on stderr; null when nothing is said
};

std::ostream& operator<<(std::ostream& out, const DefaultCase& c) { return out << c.name; }

class DefaultPort : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(DefaultPort, Is0x378WhereThereIsOneElseTheFirstListedSayingSo)
{
    const DefaultCase& c = GetParam();
    FakeParportTree tree;
    for (const auto& [name, base] : c.listed)
        tree.addPort(name, base);
    const portio::ParportDirectory directory(tree.parportProc(), tree.devices(), tree.processes());
    std::vector<std::uint32_t> probed;
    const auto probe = [&](std::uint32_t base) {
        probed.push_back(base);
        return c.answersAt378 && base == 0x378;
    };

    const PortChoice::Choice choice = PortChoice::choose(nullptr, directory, probe);
    EXPECT_EQ(choice.port.base(), c.base);
    if (!c.device) {
        EXPECT_EQ(choice.note, "");
        return;
    }
    const std::string named = tree.devices() + "/" + c.device + " at " + choice.port.hexName();
    EXPECT_TRUE(contains(choice.note, named)) << choice.note;
    EXPECT_TRUE(contains(choice.note, "TENVARO_PORT")) << choice.note;
    EXPECT_EQ(probed, std::vector<std::uint32_t>{0x378}) << "only 0x378 is ever probed";
}

INSTANTIATE_TEST_SUITE_P(
    Machines, DefaultPort,
    ::testing::Values(
        DefaultCase{"no_driver_loaded", {}, false, 0x378, nullptr},
        DefaultCase{"the_standard_port", {{"parport0", 0x378}}, false, 0x378, nullptr},
        DefaultCase{"0x378_listed_second", {{"parport0", 0x278}, {"parport1", 0x378}}, false, 0x378, nullptr},
        DefaultCase{"a_pci_card_only", {{"parport0", 0xD010}}, false, 0xD010, "parport0"},
        DefaultCase{
            "two_ports_neither_at_0x378", {{"parport0", 0x278}, {"parport1", 0xD010}}, false, 0x278, "parport0"},
        DefaultCase{"a_card_listed_and_0x378_answering_directly", {{"parport0", 0xD010}}, true, 0x378, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DefaultPort, ASetVariableIsTakenAsItIsWithNothingSaid)
{
    TwoListedPorts machine;
    const PortChoice::Choice choice = PortChoice::choose("0xD010", machine.directory());
    EXPECT_EQ(choice.port.base(), 0xD010u);
    EXPECT_EQ(choice.note, "");
}

TEST(DefaultPort, TheSelectorBuildsOnTheChosenPortAndHandsItsLineOn)
{
    TwoListedPorts machine;
    // 0x278's device is locked by another Tenvaro: the refusal names that port.
    machine.tree.addLockableDevice("parport0");
    {
        const portio::FileDescriptor holder = machine.tree.holdDevice("parport0");
        SelectionOutcome second = machine.choose("auto", std::nullopt);
        ASSERT_TRUE(second.failure);
        EXPECT_EQ(second.failure->kind(), portio::PortError::Kind::InUse) << second.failure->what();
        EXPECT_EQ(second.failure->facts().base, 0x278u);
    }
    SelectionOutcome chosen = machine.choose("auto", std::nullopt);
    ASSERT_TRUE(chosen.backend) << chosen.badConfiguration();
    EXPECT_TRUE(contains(chosen.portNote, "/parport0 at 0x278")) << chosen.portNote;
    // No ppdev call works on the scratch device: the simulated port stands in for 0x278's.
    EXPECT_TRUE(contains(chosen.notice, "0x278")) << chosen.notice;
}

class ExplicitWayOnAMissingPort : public ::testing::TestWithParam<const char*> {};

TEST_P(ExplicitWayOnAMissingPort, NamesThePortsThatExist)
{
    TwoListedPorts machine;
    SelectionOutcome chosen = machine.choose(GetParam(), "0x3BC");
    ASSERT_TRUE(chosen.failure);
    const portio::PortFacts& facts = chosen.failure->facts();
    EXPECT_EQ(facts.setting, portio::Setting::Backend);
    EXPECT_EQ(facts.value, GetParam());
    EXPECT_EQ(facts.base, 0x3BCu);
    ASSERT_EQ(facts.otherPorts.size(), 2u);
    EXPECT_EQ(facts.otherPorts[0].device, machine.tree.devices() + "/parport0");
    EXPECT_EQ(facts.otherPorts[0].base, 0x278u);
    EXPECT_TRUE(facts.otherPorts[0].holders.empty());
    EXPECT_FALSE(chosen.backend) << "something stands in for a refused port";
    EXPECT_EQ(fileText(machine.tree.file("trace")), "") << "the refused start traced an access";
}

INSTANTIATE_TEST_SUITE_P(Modes, ExplicitWayOnAMissingPort, ::testing::Values("ppdev", "direct"));

} // namespace
