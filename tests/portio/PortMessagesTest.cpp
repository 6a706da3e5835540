// The one place failures are worded: each message names the facts it is
// given (made printable) and the system's words; the fix offered for a
// failed call follows the resource it reached for, never the path's text.
#include "PortMessages.h"
#include "ProgramName.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using portio::PortFacts;
using portio::Resource;
using Problem = portio::PortError::Problem;

// ---- failed calls ----

// The message for `operation` on a file or device at `path`.
std::string callMessage(Resource resource, const std::string& path, int error)
{
    PortFacts facts;
    facts.resource = resource;
    (resource == Resource::ParportDevice ? facts.device : facts.path) = path;
    facts.operation = "open";
    return portio::portMessage(Problem::SystemCall, facts, portio::systemError(error));
}

// What follows the system's words: the fix in parentheses, or "".
std::string fixIn(const std::string& message, int error)
{
    const std::string words = std::strerror(error);
    const std::size_t at = message.find(words);
    return at == std::string::npos ? "?" : message.substr(at + words.size());
}

struct LookalikeCase {
    const char* name;
    Resource resource;
    const char* path; // looks like another resource's
    int error;
};

std::ostream& operator<<(std::ostream& out, const LookalikeCase& c) { return out << c.name; }

class FixFollowsTheResource : public ::testing::TestWithParam<LookalikeCase> {};

TEST_P(FixFollowsTheResource, NotThePathsText)
{
    const LookalikeCase& c = GetParam();
    const std::string message = callMessage(c.resource, c.path, c.error);
    EXPECT_EQ(message.rfind(std::string("cannot open ") + c.path + ": " + std::strerror(c.error), 0), 0u) << message;
    EXPECT_EQ(fixIn(message, c.error), fixIn(callMessage(c.resource, "/home/u/plain", c.error), c.error)) << message;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, FixFollowsTheResource,
    ::testing::Values(LookalikeCase{"file_like_a_device", Resource::File, "/home/u/dev/parport0", EACCES},
                      LookalikeCase{"file_like_a_device_missing", Resource::File, "/srv/dev/parport/trace", ENOENT},
                      LookalikeCase{"file_named_ioperm", Resource::File, "/tmp/ioperm", ENOSYS},
                      LookalikeCase{"device_like_a_file", Resource::ParportDevice, "/tmp/trace", EACCES}),
    [](const auto& info) { return std::string(info.param.name); });

struct OfferCase {
    const char* name;
    Resource resource;
    int error;
    bool offered; // a fix in parentheses follows the system's words
};

std::ostream& operator<<(std::ostream& out, const OfferCase& c) { return out << c.name; }

class FixOffered : public ::testing::TestWithParam<OfferCase> {};

