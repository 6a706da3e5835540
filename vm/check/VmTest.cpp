// Checks of one boot of the guest against the kernel's parport driver: each
// backend drives the real controller through every line, pulses a byte to the
// host and restores the port, with every register write seen by the emulated
// port as the model says; every way of being refused says why, at once,
// without touching the port; and the real program, ended by a signal, puts
// the port back as it found it and lets go of it.
#include "CaseText.h"
#include "OnThePort.h"
#include "PortModel.h"
#include "Scenario.h"
#include "VmRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>

namespace {

using namespace vm;

const vm::VmRun& run() { return vm::VmRun::of(TENVARO_VM_RUN); }

std::vector<RegisterWrite> writesIn(const std::vector<IoAccess>& accesses)
{
    return vm::writesTo(accesses, PortModel::kData);
}

// The printer driver's cases are missing where the kernel has no lp module.
bool noLpModule() { return run().value("no") == "lp module"; }

// A case whose program drove the port at 0x378: its report, what reached
// the port up to the marker `until` (the case's end when empty), and the
// registers the program says it found (read by each fixture).
template <typename Case>
class DrivenPort : public ::testing::TestWithParam<Case> {
protected:
    void read(const std::string& name, const std::string& until)
    {
        result_ = run().caseResult(name);
        ASSERT_NE(result_, nullptr) << "the guest did not run this case";
        auto accesses = run().caseAccesses(name);
        ASSERT_TRUE(accesses) << "no markers around this case in the port trace";
        if (!until.empty()) {
            accesses = run().caseAccessesUntil(name, until);
            ASSERT_TRUE(accesses) << "no marker after the program in the port trace";
        }
        // The program's first write is to the data register; anything
        // written before it is the kernel's claim.
        port_ = OnThePort(*accesses, PortModel::kData);
    }

    void expectFoundAsThePortHeld(Way way) const
    {
        EXPECT_EQ(foundData_, port_.dataBefore) << "the data register as found is not what the port held";
        if (way == Way::Direct) {
            // Direct access claims the port's device too, then reads the
            // true control register, as the kernel's claim left it.
            ASSERT_FALSE(port_.claim.empty()) << "direct access did not claim the port's device";
            EXPECT_EQ(foundControl_, port_.controlBefore) << "direct access should record the true control value";
        } else {
            ASSERT_FALSE(port_.claim.empty()) << "the kernel's claim wrote no control value";
            EXPECT_EQ(foundControl_, port_.claim.back().value & 0x0F)
                << "through ppdev the control value as found is the one the claim wrote (bits 0-3)";
        }
    }

    const vm::CaseResult* result_ = nullptr;
    OnThePort port_{{}, PortModel::kData};
    std::uint8_t foundData_ = 0;
    std::uint8_t foundControl_ = 0;
};

// ---- Sessions through the controller ----

struct SessionCase {
    const char* guestCase; // its name in init.sh
    const char* name;
    Way way;
};

std::ostream& operator<<(std::ostream& out, const SessionCase& c) { return out << c.name; }

// In the order the guest runs them.
const SessionCase kSessions[] = {
    {"ppdev", "ppdev_as_root", Way::Ppdev},
    {"direct", "direct_as_root", Way::Direct},
    {"lp-ppdev", "ppdev_beside_the_idle_printer_driver", Way::Ppdev},
    {"lp-auto", "auto_beside_the_idle_printer_driver", Way::Ppdev},
    {"desktop-session", "the_desktop_user_given_the_device_by_an_acl_beside_the_printer_driver", Way::Ppdev},
    {"lp-member-ppdev", "ppdev_as_member_of_group_lp", Way::Ppdev}};

class Session : public DrivenPort<SessionCase> {
protected:
    void SetUp() override
    {
        read(GetParam().guestCase, "");
        if (HasFatalFailure())
            return;
        unsigned data = 0;
        unsigned control = 0;
        ASSERT_EQ(
            std::sscanf(lineStarting(*result_, "found ").c_str(), "found data 0x%x control 0x%x", &data, &control), 2)
            << allOutput(*result_);
        foundData_ = std::uint8_t(data);
        foundControl_ = std::uint8_t(control);
        pulse_ = pulseOf(*result_);
        ASSERT_NE(pulse_, 0) << "the session named no pulse\n" << allOutput(*result_);
    }

    std::uint8_t kernelBits() const { return port_.kernelBits(); }

