// Choosing a real port on a machine that has none: auto falls back to the
// simulated port and says why, the explicit ways fail without touching
// anything, and a second Tenvaro on a port is refused.
#include "BackendSelector.h"
#include "PortMessages.h"

#include "FakeEnvironment.h"
#include "FakeParportTree.h"
#include "Pipe.h"
#include "SelectionOutcome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Env = FakeEnvironment;
using Problem = portio::PortError::Problem;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// `port` is TENVARO_PORT, unset when null.
SelectionOutcome choose(const FakeParportTree& tree, const std::string& mode, const char* port = nullptr)
{
    Env env{{{"TENVARO_PORTIO", mode}, {"TENVARO_PORTIO_SIM", tree.file("port")}}};
    if (port)
        env.values["TENVARO_PORT"] = port;
    return selectOutcome(env.getter(), tree.paths());
}

// A refusal leaves nothing to drive: no port, and no simulated one made.
template <typename Scratch>
void expectNothingStandsIn(const SelectionOutcome& chosen, const Scratch& tree)
{
    EXPECT_FALSE(chosen.backend);
    EXPECT_FALSE(std::filesystem::exists(tree.file("port"))) << "the refusal created the simulated port";
}

TEST(RealPortSelection, AutoWithoutAPortDrivesTheSimulatedOneAndSaysWhy)
{
    FakeParportTree tree;
    SelectionOutcome chosen = choose(tree, "auto");
    ASSERT_TRUE(chosen.backend) << chosen.badConfiguration();
    EXPECT_TRUE(chosen.portUnavailable().empty()) << chosen.portUnavailable();
    // The notice, a string the selector words, names the port and the file
    // that stands in for it; why each way failed is on a line of its own.
    EXPECT_TRUE(contains(chosen.notice, "0x378")) << chosen.notice;
    EXPECT_TRUE(contains(chosen.notice, tree.file("port"))) << chosen.notice;
    EXPECT_GE(std::count(chosen.notice.begin(), chosen.notice.end(), '\n'), 3) << chosen.notice;

    chosen.backend->write(0x378, 0x5A);
    EXPECT_EQ(fileBytes(tree.file("port"))[0], 0x5A);
}

TEST(RealPortSelection, AutoLeavesTheRealPortFreeWhenItFallsBack)
{
    // The device is there, but no ppdev call works on it (nor ioperm here).
    FakeParportTree tree;
    tree.addPort("parport0", 0x378);
    tree.addLockableDevice("parport0");
    SelectionOutcome chosen = choose(tree, "auto");
    ASSERT_TRUE(chosen.backend) << chosen.badConfiguration();
    if (chosen.notice.empty())
        GTEST_SKIP() << "this machine reached 0x378 directly";
    EXPECT_TRUE(tree.holdDevice("parport0")) << "the device stayed locked";
    EXPECT_EQ(tree.lockFiles(), std::vector<std::string>{tree.file("port.lock")}) << "a real port's lock file made";
}

// The lock is the device's own: a Tenvaro holding the open device (here a
// child process) is named from the kernel's /proc/locks, and no file is
// made for the refused one.
TEST(RealPortSelection, TheDevicesLockRefusesASecondNamingItsHolderAndMakesNothing)
{
    FakeParportTree tree;
    tree.addPort("parport0", 0x378);
    tree.addLockableDevice("parport0");
    Pipe ready, release;
    const pid_t holder = ::fork();
    if (holder == 0) {
        ready.read.reset();
        release.write.reset();
        const portio::FileDescriptor held = tree.holdDevice("parport0");
        char byte = held ? 1 : 0;
        (void)!::write(ready.write.get(), &byte, 1);
        (void)!::read(release.read.get(), &byte, 1);
        ::_exit(0);
    }
    ready.write.reset();
    release.read.reset();
    char byte = 0;
    ASSERT_EQ(::read(ready.read.get(), &byte, 1), 1);
    ASSERT_EQ(byte, 1) << "the holder could not lock the device";
    tree.addProcess(holder, "Tenvaro", tree.devices() + "/parport0");
    for (const char* mode : {"ppdev", "auto", "direct"}) {
        SelectionOutcome chosen = choose(tree, mode);
        ASSERT_TRUE(chosen.failure) << mode;
        if (std::string(mode) == "direct" && chosen.failure->facts().resource == portio::Resource::IoPermission)
            continue; // this machine refuses ioperm, which is asked before the lock
        EXPECT_EQ(chosen.failure->kind(), portio::PortError::Kind::InUse) << mode << ": " << chosen.failure->what();
        EXPECT_EQ(chosen.failure->holder(), holder) << mode;
        EXPECT_EQ(chosen.failure->facts().holderName, "Tenvaro") << mode;
        EXPECT_EQ(chosen.failure->facts().base, 0x378u) << mode;
        EXPECT_TRUE(chosen.notice.empty()) << mode << " fell back: " << chosen.notice;
    }
    EXPECT_TRUE(tree.lockFiles().empty()) << tree.lockFiles().front();
    release.write.reset();
    int status = 0;
    ::waitpid(holder, &status, 0);
    EXPECT_TRUE(tree.holdDevice("parport0")) << "the lock outlived its holder";
}

