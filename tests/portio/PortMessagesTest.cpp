// The one place failures are worded: each message names the facts it is
// given (made printable) and the system's words in two lines of about 100
// characters, the problem and the fix; the fix offered for a failed call
// follows the resource it reached for, never the path's text.
#include "PortMessages.h"
#include "ProgramName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using portio::Message;
using portio::PortError;
using portio::PortFacts;
using portio::Resource;
using Problem = portio::PortError::Problem;

// ---- failed calls ----

// The message for `operation` on a file or device at `path`.
std::string callMessage(Resource resource, const std::string& path, int error)
{
    // The same path text goes into device for a ParportDevice and into path for any other
    // resource, so one string can be tried as either kind of thing; every message here is
    // Kind::Unavailable, so results differ only by resource, path and error.
    PortFacts facts;
    facts.resource = resource;
    (resource == Resource::ParportDevice ? facts.device : facts.path) = path;
    facts.operation = "open";
    return portio::describe(PortError::systemCall(PortError::Kind::Unavailable, "open", facts, error)).text();
}

// The fix: the line after the problem's, or "".
std::string fixIn(const std::string& message, int)
{
    // The fix is all text after the first newline. For "P\nF\nL" this gives "F\nL", so any list
    // lines after the fix are compared along with it; a message with no newline gives "".
    const std::size_t at = message.find('\n');
    return at == std::string::npos ? "" : message.substr(at + 1);
}

// A row whose path looks like it belongs to another resource, such as a File at a path under
// dev/parport0, or a device at a plain temporary path.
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
    // The problem line must quote the path as given, followed by ": " and strerror's words for the
    // error.
    EXPECT_NE(message.find(std::string(c.path) + ": " + std::strerror(c.error)), std::string::npos) << message;
    // The fix for the lookalike path must equal the fix for the neutral /home/u/plain with the
    // same resource and error; any difference would mean the path's text chose the fix.
    EXPECT_EQ(fixIn(message, c.error), fixIn(callMessage(c.resource, "/home/u/plain", c.error), c.error)) << message;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, FixFollowsTheResource,
    ::testing::Values(LookalikeCase{"file_like_a_device", Resource::File, "/home/u/dev/parport0", EACCES},
                      LookalikeCase{"file_like_a_device_missing", Resource::File, "/srv/dev/parport/trace", ENOENT},
                      LookalikeCase{"file_named_ioperm", Resource::File, "/tmp/ioperm", ENOSYS},
                      LookalikeCase{"device_like_a_file", Resource::ParportDevice, "/tmp/trace", EACCES}),
    [](const auto& info) { return std::string(info.param.name); });

// A row saying whether this resource and error together earn a fix of their own rather than the
// generic one.
struct OfferCase {
    const char* name;
    Resource resource;
    int error;
    bool offered; // a fix of its own, not the manual page every other failed call is sent to
};

std::ostream& operator<<(std::ostream& out, const OfferCase& c) { return out << c.name; }

class FixOffered : public ::testing::TestWithParam<OfferCase> {};

TEST_P(FixOffered, OnlyWhereTheResourceTellsOne)
{
    const OfferCase& c = GetParam();
    const std::string fix = fixIn(callMessage(c.resource, "/dev/parport0", c.error), c.error);
    // The baseline is the fix for EIO on the same resource and path. For the device_unknown_error
    // row, whose error is EIO, fix and baseline are the same call, so that row must come out not
    // offered.
    const std::string generic = fixIn(callMessage(c.resource, "/dev/parport0", EIO), EIO);
    // Every failed call gets some fix, the generic one included, so the line after the problem is
    // never missing.
    EXPECT_FALSE(fix.empty());
    if (c.offered) {
        EXPECT_NE(fix, generic);
    } else {
        EXPECT_EQ(fix, generic);
    }
}

// The same errno can land either way depending on the resource: ENOSYS earns its own fix for
// IoPermission but the generic one for File, and ENOENT gets only the generic fix for
// IoPermission.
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
                                           OfferCase{"process_limit", Resource::Process, EAGAIN, true},
                                           OfferCase{"file_short_of_memory", Resource::File, ENOMEM, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FixFor, ARefusedDeviceFileAndPortAccessEachGetTheirOwn)
{
    // Same path and same EACCES for all three, so only the resource can make the three fixes
    // differ.
    const std::string device = fixIn(callMessage(Resource::ParportDevice, "/dev/parport0", EACCES), EACCES);
    const std::string file = fixIn(callMessage(Resource::File, "/dev/parport0", EACCES), EACCES);
    const std::string io = fixIn(callMessage(Resource::IoPermission, "/dev/parport0", EACCES), EACCES);
    EXPECT_NE(device, file);
    EXPECT_NE(device, io);
    EXPECT_NE(file, io);
    EXPECT_NE(device.find("lp"), std::string::npos) << device; // the group that opens the device
    EXPECT_NE(io.find("ppdev"), std::string::npos) << io;      // the way that needs no root
}