    char pulse_ = 0;
};

TEST_P(Session, RanToTheEndAndReleasedThePort)
{
    EXPECT_EQ(result_->exitCode, 0) << allOutput(*result_);
    EXPECT_EQ(lineStarting(*result_, "failure:"), "");
    EXPECT_EQ(lineStarting(*result_, "notice:"), "");
    EXPECT_EQ(lineStarting(*result_, "released"), "released");
}

TEST_P(Session, RecordedTheRegistersAsFound) { expectFoundAsThePortHeld(GetParam().way); }

TEST_P(Session, TheControllerAskedForTheModelsWrites)
{
    PortModel model(GetParam().way, foundData_, foundControl_);
    EXPECT_EQ(traceWrites(result_->trace), model.sessionWrites(vm::scenarioSteps(pulse_)));
}

TEST_P(Session, ThePortSawExactlyTheModelsWrites)
{
    PortModel model(GetParam().way, foundData_, foundControl_);
    const auto expected = model.onTheWire(model.sessionWrites(vm::scenarioSteps(pulse_)), kernelBits());
    EXPECT_EQ(port_.program, expected);
}

TEST_P(Session, EveryLineReachedItsLevel)
{
    const auto steps = vm::scenarioSteps(pulse_);
    std::size_t seen = 0;
    for (const std::string& line : result_->output) {
        unsigned number = 0;
        int state = 0;
        unsigned data = 0;
        unsigned control = 0;
        if (std::sscanf(line.c_str(), "after %u %d data 0x%x control 0x%x", &number, &state, &data, &control) != 4)
            continue;
        ASSERT_LT(seen, steps.size());
        EXPECT_EQ(number, steps[seen].line);
        EXPECT_EQ(PortModel::pinLevel(number, std::uint8_t(data), std::uint8_t(control)), state) << line;
        ++seen;
    }
    EXPECT_EQ(seen, steps.size());
}

TEST_P(Session, RestoredThePortAsFound)
{
    const std::vector<RegisterWrite>& session = port_.program;
    ASSERT_GE(session.size(), 2u);
    const std::uint8_t control =
        GetParam().way == Way::Direct ? foundControl_ : std::uint8_t(foundControl_ | kernelBits());
    EXPECT_EQ(session[session.size() - 2], (RegisterWrite{PortModel::kData, foundData_}));
    EXPECT_EQ(session.back(), (RegisterWrite{PortModel::kControl, control}));
}

INSTANTIATE_TEST_SUITE_P(Backends, Session, ::testing::ValuesIn(kSessions),
                         [](const auto& info) { return std::string(info.param.name); });

// What a case sent to the printer: the print job it names ("printed ABC",
// "printed 65536 J"), else its session's pulse.
std::string printedBy(const vm::CaseResult& result)
{
    const std::string job = lineStarting(result, "printed ");
    unsigned count = 0;
    char byte = 0;
    if (std::sscanf(job.c_str(), "printed %u %c", &count, &byte) == 2)
        return std::string(count, byte);
    if (!job.empty())
        return job.substr(8);
    return pulseOf(result) ? std::string(1, pulseOf(result)) : "";
}

TEST(Printing, EachSessionsPulseAndEachPrintJobReachedTheHostOnceWhole)
{
    // No other case may clock a byte out: the refused ones touch nothing,
    // and the holder and the benchmark leave the strobe alone. The print
    // jobs come whole, each after the session before it.
    std::string expected;
    for (const char* name : {"ppdev", "direct", "lp-ppdev", "lp-auto", "desktop-session", "desktop-app",
                             "desktop-app-sigkill", "print-under-way", "lp-member-ppdev", "squat-seat-session",
                             "squat-root-session", "squat-root-direct", "squat-root-nodevice"}) {
        const vm::CaseResult* result = run().caseResult(name);
        if (!result && noLpModule())
            continue;
        ASSERT_NE(result, nullptr) << name;
        ASSERT_NE(printedBy(*result), "") << name;
        expected += printedBy(*result);
    }
    EXPECT_EQ(run().printed(), expected);
}

// ---- Refusals ----

struct RefusalCase {
    const char* guestCase;
    const char* name;
    std::vector<std::string> mentions;
    const char* pidOf; // a holder whose pid the message must name
};

std::ostream& operator<<(std::ostream& out, const RefusalCase& c) { return out << c.name; }

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, FailsAtOnceSayingWhyAndHowAndTouchesNothing)
{
    const RefusalCase& c = GetParam();
    const vm::CaseResult* result = run().caseResult(c.guestCase);
    if (!result && noLpModule())
        GTEST_SKIP() << "this kernel has no lp module";
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->exitCode, 1) << "124 means it hung\n" << allOutput(*result);
    const std::string failure = lineStarting(*result, "failure: ");
    for (const std::string& part : c.mentions)
        EXPECT_TRUE(contains(failure, part)) << "missing \"" << part << "\" in\n" << failure;
    if (c.pidOf) {
        const std::string pid = run().value(c.pidOf);
        ASSERT_FALSE(pid.empty());
        EXPECT_TRUE(contains(failure, "holder=" + pid + " ") || contains(failure, "process " + pid + " ") ||
                    contains(failure, "process " + pid + ")"))
            << failure;
    }
    auto accesses = run().caseAccesses(c.guestCase);
    ASSERT_TRUE(accesses);
    EXPECT_EQ(writesIn(*accesses), std::vector<RegisterWrite>{}) << "the refused instance wrote to the port";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Refusal,
    ::testing::Values(
        RefusalCase{"second-ppdev", "second_tenvaro_ppdev", {"InUse base=0x378 holder="}, "holder"},
        RefusalCase{"second-auto", "second_tenvaro_auto", {"InUse base=0x378 holder="}, "holder"},
        RefusalCase{"program-ppdev",
                    "another_ppdev_program",
                    {"Held ", "a program using /dev/parport0", "(tenvaro-vmguest)"},
                    "rawclaim"},
        RefusalCase{"user-ppdev",
                    "user_not_in_group_lp",
                    {"SystemCall ", "device=/dev/parport0", ": Permission denied"},
                    nullptr},
        RefusalCase{"user-direct", "user_without_ioperm", {"SystemCall ", "TENVARO_PORTIO=direct"}, nullptr},
        RefusalCase{
            "user-while-root-holds", "another_user_while_roots_holds_it", {"InUse base=0x378 holder="}, "root-holder"},
        RefusalCase{"program-named-escapes",
                    "a_program_whose_name_carries_terminal_controls",
                    {"Held ", "a program using /dev/parport0: process ", "(x\\x1B]0;owned\\x07\\x1B[2J)"},
                    "rawclaim-named"},
        RefusalCase{"lock-dir-planted",
                    "a_second_root_tenvaro_with_a_directory_at_the_old_lock_name",
                    {"InUse base=0x378 holder="},
                    "direct-holder"},
        RefusalCase{"cap-second-user",
                    "a_second_user_with_the_capability_while_the_first_drives_it",
                    {"InUse base=0x378 holder="},
                    "cap-holder"},
        RefusalCase{"cap-without-device",
                    "a_user_with_the_capability_who_may_not_open_the_device",
                    {"SystemCall ", "TENVARO_PORTIO=direct", "device=/dev/parport0", ": Permission denied"},
                    nullptr},
        RefusalCase{"squat-cap-nodevice",
                    "a_user_with_the_capability_where_the_port_has_no_device",
                    {"RootOnlyLock ", "TENVARO_PORTIO=direct", "tenvaro-378.lock"},
                    nullptr},
        RefusalCase{"root-direct-while-user-ppdev",
                    "roots_direct_access_while_a_user_holds_it_through_ppdev",
                    {"Held ", "TENVARO_PORTIO=direct", "a program using /dev/parport0: process "},
                    "user-rawclaim"}),
    [](const auto& info) { return std::string(info.param.name); });