// Refuses the fallback for one scope, as tenvaro-lines does for its whole run.
struct NoFallback {
    NoFallback() { portio::BackendSelector::allowFallback(false); }
    ~NoFallback() { portio::BackendSelector::allowFallback(true); }
    NoFallback(const NoFallback&) = delete;
    NoFallback& operator=(const NoFallback&) = delete;
};

TEST(RealPortSelection, AutoWithoutItsFallbackFailsWithThePpdevFailureAndMakesNoFile)
{
    FakeParportTree tree;
    const NoFallback refused;
    Env env{{{"TENVARO_PORTIO", "auto"}, {"TENVARO_PORTIO_SIM", tree.file("port")}}};
    try {
        portio::BackendSelector::select(env.getter(), tree.paths());
        FAIL() << "fell back";
    } catch (const portio::PortError& e) {
        EXPECT_EQ(e.kind(), portio::PortError::Kind::Unavailable);
        EXPECT_EQ(e.problem(), portio::PortError::Problem::NoRealPort);
        EXPECT_EQ(e.facts().base, 0x378u);
        ASSERT_TRUE(e.facts().cause);
        EXPECT_EQ(e.facts().cause->problem(), portio::PortError::Problem::NoPort);
    }
    EXPECT_FALSE(std::filesystem::exists(tree.file("port")));
    EXPECT_TRUE(tree.lockFiles().empty()) << tree.lockFiles().front();
}

struct ExplicitCase {
    const char* mode;
    std::optional<Problem> problem; // none: it varies (without a port, and in a sandbox without ioperm)
};

std::ostream& operator<<(std::ostream& out, const ExplicitCase& c) { return out << c.mode; }

class ExplicitWayWithoutPort : public ::testing::TestWithParam<ExplicitCase> {};

TEST_P(ExplicitWayWithoutPort, FailsWithTheFixAndTouchesNothing)
{
    FakeParportTree tree;
    SelectionOutcome chosen = choose(tree, GetParam().mode);
    EXPECT_TRUE(chosen.notice.empty()) << chosen.notice;
    ASSERT_TRUE(chosen.failure);
    EXPECT_EQ(chosen.failure->kind(), portio::PortError::Kind::Unavailable);
    EXPECT_EQ(chosen.failure->facts().setting, portio::Setting::Backend);
    EXPECT_EQ(chosen.failure->facts().value, GetParam().mode);
    EXPECT_EQ(chosen.failure->facts().base, 0x378u);
    if (GetParam().problem) {
        EXPECT_EQ(chosen.failure->problem(), *GetParam().problem);
        EXPECT_TRUE(chosen.failure->facts().listed.empty());
    }
    expectNothingStandsIn(chosen, tree);
    EXPECT_TRUE(tree.lockFiles().empty()) << "a refused start made " << tree.lockFiles().front();
}

INSTANTIATE_TEST_SUITE_P(Modes, ExplicitWayWithoutPort,
                         ::testing::Values(ExplicitCase{"ppdev", Problem::NoPort},
                                           ExplicitCase{"direct", std::nullopt}));