// ---- every problem: its facts, in two lines of about 100 characters ----

struct FactsCase {
    const char* name;
    Problem problem;
    PortFacts facts;
    int error;
    std::vector<std::string> named; // the facts the message must name
};

std::ostream& operator<<(std::ostream& out, const FactsCase& c) { return out << c.name; }

// Builds a PortFacts by running fill on a default-constructed one, so each row sets only the
// fields it needs inside a lambda.
PortFacts facts(const std::function<void(PortFacts&)>& fill)
{
    PortFacts made;
    fill(made);
    return made;
}

Message described(const FactsCase& c)
{
    // An error of 0 means no system call failed: an empty std::error_code is passed, and the
    // strerror check in the test is skipped.
    const std::error_code code = c.error ? portio::systemError(c.error) : std::error_code{};
    return portio::describe(PortError(PortError::Kind::Unavailable, c.problem, c.facts, code));
}

// Parentheses inside parentheses: the nesting deeper than one.
bool nested(const std::string& line)
{
    // depth rises on '(' and falls on ')'. For "a (b (c))" it reaches 2 at the second '(' and
    // returns true; for "(a) (b)" it peaks at 1 and returns false.
    int depth = 0;
    for (char c : line) {
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        if (depth > 1)
            return true;
    }
    return false;
}

// The shape every message a user meets keeps: a problem, a fix, each on a
// line of its own of about 100 characters, no parentheses inside
// parentheses, nothing from other programs unescaped.
void expectShape(const std::vector<std::string>& lines, const std::string& name)
{
    // An ASSERT here returns from this helper only; the calling test goes on, so the remaining
    // checks still run.
    ASSERT_FALSE(lines.empty()) << name;
    for (const std::string& line : lines) {
        EXPECT_FALSE(line.empty()) << name;
        // 100 is a hard limit in this check, although the wording elsewhere says "about".
        EXPECT_LE(line.size(), 100u) << name << ": " << line;
        // Lines handed in must already be split; for message.lines() this catches a part that
        // carried its own newline.
        EXPECT_EQ(line.find('\n'), std::string::npos) << name << ": " << line;
        // The ESC byte must never reach the terminal. Table rows push it in through the device,
        // owner, holder name, value and path, and expect it back as the four characters \x1B.
        EXPECT_EQ(line.find('\x1b'), std::string::npos) << name << ": an escape reached: " << line;
        EXPECT_FALSE(nested(line)) << name << ": " << line;
    }
}