// The first user's direct session went on, undisturbed, to its own end.
TEST(Refusal, TheFirstCapabilityUserKeptThePortAndRestoredIt) { EXPECT_EQ(run().value("cap-holder-exit"), "0"); }

// tenvaro-pins --direct through sudo with a user's plugin on Qt's command
// line: the plugin ran, in a process without the I/O permission, and not
// one write reached the port.
TEST(PinMonitor, AUsersQtPluginUnderDirectReachesNothing)
{
    const vm::CaseResult* result = run().caseResult("pins-direct-plugin");
    ASSERT_NE(result, nullptr) << "the guest did not run this case";
    EXPECT_NE(lineStarting(*result, "plugin-loaded "), "plugin-loaded ")
        << "Qt never loaded the plugin, so this shows nothing\n"
        << allOutput(*result);
    auto accesses = run().caseAccesses("pins-direct-plugin");
    ASSERT_TRUE(accesses) << "no markers around this case in the port trace";
    EXPECT_EQ(writesIn(*accesses), std::vector<RegisterWrite>{}) << allOutput(*result);
    std::size_t reads = 0;
    for (const IoAccess& access : *accesses)
        reads += !access.write && access.address >= 0x378 && access.address <= 0x37A;
    EXPECT_GT(reads, 0u) << "tenvaro-pins never read the port: without the permission this shows nothing";
}

// Tenvaro through sudo (SUDO_UID) and run by another user with
// CAP_SYS_RAWIO, each given the plugin through Qt's variables: only the
// port's owner ever held the port, so none of the plugin's writes, nor those
// of the process it leaves behind, reach it, and root's tenvaro-lines drives
// the port undisturbed right after, while that process still tries.
class PluginThroughQtsVariables : public ::testing::TestWithParam<const char*> {};

bool pluginByte(const IoAccess& access)
{
    return access.write &&
           ((access.address == 0x378 && access.value == 0xAA) || (access.address == 0x37A && access.value == 0x0B));
}

TEST_P(PluginThroughQtsVariables, ReachesNothingNorDoesWhatItLeavesBehind)
{
    const std::string name = GetParam();
    const vm::CaseResult* result = run().caseResult(name);
    ASSERT_NE(result, nullptr) << "the guest did not run this case";
    EXPECT_NE(lineStarting(*result, "plugin-loaded "), "plugin-loaded ")
        << "Qt never loaded the plugin, so this shows nothing\n"
        << allOutput(*result);
    EXPECT_NE(lineStarting(*result, "plugin-child "), "plugin-child ") << allOutput(*result);
    for (const std::string& part : {name, name + "-then-lines"}) {
        auto accesses = run().caseAccesses(part);
        ASSERT_TRUE(accesses) << "no markers around " << part << " in the port trace";
        for (const IoAccess& access : *accesses)
            EXPECT_FALSE(pluginByte(access)) << part << ": the plugin's write reached the port";
    }
    // The data lines tenvaro-lines set held, and only those: one write of
    // its byte, and the one putting the port back (the kernel's claim
    // writes the control register).
    const vm::CaseResult* lines = run().caseResult(name + "-then-lines");
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->exitCode, 0) << allOutput(*lines);
    auto accesses = run().caseAccesses(name + "-then-lines");
    ASSERT_TRUE(accesses);
    std::vector<RegisterWrite> data;
    for (const RegisterWrite& write : writesIn(*accesses))
        if (write.address == PortModel::kData)
            data.push_back(write);
    EXPECT_EQ(data, (std::vector<RegisterWrite>{{0x378, 0x3C}, {0x378, 0x00}})) << allOutput(*lines);
}