TEST(RealPortSelection, PpdevWithThePortListedButNoDeviceNodeAsksForTheModule)
{
    FakeParportTree tree;
    tree.addPort("parport0", 0x278);
    tree.addPort("parport1", 0x378);
    SelectionOutcome chosen = choose(tree, "ppdev");
    ASSERT_TRUE(chosen.failure);
    EXPECT_EQ(chosen.failure->problem(), Problem::SystemCall);
    EXPECT_EQ(chosen.failure->code().value(), ENOENT);
    EXPECT_EQ(chosen.failure->facts().resource, portio::Resource::ParportDevice);
    EXPECT_EQ(chosen.failure->facts().device, tree.devices() + "/parport1");
}

TEST(RealPortSelection, AutoLeavesAPortThePrinterDriverHoldsAlone)
{
    // ppdev is not loaded, so its failure says nothing of holders; the
    // kernel's list still shows the printer driver on the port.
    FakeParportTree tree;
    tree.addPort("parport0", 0x378);
    tree.registerDevice("parport0", "lp");
    SelectionOutcome chosen = choose(tree, "auto");
    ASSERT_TRUE(chosen.backend) << chosen.badConfiguration();
    EXPECT_TRUE(contains(chosen.notice, portio::directNotTriedMessage({"the lp printer driver (lp)"})))
        << chosen.notice;
}

// A port another program holds through ppdev is that program's: an explicit
// direct, root's included, is refused naming it, before anything is read.
TEST(RealPortSelection, DirectRefusesAPortHeldThroughPpdevNamingItsHolder)
{
    FakeParportTree tree;
    tree.addPort("parport0", 0x378);
    tree.registerDevice("parport0", "ppdev0");
    tree.addProcess(4242, "holder\xe2\x80\xae", tree.devices() + "/parport0");
    SelectionOutcome chosen = choose(tree, "direct");
    ASSERT_TRUE(chosen.failure) << "drove a port held through ppdev";
    EXPECT_EQ(chosen.failure->problem(), Problem::DirectHeld);
    EXPECT_EQ(chosen.failure->facts().base, 0x378u);
    ASSERT_EQ(chosen.failure->facts().holders.size(), 1u);
    EXPECT_TRUE(contains(chosen.failure->facts().holders[0], "4242")) << chosen.failure->facts().holders[0];
    // Shown, the holder's own name is made printable.
    EXPECT_TRUE(contains(chosen.portUnavailable(), "holder\\u202E")) << chosen.portUnavailable();
    EXPECT_FALSE(std::filesystem::exists(tree.file("port")));
}

TEST(RealPortSelection, PpdevNamesTheBasesTheKernelDoesList)
{
    FakeParportTree tree;
    tree.addPort("parport0", 0x278);
    SelectionOutcome chosen = choose(tree, "ppdev", "0x378");
    ASSERT_TRUE(chosen.failure);
    EXPECT_EQ(chosen.failure->problem(), Problem::NoPort);
    EXPECT_EQ(chosen.failure->facts().listed, std::vector<std::uint32_t>{0x278});
}

// sysfs's resource lines: an empty BAR, then two I/O ranges (flags 0x40101).
const std::string kCardRanges = "0x0000000000000000 0x0000000000000000 0x0000000000000000\n"
                                "0x000000000000d010 0x000000000000d017 0x0000000000040101\n"
                                "0x000000000000d000 0x000000000000d007 0x0000000000040101\n";

TEST(RealPortSelection, APciCardTheDriverDidNotTakeIsNamedWithTheStepToIt)
{
    FakeParportTree tree;
    tree.addPciDevice("0000:00:02.0", "0x030000", "0x000000000000e000 0x000000000000e0ff 0x0000000000040101\n");
    tree.addPciDevice("0000:03:00.0", "0x070102", kCardRanges);
    SelectionOutcome chosen = choose(tree, "auto");
    ASSERT_TRUE(chosen.backend) << chosen.badConfiguration();
    for (const char* part : {"0000:03:00.0", "0xD010"})
        EXPECT_TRUE(contains(chosen.notice, part)) << "missing \"" << part << "\" in:\n" << chosen.notice;
    EXPECT_FALSE(contains(chosen.notice, "0000:00:02.0")) << "a display card taken for a parallel one";
}

TEST(RealPortSelection, APciCardWhosePortIsListedNeedsNoStep)
{
    FakeParportTree tree;
    tree.addPort("parport0", 0xD010);
    tree.addPciDevice("0000:03:00.0", "0x070102", kCardRanges);
    SelectionOutcome chosen = choose(tree, "auto", "0x378");
    ASSERT_TRUE(chosen.backend) << chosen.badConfiguration();
    EXPECT_TRUE(contains(chosen.notice, "0xD010")) << chosen.notice;
    EXPECT_FALSE(contains(chosen.notice, "0000:03:00.0")) << chosen.notice;
}