std::vector<std::string> linesOf(const std::string& text)
{
    // Splits on every '\n' and keeps empty pieces: "a\n" gives {"a", ""} and "" gives {""}, so a
    // trailing or doubled newline yields an empty line that expectShape rejects.
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

class EveryProblem : public ::testing::TestWithParam<FactsCase> {};

TEST_P(EveryProblem, NamesItsFactsInTwoShortLines)
{
    const FactsCase& c = GetParam();
    const Message message = described(c);
    const std::string text = message.text();
    for (const std::string& part : c.named)
        EXPECT_NE(text.find(part), std::string::npos) << part << " missing from: " << text;
    if (c.error) {
        // strerror's words are expected in the problem part specifically, not merely somewhere in
        // the text.
        EXPECT_NE(message.problem.find(std::strerror(c.error)), std::string::npos) << text;
    }
    EXPECT_FALSE(message.fix.empty()) << text;
    expectShape(message.lines(), c.name);
    // text() must be exactly lines() joined by '\n' with no newline after the last; a trailing
    // newline would add an empty line and make the two differ.
    EXPECT_EQ(linesOf(text), message.lines());
    // Problem and fix take one line each, and each entry of message.list one more; for a list of
    // three, five lines.
    EXPECT_EQ(message.lines().size(), 2 + message.list.size()) << text;
}

// Each row names only the facts its message must show; rows with the ESC byte check that it is
// escaped wherever it comes from.
const FactsCase kFactsCases[] = {
    FactsCase{"no_port",
              Problem::NoPort,
              facts([](PortFacts& f) {
                  // The listed ports must be named next to the base the row asked for.
                  f.base = 0x278;
                  f.listed = {0x378, 0x3BC};
              }),
              0,
              {"0x278", "0x378", "0x3BC", "TENVARO_PORT"}},
    FactsCase{"held",
              Problem::Held,
              facts([](PortFacts& f) {
                  f.base = 0x378;
                  // The literal is split so the '0' is not read as another hex digit of the \x1b
                  // escape; the name is /dev/parport, then ESC, then 0.
                  f.device = "/dev/parport\x1b"
                             "0";
                  // A holder's words are expected verbatim, commas and parentheses included.
                  f.holders = {"the lp printer driver (lp0), printing"};
              }),
              0,
              {"0x378", "/dev/parport\\x1B0", "the lp printer driver (lp0), printing"}},
    FactsCase{"foreign_range",
              Problem::ForeignRange,
              facts([](PortFacts& f) {
                  f.base = 0x3F8;
                  f.owner = "\x1b[2Jserial";
                  // first and last are expected joined by a hyphen: 0x3F8 and 0x3FF give
                  // "0x3F8-0x3FF".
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
                  // The holder pid is expected in decimal, so 4242 appears as "4242".
                  f.holderPid = 4242;
              }),
              0,
              {"0x378", "4242"}},
    FactsCase{"in_use_named",
              Problem::InUse,
              facts([](PortFacts& f) {
                  f.base = 0x378;
                  f.holderPid = 4242;
                  // The holder's name is shown after escaping: "x" then ESC is expected as x\x1B.
                  f.holderName = "x\x1b";
              }),
              0,
              {"0x378", "4242", "x\\x1B"}},
    FactsCase{"direct_held",
              Problem::DirectHeld,
              facts([](PortFacts& f) {
                  f.base = 0x378;
                  // The holder's text already holds one pair of parentheses, so expectShape fails
                  // if the message puts it inside another pair.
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
                  // The count of names is expected as a number followed by "names", here "3
                  // names".
                  f.names = 3;
                  f.link = "/tmp/t";
              }),
              0,
              {"the trace file /tmp/t", "3 names"}},
    FactsCase{"in_use_simulated",
              Problem::InUse,
              facts([](PortFacts& f) {
                  // InUse with a path and no base is expected to name the path, escaped, and the
                  // holder pid.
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
                  // The owner is expected as its numeric uid; no name lookup is required.
                  f.fileOwner = 65534;
              }),
              0,
              {"the trace file /tmp/t", "65534"}},
    FactsCase{"link_through",
              Problem::LinkThrough,
              facts([](PortFacts& f) {
                  f.what = "the trace file";
                  f.path = "/tmp/d/t";
                  // The link is expected followed by a comma ("/tmp/d,"), besides the full path,
                  // the link's target and the owner's uid.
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
                  // The link and the path are the same here; the missing target must be named.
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
              {"the simulated port /tmp/p"}},
    FactsCase{"no_real_port", Problem::NoRealPort, facts([](PortFacts& f) { f.base = 0x278; }), 0, {"0x278"}},
    FactsCase{"no_owner_program",
              Problem::NoOwnerProgram,
              facts([](PortFacts& f) { f.path = "/usr/libexec/tenvaro/tenvaro-owner"; }),
              0,
              {"/usr/libexec/tenvaro/tenvaro-owner"}},
    FactsCase{"unknown_backend",
              Problem::UnknownBackend,
              facts([](PortFacts& f) {
                  f.variable = "TENVARO_PORTIO";
                  f.value = "lpt\x1b";
                  // The variable and value are expected joined as NAME=value with the value
                  // escaped; detail is shown verbatim.
                  f.detail = "a, b";
              }),
              0,
              {"TENVARO_PORTIO=lpt\\x1B", "a, b"}},
    FactsCase{"ioperm_refused",
              Problem::SystemCall,
              facts([](PortFacts& f) {
                  f.base = 0x378;
                  f.resource = Resource::IoPermission;
                  // This call names no path, so the base is the only fact checked; the errno comes
                  // from the row's EPERM.
                  f.operation = "reach the port registers at";
              }),
              EPERM,
              {"0x378"}},
    FactsCase{"through_proc",
              Problem::SystemCall,
              facts([](PortFacts& f) {
                  f.what = "the lock file";
                  f.path = "/tmp/l";
                  f.operation = "open";
                  // The /proc path the call went through must be named next to the file it stood
                  // for.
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
                  // facts.variable is unset here, so the variable named in the message must come
                  // from the setting.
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
                  // With the Backend setting, the value is shown as NAME=value, and every other
                  // listed port and USB printer must be named along with the base.
                  f.otherPorts = {{"/dev/parport0", 0x378, {}}};
                  f.usbPrinters = {"/dev/usb/lp0"};
              }),
              0,
              {"TENVARO_PORTIO=ppdev", "0x278", "/dev/parport0", "0x378", "/dev/usb/lp0"}},
    FactsCase{"simulated_setting",
              Problem::SystemCall,
              facts([](PortFacts& f) {
                  f.path = "/x/p.lock";
                  f.operation = "open";
                  // SimulatedLocation here and SimulatedFile in the last row are both expected to
                  // name a variable containing the same text.
                  f.setting = portio::Setting::SimulatedLocation;
              }),
              ENOENT,
              {"/x/p.lock", "TENVARO_PORTIO_SIM"}},
    FactsCase{"no_port_none_listed", Problem::NoPort, facts([](PortFacts& f) { f.base = 0x378; }), 0, {"0x378"}},
    FactsCase{"no_lock",
              Problem::NoLock,
              facts([](PortFacts& f) {
                  f.base = 0x378;
                  // The outer row has no errno; the cause's path and strerror(ENOLCK) must still
                  // appear, so a cause's facts and system words reach the outer message.
                  f.cause = std::make_shared<const PortError>(PortError::systemCall(
                      PortError::Kind::Unavailable, "lock",
                      facts([](PortFacts& lock) { lock.path = "/run/tenvaro/tenvaro-378.lock"; }), ENOLCK));
              }),
              0,
              {"/run/tenvaro/tenvaro-378.lock", std::strerror(ENOLCK)}},
    FactsCase{"no_real_port_with_cause",
              Problem::NoRealPort,
              facts([](PortFacts& f) {
                  f.base = 0x378;
                  // A cause without a system error and with the same base as the outer error: only
                  // the base is checked.
                  f.cause = std::make_shared<const PortError>(PortError::Kind::Unavailable, Problem::NoPort,
                                                              facts([](PortFacts& no) { no.base = 0x378; }));
              }),
              0,
              {"0x378"}},
    FactsCase{"not_regular_file",
              Problem::NotRegularFile,
              facts([](PortFacts& f) {
                  f.what = "the trace file";
                  f.path = "/tmp/d";
                  // The file type is expected verbatim as given.
                  f.fileType = "a directory";
              }),
              0,
              {"the trace file /tmp/d", "a directory"}},
    FactsCase{"link_in_shared",
              Problem::LinkInShared,
              facts([](PortFacts& f) {
                  f.what = "the trace file";
                  f.path = "/tmp/t";
              }),
              0,
              {"the trace file /tmp/t"}},
    FactsCase{"proc_elsewhere",
              Problem::ProcElsewhere,
              facts([](PortFacts& f) {
                  f.what = "the trace file";
                  f.path = "/tmp/t";
                  f.via = "/proc/self/fd/5";
              }),
              0,
              {"the trace file /tmp/t", "/proc/self/fd/5"}},
    FactsCase{"bad_value",
              Problem::BadValue,
              facts([](PortFacts& f) {
                  f.variable = "TENVARO_PORT";
                  f.value = "0x37\x1b";
                  f.detail = "is not a number in hex; give a base in hex, such as 0x378";
              }),
              0,
              {"TENVARO_PORT=0x37\\x1B", "is not a number in hex", "give a base in hex, such as 0x378"}},
    FactsCase{"privileges_kept",
              Problem::PrivilegesKept,
              facts([](PortFacts& f) {
                  f.base = 0x378;
                  // The detail is expected verbatim, for a kind other than the one the other rows
                  // use, since only the problem is set from the row.
                  f.detail = "cannot give up root: the kernel kept a privilege";
              }),
              0,
              {"cannot give up root: the kernel kept a privilege"}},
    FactsCase{"program_words",
              Problem::ProgramWords,
              facts([](PortFacts& f) { f.detail = "bad level \"7\"\na level is 0 or 1"; }),
              0,
              {"bad level \"7\"", "a level is 0 or 1"}},
    FactsCase{"inputs_read_only", Problem::InputsReadOnly, {}, 0, {}},
    FactsCase{"no_port_io", Problem::NoPortIo, {}, 0, {}},
    FactsCase{"file_call_failed",
              Problem::SystemCall,
              facts([](PortFacts& f) {
                  f.what = "the simulated port";
                  f.path = "/home/user/.cache/tenvaro/port-378";
                  f.operation = "open";
                  f.setting = portio::Setting::SimulatedFile;
              }),
              EACCES,
              {"/home/user/.cache/tenvaro/port-378", "TENVARO_PORTIO_SIM"}},
};

// Row names become test names, so each must be unique and made only of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Problems, EveryProblem, ::testing::ValuesIn(kFactsCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EveryProblem, HasARowInTheTable)
{
    // Collects which problems have at least one row; several rows may share one problem, such as
    // InUse and SystemCall.
    std::set<Problem> covered;
    for (const FactsCase& c : kFactsCases)
        covered.insert(c.problem);
    // Every problem has a name (nameOf's switch has no default), so the
    // first number without one is past the last problem, however many are added.
    int problem = 0;
    // Walks the problem numbers from 0 upward and requires a table row for each one that nameOf
    // names.
    for (; std::string(PortError::nameOf(static_cast<Problem>(problem))) != "Problem?"; ++problem)
        EXPECT_TRUE(covered.count(static_cast<Problem>(problem))) << PortError::nameOf(static_cast<Problem>(problem));
    // If nameOf gave "Problem?" already at 0, the loop would check nothing; this makes sure the
    // walk got past NoRealPort.
    EXPECT_GT(problem, static_cast<int>(Problem::NoRealPort));
}

// Every failed call, whatever the resource and the error: the same shape.
TEST(EveryFailedCall, KeepsTheShape)
{
    // 4 resources by 14 errors gives 56 messages, each held to the same shape; strerror's words
    // label which error broke it.
    for (Resource resource : {Resource::ParportDevice, Resource::IoPermission, Resource::File, Resource::Process}) {
        for (int error : {EACCES, EPERM, ENOSYS, ENOENT, ENODEV, ENXIO, EBUSY, EROFS, ENOSPC, EDQUOT, EISDIR, EAGAIN,
                          ENOMEM, EIO}) {
            PortFacts facts;
            facts.resource = resource;
            facts.base = 0x378;
            (resource == Resource::ParportDevice ? facts.device : facts.path) = "/dev/parport0";
            expectShape(
                portio::describe(PortError::systemCall(PortError::Kind::Unavailable, "open", facts, error)).lines(),
                std::string(std::strerror(error)));
        }
    }
}

// The messages that are no PortError of their own keep the shape too.
TEST(Notices, KeepTheShape)
{
    PortFacts trace;
    trace.what = "the trace file";
    trace.path = "/tmp/trace";
    const std::vector<portio::ListedPort> ports{{"/dev/parport0", 0x378, {}},
                                                {"/dev/parport1", 0x278, {"the lp printer driver (lp1)"}}};
    const std::vector<portio::UnlistedCard> cards{{"0000:03:00.0", 0xD010}};
    // Notices are plain strings, not Message objects, so they are split with linesOf, and one
    // notice gets another message's problem line as its reason.
    const std::string notices[] = {
        portio::faultMessage("write", trace, EIO),
        portio::traceStoppedMessage(trace, ENOSPC),
        portio::removedFileMessage("/run/user/1000/tenvaro-port-378"),
        portio::unguardedMessage("Tenvaro", EAGAIN),
        portio::guardRestoredMessage("Tenvaro", 4242, ""),
        portio::guardRestoredMessage("Tenvaro", 4242, portio::notRestoredMessage({0x378, 0x37A})),
        portio::ownerGoneMessage(),
        portio::defaultPortMessage("/dev/parport1", 0x278),
        portio::notRecordedMessage({0x378, 0x37A}),
        portio::noPortListed().text(),
        portio::fallbackNotice(0x378, "/run/user/1000/tenvaro-port-378",
                               portio::describe(PortError(PortError::Kind::Unavailable, Problem::NoPort,
                                                          facts([](PortFacts& f) { f.base = 0x378; })))
                                   .problem,
                               portio::directNotTriedMessage({"the lp printer driver (lp0)"}), ports, cards,
                               {"/dev/usb/lp0"}),
    };
    // Each notice is also its own label, so a failure shows the whole text.
    for (const std::string& notice : notices)
        expectShape(linesOf(notice), notice);
}

// The guard's restore, when it put back everything, is one line.
TEST(Notices, TheGuardsIsOneLine) { EXPECT_EQ(linesOf(portio::guardRestoredMessage("Tenvaro", 4242, "")).size(), 1u); }

TEST(Notices, TheFallBackNoticeListsBothWaysAndEveryPortOneALine)
{
    const std::string notice =
        portio::fallbackNotice(0x278, "/tmp/sim", "why not ppdev", "why not directly", {{"/dev/parport0", 0x378, {}}},
                               {{"0000:03:00.0", 0xD010}}, {"/dev/usb/lp0"});
    const std::vector<std::string> lines = linesOf(notice);
    // Counts the lines containing part; exactly 1 means the part is neither missing nor repeated
    // across lines.
    const auto lineWith = [&lines](const std::string& part) {
        return std::count_if(lines.begin(), lines.end(),
                             [&part](const std::string& line) { return line.find(part) != std::string::npos; });
    };
    for (const char* part : {"why not ppdev", "why not directly", "/dev/parport0", "0000:03:00.0", "/dev/usb/lp0"})
        EXPECT_EQ(lineWith(part), 1) << part << " in: " << notice;
    // The simulated path must appear, but may share a line with other words.
    EXPECT_NE(notice.find("/tmp/sim"), std::string::npos) << notice;
}

TEST(UnderName, EachLineUnderTheProgramsName)
{
    // Every line, the last included, gets "name: " in front and a newline after: "one\ntwo" under
    // "p" gives "p: one\np: two\n".
    EXPECT_EQ(portio::underName("tenvaro-lines", "one\ntwo"), "tenvaro-lines: one\ntenvaro-lines: two\n");
    EXPECT_EQ(portio::underName("p", "one"), "p: one\n");
}

// ---- advice that names the program to start ----

// Advice to start the program again, or about what it will do, names the
// program that is running (tenvaro-lines says its own name), never another.
struct AdviceCase {
    const char* name;
    // Held as a function so the message is built only while the test has set the program's name.
    std::function<std::string()> message;
};

std::ostream& operator<<(std::ostream& out, const AdviceCase& c) { return out << c.name; }

class AdviceNamesTheRunningProgram : public ::testing::TestWithParam<AdviceCase> {};

// The program's name for one scope; the one before comes back after.
class ProgramNamed {
public:
    // before_ is taken in the initializer, before setProgramName replaces the name, so the
    // destructor can put it back; copying is deleted so the restore happens once.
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
    // The lambda builds the message under the name and restores the earlier name when it returns,
    // before any check runs.
    const std::string message = [] {
        const ProgramNamed lines("tenvaro-lines");
        return GetParam().message();
    }();
    EXPECT_NE(message.find("tenvaro-lines"), std::string::npos) << message;
    // The search is case-sensitive, so the lowercase name inside the running program's name does
    // not match the capitalised one.
    EXPECT_EQ(message.find("Tenvaro"), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(
    Messages, AdviceNamesTheRunningProgram,
    ::testing::Values(
        AdviceCase{"PrintingHolder",
                   [] {
                       PortFacts facts;
                       facts.base = 0x378;
                       facts.device = "/dev/parport0";
                       facts.holders = {"the lp printer driver (lp0), printing"};
                       // A Held error whose holder is printing: the advice it gives must name the
                       // running program.
                       return portio::describe(PortError(PortError::Kind::Held, Problem::Held, facts)).text();
                   }},
        AdviceCase{"UnrecordedRegister", [] { return portio::notRecordedMessage({0x37A}); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PortMessages, NoHeldPortIsToldToUnloadThePrinterDriver)
{
    // Idle, the printer driver is no obstacle (the claim is made beside it);
    // printing, it is waited for: unloading it would end printing for good.
    for (const char* holder : {"the lp printer driver (lp0)", "the lp printer driver (lp0), printing"}) {
        PortFacts facts;
        facts.base = 0x378;
        facts.device = "/dev/parport0";
        facts.holders = {holder};
        // Both the idle and the printing holder are checked over the whole text, problem and fix
        // alike.
        const std::string message = portio::describe(PortError(PortError::Kind::Held, Problem::Held, facts)).text();
        EXPECT_EQ(message.find("modprobe -r"), std::string::npos) << message;
    }
}

} // namespace