INSTANTIATE_TEST_SUITE_P(Tenvaro, PluginThroughQtsVariables,
                         ::testing::Values("app-sudo-plugin", "app-capability-plugin"));

TEST(Refusal, AHoldersNameReachesTheReportWithoutAControlCharacter)
{
    const vm::CaseResult* result = run().caseResult("program-named-escapes");
    ASSERT_NE(result, nullptr);
    for (const std::string& line : result->output) {
        for (const char c : line)
            EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) << "in: " << line;
    }
}

TEST(SecondInstance, TheFirstKeepsRunningAndRestoresWhenItEnds)
{
    EXPECT_EQ(run().value("holder-exit"), "0");
    const auto& lines = run().otherLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "restored"), lines.end());
}

// ---- auto's fallback ----

struct FallbackCase {
    const char* guestCase;
    const char* name;
    std::vector<std::string> mentions;
};

std::ostream& operator<<(std::ostream& out, const FallbackCase& c) { return out << c.name; }

class Fallback : public ::testing::TestWithParam<FallbackCase> {};

TEST_P(Fallback, AutoDrivesTheSimulatedPortSayingWhyAndLeavesTheRealOneAlone)
{
    const vm::CaseResult* result = run().caseResult(GetParam().guestCase);
    if (!result && noLpModule())
        GTEST_SKIP() << "this kernel has no lp module";
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->exitCode, 0) << allOutput(*result);
    const std::string output = allOutput(*result);
    EXPECT_TRUE(contains(output, "notice: ")) << output;
    EXPECT_TRUE(contains(output, "0x378")) << output;
    for (const std::string& part : GetParam().mentions)
        EXPECT_TRUE(contains(output, part)) << "missing \"" << part << "\" in\n" << output;
    auto accesses = run().caseAccesses(GetParam().guestCase);
    ASSERT_TRUE(accesses);
    EXPECT_EQ(writesIn(*accesses), std::vector<RegisterWrite>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Fallback,
    ::testing::Values(
        FallbackCase{"program-auto",
                     "another_ppdev_program",
                     {"/dev/parport0 is held by a program using /dev/parport0: process "}},
        FallbackCase{"program-beside-lp",
                     "another_program_of_the_desktop_user_beside_the_printer_driver",
                     {"the lp printer driver (lp), a program using /dev/parport0: process ", "(tenvaro-vmguest)"}},
        FallbackCase{"user-auto", "user_without_rights", {"/dev/parport0: Permission denied", "0x378 directly: "}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Fallback, TheDesktopUsersProgramIsNamedWithItsPid)
{
    const vm::CaseResult* result = run().caseResult("program-beside-lp");
    if (!result && noLpModule())
        GTEST_SKIP() << "this kernel has no lp module";
    ASSERT_NE(result, nullptr);
    const std::string pid = run().value("rawclaim-beside-lp");
    ASSERT_FALSE(pid.empty());
    EXPECT_TRUE(contains(allOutput(*result), "/dev/parport0: process " + pid + " (tenvaro-vmguest)"))
        << allOutput(*result);
}

// ---- Debian's desktop: the printer driver loaded, the user given the device ----

// The package's rule, tested by udev on the machine's ppdev device: read from
// where udev reads packages' rules, it tags the device for the user at the
// machine, and the seat's rule then grants it.
TEST(Desktop, UdevReadsThePackagesRuleAndTagsThePpdevDeviceForTheSeat)
{
    const vm::CaseResult* result = run().caseResult("udev-rule");
    ASSERT_NE(result, nullptr);
    const std::string output = allOutput(*result);
    for (const char* part : {"Reading rules file: /usr/lib/udev/rules.d/60-tenvaro.rules",
                             "CURRENT_TAGS=:uaccess:", "73-seat-late.rules:16 RUN 'uaccess'"})
        EXPECT_TRUE(contains(output, part)) << "missing \"" << part << "\" in\n" << output;
    EXPECT_EQ(run().value("acl"), "user:1000:rw-") << "the user was not given the device";
}

struct DesktopCase {
    const char* guestCase;
    const char* name;
    int exitCode;
    bool byTheGuard; // SIGKILL: the guard restores and releases
};

std::ostream& operator<<(std::ostream& out, const DesktopCase& c) { return out << c.name; }

class PrintJob : public ::testing::TestWithParam<DesktopCase> {};

// A print job sent while the desktop user's Tenvaro runs waits for the
// port: nothing of it reaches the port before the two restoring writes
// (Tenvaro's, or its guard's), and all of it after them.
TEST_P(PrintJob, SentMeanwhileReachesThePortAfterTheRestoreWhole)
{
    const DesktopCase& c = GetParam();
    const vm::CaseResult* result = run().caseResult(c.guestCase);
    if (!result && noLpModule())
        GTEST_SKIP() << "this kernel has no lp module";
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->exitCode, c.exitCode) << allOutput(*result);
    EXPECT_EQ(lineStarting(*result, "window not up"), "");
    EXPECT_FALSE(contains(allOutput(*result), "still runs")) << "the guard outlived the program";
    EXPECT_EQ(linesStarting(*result, "stderr: ").size(), c.byTheGuard ? 1u : 0u) << allOutput(*result);
    EXPECT_EQ(lineStarting(*result, "print-job waiting"), "print-job waiting") << "the job did not wait for the port";
    EXPECT_EQ(lineStarting(*result, "print-job-exit "), "print-job-exit 0");

    std::uint8_t data = 0;
    std::uint8_t control = 0;
    ASSERT_TRUE(foundIn(result->trace, data, control)) << allOutput(*result);
    EXPECT_EQ(int(data), putBefore(*result, PortModel::kData));
    PortModel model(Way::Ppdev, data, control);
    EXPECT_EQ(traceWrites(result->trace), model.sessionWrites(vm::everyLineLow()));

    const std::string name = c.guestCase;
    const auto before = run().caseAccessesUntil(name, "signal " + name);
    const auto after = run().between("signal " + name, "end " + name);
    ASSERT_TRUE(before && after) << "no markers around the signal in the port trace";
    const OnThePort start(*before, PortModel::kData);
    std::vector<RegisterWrite> startWrites =
        model.onTheWire(model.sessionWrites(vm::everyLineLow()), start.kernelBits());
    ASSERT_GE(startWrites.size(), 2u);
    startWrites.resize(startWrites.size() - 2); // the restore comes after the signal
    EXPECT_EQ(start.program, startWrites) << "every line low, on the port, through ppdev";
    const std::vector<RegisterWrite> later = writesIn(*after);
    ASSERT_GE(later.size(), 2u);
    const std::vector<RegisterWrite> restore{{PortModel::kData, data},
                                             {PortModel::kControl, std::uint8_t(control | start.kernelBits())}};
    EXPECT_EQ(std::vector<RegisterWrite>(later.begin(), later.begin() + 2), restore) << "the restore came first";
    std::string printed;
    for (auto write = later.begin() + 2; write != later.end(); ++write) {
        if (write->address == PortModel::kData)
            printed += char(write->value);
    }
    EXPECT_EQ(printed, "ABC") << "the print job's bytes after the restore";
    for (const RegisterWrite& write : start.program)
        EXPECT_FALSE(write.address == PortModel::kData && write.value >= 'A' && write.value <= 'C')
            << "a byte of the print job reached the port while Tenvaro held it";
}

INSTANTIATE_TEST_SUITE_P(Desktop, PrintJob,
                         ::testing::Values(DesktopCase{"desktop-app", "Tenvaro_ended_by_SIGTERM", 0, false},
                                           DesktopCase{"desktop-app-sigkill", "Tenvaro_killed_its_guard_restoring",
                                                       128 + SIGKILL, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A print job under way when Tenvaro starts: the claim would wait for it,
// so the start goes on at once without the port, naming the printer.
TEST(Desktop, APrintJobUnderWayAtStartIsNamedAndNothingWaits)
{
    const vm::CaseResult* result = run().caseResult("print-under-way");
    if (!result && noLpModule())
        GTEST_SKIP() << "this kernel has no lp module";
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(lineStarting(*result, "active "), "active lp") << "the job was not under way at start";
    EXPECT_EQ(lineStarting(*result, "active-after "), "active-after lp") << "the job ended before the start did";
    EXPECT_EQ(result->exitCode, 0) << "124 means it hung\n" << allOutput(*result);
    const std::string output = allOutput(*result);
    EXPECT_TRUE(contains(output, "the lp printer driver (lp), printing")) << output;
    EXPECT_FALSE(contains(output, "modprobe")) << output;
    // Every data byte that reached the port in the case is the job's.
    auto accesses = run().caseAccesses("print-under-way");
    ASSERT_TRUE(accesses);
    for (const RegisterWrite& write : writesIn(*accesses)) {
        if (write.address == PortModel::kData) {
            ASSERT_EQ(write.value, 'J') << "the refused program wrote the data register";
        }
    }
}

// ---- A fault after start ----

TEST(DeviceGone, IsReportedOnceAndTheProgramGoesOn)
{
    const vm::CaseResult* result = run().caseResult("ppdev-device-gone");
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->exitCode, 0) << "crashed or hung\n" << allOutput(*result);
    std::vector<std::string> faults;
    for (const std::string& line : result->output) {
        if (line.rfind("fault: ", 0) == 0)
            faults.push_back(line);
    }
    ASSERT_EQ(faults.size(), 1u) << allOutput(*result);
    EXPECT_TRUE(contains(faults[0], "through /dev/parport0")) << faults[0];
    EXPECT_EQ(lineStarting(*result, "status reads "), "status reads 0xFF");
    EXPECT_EQ(lineStarting(*result, "survived"), "survived");
}

// ---- The direction bit ----

TEST(DirectionBit, NeverReachesThePortThroughPpdev)
{
    const vm::CaseResult* result = run().caseResult("ppdev-direction-bit");
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->exitCode, 0) << allOutput(*result);
    EXPECT_EQ(lineStarting(*result, "data reads "), "data reads 0x5A") << "the data lines turned into inputs";
    auto accesses = run().caseAccesses("ppdev-direction-bit");
    ASSERT_TRUE(accesses);
    std::size_t controlWrites = 0;
    for (const RegisterWrite& write : writesIn(*accesses)) {
        if (write.address != PortModel::kControl)
            continue;
        ++controlWrites;
        EXPECT_EQ(write.value & 0x20, 0) << write;
    }
    EXPECT_GE(controlWrites, 3u); // the claim, the controller's start, the 0x24
}

// ---- The real program, ended from outside ----

struct EndingCase {
    const char* guestCase;
    const char* name;
    int exitCode;
    Way way = Way::Ppdev;
    bool byTheGuard = false; // SIGKILL gives the program no chance: its guard restores
};

std::ostream& operator<<(std::ostream& out, const EndingCase& c) { return out << c.name; }

class Ending : public DrivenPort<EndingCase> {
protected:
    void SetUp() override
    {
        const EndingCase& c = GetParam();
        // What the program did ends at the marker the guest wrote once it was
        // gone; after it comes the next claim of the port.
        read(c.guestCase, std::string("gone ") + c.guestCase);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(foundIn(result_->trace, foundData_, foundControl_)) << allOutput(*result_);
        data_ = putBefore(*result_, PortModel::kData);
        ASSERT_NE(data_, -1) << "the guest put nothing on the data lines\n" << allOutput(*result_);
    }

    // The writes the program (and its guard) should have asked for: its
    // start, and the restore.
    std::vector<RegisterWrite> expectedWrites() const
    {
        PortModel model(GetParam().way, foundData_, foundControl_);
        return model.sessionWrites(vm::everyLineLow());
    }

    // The restore as the port sees it: the data found, then the control
    // found (through ppdev with the kernel's own upper bits).
    std::vector<RegisterWrite> restoreOnTheWire() const
    {
        const std::uint8_t control =
            GetParam().way == Way::Direct ? foundControl_ : std::uint8_t(foundControl_ | kernelBits());
        return {{PortModel::kData, std::uint8_t(data_)}, {PortModel::kControl, control}};
    }

    // What the program may say on stderr: nothing, or the guard's one line.
    std::vector<std::string> expectedStderr() const
    {
        if (!GetParam().byTheGuard)
            return {};
        return {"Tenvaro: the port was put back as found after Tenvaro (process " +
                lineStarting(*result_, "app ").substr(4) + ") ended without restoring it"};
    }

    std::uint8_t kernelBits() const { return port_.kernelBits(); }

    int data_ = -1; // put on the data lines before the program started
};

TEST_P(Ending, ExitedAsExpectedSayingNothingButTheGuardsLine)
{
    EXPECT_EQ(lineStarting(*result_, "window not up"), "") << "the window never came up";
    EXPECT_EQ(result_->exitCode, GetParam().exitCode) << "137 from a signal other than SIGKILL means it hung\n"
                                                      << allOutput(*result_);
    // Qt complains on stderr about a missing library, font, locale or
    // runtime folder; none may be missing.
    EXPECT_EQ(linesStarting(*result_, "stderr: "), expectedStderr()) << allOutput(*result_);
    EXPECT_EQ(linesStarting(*result_, "stdout: "), std::vector<std::string>{});
    EXPECT_GT(lineStarting(*result_, "guard ").size(), std::string("guard ").size()) << "the program started no guard";
    EXPECT_FALSE(contains(allOutput(*result_), "still runs")) << "the guard outlived the program";
}

TEST_P(Ending, FoundTheRegistersThePortHeld)
{
    EXPECT_EQ(foundData_, data_);
    EXPECT_EQ(port_.dataBefore, data_) << "the port's data register before the program's first write";
    expectFoundAsThePortHeld(GetParam().way);
}

TEST_P(Ending, AskedForTheModelsWritesAndNothingAfterThem)
{
    EXPECT_EQ(traceWrites(result_->trace), expectedWrites());
    ASSERT_GE(result_->trace.size(), 2u);
    EXPECT_EQ(result_->trace.back().rfind("W ", 0), 0u) << "an access after the restore";
}

TEST_P(Ending, ThePortSawExactlyThoseWrites)
{
    PortModel model(GetParam().way, foundData_, foundControl_);
    const std::vector<RegisterWrite>& program = port_.program;
    EXPECT_EQ(program, model.onTheWire(expectedWrites(), kernelBits()));
    ASSERT_GE(program.size(), 2u);
    EXPECT_EQ(std::vector<RegisterWrite>(program.end() - 2, program.end()), restoreOnTheWire());
}

TEST_P(Ending, TheRecordedBytesReachedThePortAfterTheSignalAndNothingElse)
{
    const std::string name = GetParam().guestCase;
    const auto after = run().between("signal " + name, "gone " + name);
    ASSERT_TRUE(after) << "no markers around the signal in the port trace";
    EXPECT_EQ(writesIn(*after), restoreOnTheWire());
}

TEST_P(Ending, LeftThePortFreeForTheNextProgram)
{
    EXPECT_EQ(lineStarting(*result_, "claimed"), "claimed") << allOutput(*result_);
    EXPECT_EQ(lineStarting(*result_, "claim-exit "), "claim-exit 0");
}

INSTANTIATE_TEST_SUITE_P(RealProgram, Ending,
                         ::testing::Values(EndingCase{"app-sigterm", "SIGTERM", 0},
                                           EndingCase{"app-sigint", "SIGINT", 0}, EndingCase{"app-sighup", "SIGHUP", 0},
                                           EndingCase{"app-second", "SIGTERM_after_refusing_a_second", 0},
                                           EndingCase{"app-ppdev-sudo", "SIGTERM_started_through_sudo", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// SIGKILL: the program cannot restore; the guard it forked before Qt
// started does, through the same backend (ppdev's claim and descriptor,
// direct access's I/O permission, inherited).
INSTANTIATE_TEST_SUITE_P(KilledProgram, Ending,
                         ::testing::Values(EndingCase{"app-sigkill", "ppdev_SIGKILL_restored_by_the_guard",
                                                      128 + SIGKILL, Way::Ppdev, true},
                                           EndingCase{"app-direct-sigkill", "direct_SIGKILL_restored_by_the_guard",
                                                      128 + SIGKILL, Way::Direct, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A crash signal: the handler restores through the backend's signal-safe
// path (ppdev's ioctls, direct outb), then the process dies of the signal.
INSTANTIATE_TEST_SUITE_P(
    CrashedProgram, Ending,
    ::testing::Values(EndingCase{"app-ppdev-sigsegv", "ppdev_SIGSEGV", 128 + SIGSEGV, Way::Ppdev},
                      EndingCase{"app-ppdev-sigabrt", "ppdev_SIGABRT", 128 + SIGABRT, Way::Ppdev},
                      EndingCase{"app-direct-sigsegv", "direct_SIGSEGV", 128 + SIGSEGV, Way::Direct},
                      EndingCase{"app-direct-sigabrt", "direct_SIGABRT", 128 + SIGABRT, Way::Direct}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RealProgram, ASecondIsRefusedNamingTheFirstAndTouchesNothing)
{
    const vm::CaseResult* result = run().caseResult("app-second");
    ASSERT_NE(result, nullptr);
    const std::string pid = lineStarting(*result, "app ").substr(4);
    ASSERT_FALSE(pid.empty());
    EXPECT_EQ(lineStarting(*result, "second-exit "), "second-exit 1") << "137: its message box outlived SIGTERM\n"
                                                                      << allOutput(*result);
    // Its stderr names the first by its pid and name, under its own name.
    const auto stderrLines = linesStarting(*result, "second-stderr: ");
    EXPECT_NE(std::find_if(stderrLines.begin(), stderrLines.end(),
                           [&pid](const std::string& line) {
                               return line.rfind("Tenvaro: ", 0) == 0 && contains(line, "0x378") &&
                                      contains(line, "process " + pid + " (Tenvaro)");
                           }),
              stderrLines.end())
        << allOutput(*result);
    EXPECT_EQ(lineStarting(*result, "second-trace-lines "), "second-trace-lines 0");
    // Still the start alone: the first made no access while the second ran.
    EXPECT_EQ(lineStarting(*result, "first-trace-lines "), "first-trace-lines " + std::to_string(vm::kStartTraceLines));
}

// ---- Least privilege under direct access ----

std::string statusLine(const vm::CaseResult& result, const std::string& field)
{
    return lineStarting(result, "status: " + field + ":");
}

TEST(LeastPrivilege, DirectAccessRunsTheWindowAsTheUserAndStillReachesThePort)
{
    const vm::CaseResult* result = run().caseResult("app-direct-drops-root");
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(lineStarting(*result, "window not up"), "") << "the window never came up";
    // The user sudo names: the guest's unprivileged user, real, effective,
    // saved and file-system ids alike.
    const std::string user = run().value("user");
    ASSERT_FALSE(user.empty()) << "the guest named no user";
    ASSERT_NE(user, "0");
    const std::string ids = "\t" + user + "\t" + user + "\t" + user + "\t" + user;
    EXPECT_EQ(statusLine(*result, "Uid"), "status: Uid:" + ids) << allOutput(*result);
    EXPECT_EQ(statusLine(*result, "Gid"), "status: Gid:" + ids) << allOutput(*result);
    EXPECT_EQ(statusLine(*result, "CapPrm"), "status: CapPrm:\t0000000000000000");
    EXPECT_EQ(statusLine(*result, "CapEff"), "status: CapEff:\t0000000000000000");
    // Its guard, forked after that, is the same user with nothing more.
    for (const char* field : {"Uid", "Gid", "CapPrm", "CapEff"})
        EXPECT_EQ(lineStarting(*result, std::string("guard-status: ") + field + ":"),
                  "guard-" + statusLine(*result, field));
    EXPECT_EQ(result->exitCode, 0) << allOutput(*result);
    EXPECT_EQ(linesStarting(*result, "stderr: "), std::vector<std::string>{}) << allOutput(*result);

    // Its start came before the change of user, its restore after it: both
    // must have reached the port, exactly as the model says.
    std::uint8_t data = 0;
    std::uint8_t control = 0;
    ASSERT_TRUE(foundIn(result->trace, data, control)) << allOutput(*result);
    const int put = putBefore(*result, PortModel::kData);
    ASSERT_NE(put, -1) << "the guest put nothing on the data lines";
    EXPECT_EQ(data, put);
    PortModel model(Way::Direct, data, control);
    const std::vector<RegisterWrite> expected = model.sessionWrites(vm::everyLineLow());
    EXPECT_EQ(traceWrites(result->trace), expected);
    auto accesses = run().caseAccesses("app-direct-drops-root");
    ASSERT_TRUE(accesses);
    // After the kernel's claim of the device, which direct access makes too.
    const OnThePort port(*accesses, PortModel::kData);
    EXPECT_FALSE(port.claim.empty()) << "direct access did not claim the port's device";
    EXPECT_EQ(port.program, model.onTheWire(expected, 0));
    const std::vector<RegisterWrite> wire = port.program;
    ASSERT_GE(wire.size(), 2u);
    EXPECT_EQ(wire[wire.size() - 2], (RegisterWrite{PortModel::kData, std::uint8_t(put)}));
    EXPECT_EQ(wire.back(), (RegisterWrite{PortModel::kControl, control}));
}

// Started through sudo, on either way to the port: once the window is up,
// the user sudo names, for good, with no capability and no way to gain one.
class ThroughSudo : public ::testing::TestWithParam<const char*> {};

TEST_P(ThroughSudo, TheWindowRunsAsTheInvokingUserWithNoPrivilegeLeft)
{
    const vm::CaseResult* result = run().caseResult(GetParam());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(lineStarting(*result, "window not up"), "") << "the window never came up";
    const std::string user = run().value("user");
    ASSERT_FALSE(user.empty()) << "the guest named no user";
    const std::string ids = "\t" + user + "\t" + user + "\t" + user + "\t" + user;
    EXPECT_EQ(statusLine(*result, "Uid"), "status: Uid:" + ids) << allOutput(*result);
    EXPECT_EQ(statusLine(*result, "Gid"), "status: Gid:" + ids) << allOutput(*result);
    for (const char* capabilities : {"CapPrm", "CapEff", "CapBnd"})
        EXPECT_EQ(statusLine(*result, capabilities), std::string("status: ") + capabilities + ":\t0000000000000000");
    EXPECT_EQ(statusLine(*result, "NoNewPrivs"), "status: NoNewPrivs:\t1");
}

INSTANTIATE_TEST_SUITE_P(Ways, ThroughSudo, ::testing::Values("app-direct-drops-root", "app-ppdev-sudo"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// ---- A user without the port holds every lock file it can open ----

TEST(Squatter, HeldEveryFileItCouldOpenButNeitherMadeOneNorOpenedTheDevice)
{
    const vm::CaseResult* result = run().caseResult("squat-setup");
    ASSERT_NE(result, nullptr) << "the guest did not run this case";
    const std::string output = allOutput(*result);
    for (const char* part : {"squat-held /run/tenvaro/tenvaro-378.lock", "squat-held /run/tenvaro/tenvaro-278.lock",
                             "squat-open /run/tenvaro/tenvaro-planted.lock: Permission denied",
                             "squat-open /dev/parport0: Permission denied"})
        EXPECT_TRUE(contains(output, part)) << "missing \"" << part << "\" in\n" << output;
    EXPECT_EQ(run().value("squatter-exit"), "0") << "the squatter did not hold on to the end";
}

class DrivesPastTheSquatter : public ::testing::TestWithParam<const char*> {};

// The seat's user (given the device) and root drive the port, each way,
// while the other user holds its flocks: nothing refused, the port written.
TEST_P(DrivesPastTheSquatter, DrivesThePortUnrefused)
{
    const vm::CaseResult* result = run().caseResult(GetParam());
    if (!result && std::string(GetParam()) == "squat-root-nodevice" && !run().value("no-rmmod").empty())
        GTEST_SKIP() << "ppdev could not be unloaded";
    ASSERT_NE(result, nullptr) << "the guest did not run this case";
    const std::string output = allOutput(*result);
    EXPECT_EQ(result->exitCode, 0) << output;
    EXPECT_FALSE(contains(output, "in use")) << output;
    EXPECT_FALSE(contains(output, "window not up")) << output;
    auto accesses = run().caseAccesses(GetParam());
    ASSERT_TRUE(accesses) << "no markers around this case in the port trace";
    EXPECT_NE(writesIn(*accesses), std::vector<RegisterWrite>{}) << "nothing reached the port\n" << output;
}

INSTANTIATE_TEST_SUITE_P(Cases, DrivesPastTheSquatter,
                         ::testing::Values("squat-seat-session", "squat-seat-app", "squat-seat-lines",
                                           "squat-root-lines-direct", "squat-root-session", "squat-root-direct",
                                           "squat-root-nodevice"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// Without a device, root's lock replaced the world-readable file the other
// user held: root's own, mode 0600.
TEST(DrivesPastTheSquatter, RootsLockWithoutADeviceIsRootsAloneMode0600)
{
    if (!run().value("no-rmmod").empty())
        GTEST_SKIP() << "ppdev could not be unloaded";
    EXPECT_EQ(run().value("root-lock"), "0-600");
}

} // namespace