// What the user is told when the port asked for (0x378) is missing, by
// what the machine has instead: the kernel's other ports, USB printer
// adapters. `told` is the notice before the simulated port (auto) or the
// reason the explicit way failed.
struct MissingPortCase {
    const char* name;
    const char* mode;
    std::vector<std::pair<std::string, unsigned>> listed; // parportN and base
    std::vector<std::string> usbPrinters;                 // under /dev/usb
    std::vector<std::string> told;
    std::vector<std::string> notTold;
    const char* port = nullptr; // TENVARO_PORT
};

std::ostream& operator<<(std::ostream& out, const MissingPortCase& c) { return out << c.name; }

class MissingPort : public ::testing::TestWithParam<MissingPortCase> {};

TEST_P(MissingPort, TellsWhatTheMachineHasInstead)
{
    const MissingPortCase& c = GetParam();
    FakeParportTree tree;
    for (const auto& [name, base] : c.listed)
        tree.addPort(name, base);
    for (const std::string& name : c.usbPrinters)
        tree.addUsbPrinter(name);
    SelectionOutcome chosen = choose(tree, c.mode, c.port);
    ASSERT_EQ(chosen.badConfiguration(), "");
    const std::string told = std::string(c.mode) == "auto" ? chosen.notice : chosen.portUnavailable();
    for (std::string part : c.told) {
        // DEV stands for the scratch /dev.
        for (std::size_t at = part.find("DEV/"); at != std::string::npos; at = part.find("DEV/", at))
            part.replace(at, 3, tree.devices());
        EXPECT_TRUE(contains(told, part)) << "missing \"" << part << "\" in:\n" << told;
    }
    for (const std::string& part : c.notTold)
        EXPECT_FALSE(contains(told, part)) << "\"" << part << "\" in:\n" << told;
}