TEST_P(FixOffered, OnlyWhereTheResourceTellsOne)
{
    const OfferCase& c = GetParam();
    const std::string fix = fixIn(callMessage(c.resource, "/dev/parport0", c.error), c.error);
    if (c.offered) {
        EXPECT_EQ(fix.rfind(" (", 0), 0u) << fix;
        EXPECT_EQ(fix.back(), ')') << fix;
    } else {
        EXPECT_EQ(fix, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Errors, FixOffered,
                         ::testing::Values(OfferCase{"device_refused", Resource::ParportDevice, EACCES, true},
                                           OfferCase{"device_missing", Resource::ParportDevice, ENOENT, true},
                                           OfferCase{"device_busy", Resource::ParportDevice, EBUSY, true},
                                           OfferCase{"device_unknown_error", Resource::ParportDevice, EIO, false},
                                           OfferCase{"io_refused", Resource::IoPermission, EPERM, true},
                                           OfferCase{"io_not_offered", Resource::IoPermission, ENOSYS, true},
                                           OfferCase{"io_names_no_path", Resource::IoPermission, ENOENT, false},
                                           OfferCase{"file_not_offered", Resource::File, ENOSYS, false},
                                           OfferCase{"file_full_disk", Resource::File, ENOSPC, true},
                                           // Out of processes or memory: only a process of the
                                           // program's own says what to do about it.
                                           OfferCase{"process_limit", Resource::Process, EAGAIN, true},
                                           OfferCase{"file_short_of_memory", Resource::File, ENOMEM, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FixFor, ARefusedDeviceFileAndPortAccessEachGetTheirOwn)
{
    const std::string device = fixIn(callMessage(Resource::ParportDevice, "/dev/parport0", EACCES), EACCES);
    const std::string file = fixIn(callMessage(Resource::File, "/dev/parport0", EACCES), EACCES);
    const std::string io = fixIn(callMessage(Resource::IoPermission, "/dev/parport0", EACCES), EACCES);
    EXPECT_NE(device, file);
    EXPECT_NE(device, io);
    EXPECT_NE(file, io);
    EXPECT_NE(device.find("lp"), std::string::npos) << device; // the group that opens the device
    EXPECT_NE(io.find("ppdev"), std::string::npos) << io;      // the way that needs no root
}

// ---- every problem names its facts ----

struct FactsCase {
    const char* name;
    Problem problem;
    PortFacts facts;
    int error;
    std::vector<std::string> named; // what the message must name
};

std::ostream& operator<<(std::ostream& out, const FactsCase& c) { return out << c.name; }

PortFacts facts(const std::function<void(PortFacts&)>& fill)
{
    PortFacts made;
    fill(made);
    return made;
}

class NamesItsFacts : public ::testing::TestWithParam<FactsCase> {};

TEST_P(NamesItsFacts, PrintableAndInOneSentence)
{
    const FactsCase& c = GetParam();
    const std::string message =
        portio::portMessage(c.problem, c.facts, c.error ? portio::systemError(c.error) : std::error_code{});
    for (const std::string& part : c.named)
        EXPECT_NE(message.find(part), std::string::npos) << part << " missing from: " << message;
    if (c.error) {
        EXPECT_NE(message.find(std::strerror(c.error)), std::string::npos) << message;
    }
    EXPECT_EQ(message.find('\x1b'), std::string::npos) << "an escape reached the message: " << message;
    // The newer messages: what failed and why on one line, the fix on the
    // next, each short.
    if (c.problem == Problem::RootOnlyLock || c.problem == Problem::LockDirectoryNotRoots) {
        const std::size_t end = message.find('\n');
        ASSERT_NE(end, std::string::npos) << message;
        EXPECT_EQ(message.find('\n', end + 1), std::string::npos) << message;
        EXPECT_LE(end, 100u) << message;
        EXPECT_LE(message.size() - end - 1, 100u) << message;
        return;
    }
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
}

const FactsCase kFactsCases[] = {
    FactsCase{"no_port",
              Problem::NoPort,
              facts([](PortFacts& f) {
                  f.base = 0x278;
                  f.listed = {0x378, 0x3BC};
              }),
              0,
              {"0x278", "0x378", "0x3BC", "TENVARO_PORT"}},
    FactsCase{"held",
              Problem::Held,
              facts([](PortFacts& f) {
                  f.base = 0x378;
                  f.device = "/dev/parport\x1b"
                             "0";
                  f.holders = {"the lp printer driver (lp0), printing"};
              }),
              0,
              {"0x378", "/dev/parport\\x1B0", "the lp printer driver (lp0), printing", "wait until the printer"}},
    FactsCase{"foreign_range",
              Problem::ForeignRange,
              facts([](PortFacts& f) {
                  f.base = 0x3F8;
                  f.owner = "\x1b[2Jserial";
                  f.first = 0x3F8;
                  f.last = 0x3FF;
              }),
              0,
              {"0x3F8-0x3FF", "\\x1B[2Jserial", "TENVARO_PORT"}},
    FactsCase{
        "system_range", Problem::SystemRange, facts([](PortFacts& f) { f.base = 0x60; }), 0, {"0x60", "TENVARO_PORT"}},
    FactsCase{"empty_bus", Problem::EmptyBus, facts([](PortFacts& f) { f.base = 0x3BC; }), 0, {"0x3BC"}},
    FactsCase{"in_use",
              Problem::InUse,
              facts([](PortFacts& f) {
                  f.base = 0x378;
                  f.holderPid = 4242;
              }),
              0,
              {"0x378", "4242"}},
    FactsCase{"in_use_named",
              Problem::InUse,
              facts([](PortFacts& f) {
                  f.base = 0x378;
                  f.holderPid = 4242;
                  f.holderName = "x\x1b";
              }),
              0,
              {"0x378", "4242", "x\\x1B"}},
    FactsCase{"direct_held",
              Problem::DirectHeld,
              facts([](PortFacts& f) {
                  f.base = 0x378;
                  f.holders = {"Tenvaro (process 7)"};
              }),
              0,
              {"0x378", "Tenvaro (process 7)"}},
    FactsCase{"blind_table", Problem::BlindTable, facts([](PortFacts& f) { f.base = 0x2E8; }), 0, {"0x2E8"}},
    FactsCase{"root_only_lock",
              Problem::RootOnlyLock,
              facts([](PortFacts& f) { f.path = "/run/tenvaro/tenvaro-378.lock"; }),
              0,
              {"/run/tenvaro/tenvaro-378.lock", "only root", "\nstart it through sudo"}},
    FactsCase{"lock_directory_not_roots",
              Problem::LockDirectoryNotRoots,
              facts([](PortFacts& f) { f.path = "/run/tenvaro"; }),
              0,
              {"/run/tenvaro", "not root's", "\nremove it"}},
    FactsCase{"second_name",
              Problem::SecondName,
              facts([](PortFacts& f) {
                  f.what = "the trace file";
                  f.path = "/tmp/t";
                  f.names = 3;
                  f.link = "/tmp/t";
              }),
              0,
              {"the trace file /tmp/t", "3 names"}},
    FactsCase{"in_use_simulated",
              Problem::InUse,
              facts([](PortFacts& f) {
                  f.path = "/tmp/p\x1b";
                  f.holderPid = 4242;
              }),
              0,
              {"/tmp/p\\x1B", "4242"}},
    FactsCase{"locked",
              Problem::Locked,
              facts([](PortFacts& f) {
                  f.path = "/run/l.lock";
                  f.holderPid = 7;
              }),
              0,
              {"/run/l.lock", "7"}},
    FactsCase{"others_file",
              Problem::OthersFile,
              facts([](PortFacts& f) {
                  f.what = "the trace file";
                  f.path = "/tmp/t";
                  f.fileOwner = 65534;
              }),
              0,
              {"the trace file /tmp/t", "65534"}},
    FactsCase{"link_through",
              Problem::LinkThrough,
              facts([](PortFacts& f) {
                  f.what = "the trace file";
                  f.path = "/tmp/d/t";
                  f.link = "/tmp/d";
                  f.target = "/home/v";
                  f.fileOwner = 1001;
              }),
              0,
              {"the trace file /tmp/d/t", "/tmp/d,", "/home/v", "1001"}},
    FactsCase{"dangling_link",
              Problem::DanglingLink,
              facts([](PortFacts& f) {
                  f.what = "the simulated port";
                  f.path = "/tmp/p";
                  f.link = "/tmp/p";
                  f.target = "/tmp/gone";
              }),
              0,
              {"the simulated port /tmp/p", "/tmp/gone"}},
    FactsCase{"truncated", Problem::Truncated, facts([](PortFacts& f) { f.path = "/tmp/p"; }), 0, {"/tmp/p"}},
    FactsCase{"oversized",
              Problem::Oversized,
              facts([](PortFacts& f) {
                  f.path = "/tmp/p";
                  f.what = "the simulated port";
              }),
              0,
              {"the simulated port /tmp/p", "three registers"}},
    FactsCase{"no_real_port",
              Problem::NoRealPort,
              facts([](PortFacts& f) { f.base = 0x278; }),
              0,
              {"no parallel port at 0x278; ", "TENVARO_PORTIO=sim"}},
    FactsCase{"unknown_backend",
              Problem::UnknownBackend,
              facts([](PortFacts& f) {
                  f.variable = "TENVARO_PORTIO";
                  f.value = "lpt\x1b";
                  f.detail = "a, b";
              }),
              0,
              {"TENVARO_PORTIO=lpt\\x1B", "a, b"}},
    FactsCase{"ioperm_refused",
              Problem::SystemCall,
              facts([](PortFacts& f) {
                  f.base = 0x378;
                  f.resource = Resource::IoPermission;
                  f.operation = "reach the port registers at";
              }),
              EPERM,
              {"0x378", "ioperm"}},
    FactsCase{"through_proc",
              Problem::SystemCall,
              facts([](PortFacts& f) {
                  f.what = "the lock file";
                  f.path = "/tmp/l";
                  f.operation = "open";
                  f.via = "/proc/self/fd/5";
              }),
              ENOENT,
              {"the lock file /tmp/l", "/proc/self/fd/5"}},
    FactsCase{"trace_setting",
              Problem::SystemCall,
              facts([](PortFacts& f) {
                  f.what = "the trace file";
                  f.path = "/x/t";
                  f.operation = "open";
                  f.setting = portio::Setting::Trace;
              }),
              ENOENT,
              {"TENVARO_PORTIO_TRACE", "the trace file /x/t"}},
    FactsCase{"backend_setting",
              Problem::NoPort,
              facts([](PortFacts& f) {
                  f.base = 0x278;
                  f.setting = portio::Setting::Backend;
                  f.value = "ppdev";
                  f.otherPorts = {{"/dev/parport0", 0x378, {}}};
                  f.usbPrinters = {"/dev/usb/lp0"};
              }),
              0,
              {"TENVARO_PORTIO=ppdev", "0x278", "/dev/parport0 at 0x378", "/dev/usb/lp0"}},
    FactsCase{"simulated_setting",
              Problem::SystemCall,
              facts([](PortFacts& f) {
                  f.path = "/x/p.lock";
                  f.operation = "open";
                  f.setting = portio::Setting::SimulatedLocation;
              }),
              ENOENT,
              {"/x/p.lock", "TENVARO_PORTIO_SIM"}},
};

INSTANTIATE_TEST_SUITE_P(Problems, NamesItsFacts, ::testing::ValuesIn(kFactsCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- advice that names the program to start ----

// Advice to start the program again, or about what it will do, names the
// program that is running (tenvaro-lines says its own name), never another.
struct AdviceCase {
    const char* name;
    std::function<std::string()> message;
};

std::ostream& operator<<(std::ostream& out, const AdviceCase& c) { return out << c.name; }

class AdviceNamesTheRunningProgram : public ::testing::TestWithParam<AdviceCase> {};

// The program's name for one scope; the one before comes back after.
class ProgramNamed {
public:
    explicit ProgramNamed(std::string name)
        : before_(portio::programName())
    {
        portio::setProgramName(std::move(name));
    }
    ~ProgramNamed() { portio::setProgramName(before_); }
    ProgramNamed(const ProgramNamed&) = delete;
    ProgramNamed& operator=(const ProgramNamed&) = delete;

private:
    std::string before_;
};

TEST_P(AdviceNamesTheRunningProgram, NotTheWindow)
{
    const std::string message = [] {
        const ProgramNamed lines("tenvaro-lines");
        return GetParam().message();
    }();
    EXPECT_NE(message.find("tenvaro-lines"), std::string::npos) << message;
    EXPECT_EQ(message.find("Tenvaro"), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(Messages, AdviceNamesTheRunningProgram,
                         ::testing::Values(AdviceCase{"PrintingHolder",
                                                      [] {
                                                          PortFacts facts;
                                                          facts.base = 0x378;
                                                          facts.device = "/dev/parport0";
                                                          facts.holders = {"the lp printer driver (lp0), printing"};
                                                          return portio::portMessage(Problem::Held, facts);
                                                      }},
                                           AdviceCase{"OtherPorts",
                                                      [] {
                                                          PortFacts facts;
                                                          facts.base = 0x378;
                                                          facts.setting = portio::Setting::Backend;
                                                          facts.value = "ppdev";
                                                          facts.otherPorts = {{"/dev/parport0", 0xD010, {}}};
                                                          return portio::portMessage(Problem::NoPort, facts);
                                                      }},
                                           AdviceCase{"UnrecordedRegister",
                                                      [] { return portio::notRecordedMessage({0x37A}); }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PortMessages, ALockThatCannotBeHadNamesThePortAndTheLocksOwnFailure)
{
    portio::PortFacts lockFacts;
    lockFacts.path = "/run/tenvaro/tenvaro-378.lock";
    lockFacts.operation = "lock";
    PortFacts facts;
    facts.base = 0x378;
    facts.cause = std::make_shared<const portio::PortError>(portio::PortError::Kind::Unavailable, Problem::SystemCall,
                                                            lockFacts, portio::systemError(ENOLCK));
    const std::string message = portio::portMessage(Problem::NoLock, facts);
    EXPECT_NE(message.find("0x378"), std::string::npos) << message;
    EXPECT_NE(message.find(facts.cause->what()), std::string::npos) << message;
}

TEST(PortMessages, NoHeldPortIsToldToUnloadThePrinterDriver)
{
    // Idle, the printer driver is no obstacle (the claim is made beside it);
    // printing, it is waited for: unloading it would end printing for good.
    for (const char* holder : {"the lp printer driver (lp0)", "the lp printer driver (lp0), printing"}) {
        PortFacts facts;
        facts.base = 0x378;
        facts.device = "/dev/parport0";
        facts.holders = {holder};
        const std::string message = portio::portMessage(Problem::Held, facts);
        EXPECT_EQ(message.find("modprobe -r"), std::string::npos) << message;
    }
}

TEST(PortMessages, TheFallBackNoticeTellsBothWaysAndTheOtherPortsEachInItsParagraph)
{
    const std::string notice = portio::fallbackNotice(0x278, "/tmp/sim", "why not ppdev", "why not directly",
                                                      {{"/dev/parport0", 0x378, {}}}, {{"0000:03:00.0", 0xD010}}, {});
    EXPECT_NE(notice.find("0x278"), std::string::npos) << notice;
    EXPECT_NE(notice.find("/tmp/sim"), std::string::npos) << notice;
    EXPECT_NE(notice.find("\n\nThrough ppdev: why not ppdev."), std::string::npos) << notice;
    EXPECT_NE(notice.find("\n\nDirectly: why not directly."), std::string::npos) << notice;
    EXPECT_NE(notice.find("\n\nThe parallel ports this machine has: /dev/parport0 at 0x378"), std::string::npos)
        << notice;
    EXPECT_NE(notice.find("\n\nThe PCI parallel card 0000:03:00.0 has I/O ports at 0xD010"), std::string::npos)
        << notice;
}

} // namespace