INSTANTIATE_TEST_SUITE_P(
    Machines, MissingPort,
    ::testing::Values(MissingPortCase{"nothing_at_all", "auto", {}, {}, {"0x378"}, {"usb"}},
                      MissingPortCase{"a_usb_printer_adapter", "auto", {}, {"lp0"}, {"0x378", "DEV/usb/lp0"}, {}},
                      MissingPortCase{"a_usb_printer_adapter_asked_through_ppdev",
                                      "ppdev",
                                      {},
                                      {"lp0", "lp1"},
                                      {"TENVARO_PORTIO=ppdev", "0x378", "DEV/usb/lp0", "DEV/usb/lp1"},
                                      {}},
                      MissingPortCase{"another_port_and_a_usb_printer_adapter",
                                      "auto",
                                      {{"parport0", 0x278}},
                                      {"lp0"},
                                      {"0x278", "TENVARO_PORT=0x278", "DEV/usb/lp0"},
                                      {},
                                      "0x378"},
                      // The port is there (ppdev's device node is not): an adapter beside
                      // it is no answer.
                      MissingPortCase{"the_port_listed_beside_a_usb_printer_adapter",
                                      "ppdev",
                                      {{"parport0", 0x378}},
                                      {"lp0"},
                                      {"DEV/parport0"},
                                      {"usb"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A Tenvaro already running, in the way `first` says: a mode to select, or
// "real" for one that holds a real port's lock (its open device, locked).
struct SecondCase {
    const char* first;
    const char* second;
};

std::ostream& operator<<(std::ostream& out, const SecondCase& c) { return out << c.first << "_then_" << c.second; }

class SecondInstance : public ::testing::TestWithParam<SecondCase> {};

TEST_P(SecondInstance, IsRefusedNamingTheFirstAndLeavesItsPinsAlone)
{
    FakeParportTree tree;
    portio::FileDescriptor realHolder;
    SelectionOutcome first;
    if (std::string(GetParam().first) == "real") {
        tree.addPort("parport0", 0x378);
        tree.addLockableDevice("parport0");
        realHolder = tree.holdDevice("parport0");
        ASSERT_TRUE(realHolder);
    } else {
        first = choose(tree, GetParam().first);
        ASSERT_TRUE(first.backend && first.portUnavailable().empty())
            << first.badConfiguration() << first.portUnavailable();
        first.backend->write(0x378, 0xA5);
    }
    const auto before = fileBytes(tree.file("port"));

    SelectionOutcome second = choose(tree, GetParam().second);
    ASSERT_TRUE(second.failure);
    if (std::string(GetParam().second) == "direct" &&
        second.failure->facts().resource == portio::Resource::IoPermission)
        GTEST_SKIP() << "this machine refuses ioperm, which is asked before the lock";
    EXPECT_EQ(second.failure->kind(), portio::PortError::Kind::InUse);
    EXPECT_EQ(second.failure->problem(), Problem::InUse);
    EXPECT_EQ(second.failure->holder(), ::getpid());
    if (first.backend) {
        EXPECT_EQ(second.failure->facts().path, tree.file("port"));
    } else {
        EXPECT_EQ(second.failure->facts().base, 0x378u);
    }
    EXPECT_FALSE(second.backend) << "something stands in for a refused port";
    EXPECT_EQ(fileBytes(tree.file("port")), before) << "the refused instance touched the port";
}

INSTANTIATE_TEST_SUITE_P(Modes, SecondInstance,
                         ::testing::Values(SecondCase{"sim", "sim"}, SecondCase{"sim", "auto"},
                                           SecondCase{"auto", "auto"}, SecondCase{"auto", "sim"},
                                           SecondCase{"real", "auto"}, SecondCase{"real", "ppdev"},
                                           SecondCase{"real", "direct"}));

// The real /proc, /dev and ioperm of the machine the tests run on, which has
// no parallel port (on one that has, the virtual machine test covers it).
class ThisMachine : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::filesystem::exists("/proc/sys/dev/parport/parport0"))
            GTEST_SKIP() << "this machine has a parallel port";
    }

    SelectionOutcome choose(const char* mode) const
    {
        Env env{{{"TENVARO_PORTIO", mode}, {"TENVARO_PORTIO_SIM", dir_.file("port")}}};
        portio::SystemPaths paths;
        paths.lockDirectory = dir_.file("");
        return selectOutcome(env.getter(), paths);
    }

    TempDir dir_;
};

TEST_F(ThisMachine, AutoFallsBackToTheSimulatedPortWithTheNotice)
{
    SelectionOutcome chosen = choose("auto");
    ASSERT_TRUE(chosen.backend) << chosen.badConfiguration();
    EXPECT_TRUE(chosen.portUnavailable().empty()) << chosen.portUnavailable();
    if (chosen.notice.empty()) {
        // Only root outside a sandbox, on a PC whose 0x378 answers, gets here.
        EXPECT_FALSE(std::filesystem::exists(dir_.file("port")));
        return;
    }
    EXPECT_TRUE(contains(chosen.notice, "0x378")) << chosen.notice;
    EXPECT_TRUE(contains(chosen.notice, dir_.file("port"))) << chosen.notice;
}

TEST_F(ThisMachine, PpdevFailsNamingTheModules)
{
    SelectionOutcome chosen = choose("ppdev");
    ASSERT_TRUE(chosen.failure);
    EXPECT_EQ(chosen.failure->problem(), Problem::NoPort);
    EXPECT_EQ(chosen.failure->facts().setting, portio::Setting::Backend);
    EXPECT_EQ(chosen.failure->facts().base, 0x378u);
    expectNothingStandsIn(chosen, dir_);
}

TEST_F(ThisMachine, DirectFailsSayingWhy)
{
    SelectionOutcome chosen = choose("direct");
    if (chosen.portUnavailable().empty())
        GTEST_SKIP() << "this machine lets root reach 0x378 directly and something answers there";
    ASSERT_TRUE(chosen.failure);
    EXPECT_EQ(chosen.failure->facts().setting, portio::Setting::Backend);
    EXPECT_EQ(chosen.failure->facts().base, 0x378u);
    const Problem problem = chosen.failure->problem();
    EXPECT_TRUE(problem == Problem::SystemCall || problem == Problem::EmptyBus || problem == Problem::BlindTable ||
                problem == Problem::NoPortIo)
        << chosen.failure->what();
    expectNothingStandsIn(chosen, dir_);
}

} // namespace
