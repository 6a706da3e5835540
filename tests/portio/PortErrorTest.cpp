// How each kind of start-up failure ends the program, and that a failure
// keeps its problem, the system's code and its facts when it is told again.
#include "PortError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace {

using portio::PortError;
using Kind = PortError::Kind;
using Problem = PortError::Problem;

// One row of the kind table. The name becomes the generated test's name, and exitCode and onStderr
// are what an error of that kind must report, whatever its problem.
struct KindCase {
    const char* name;
    Kind kind;
    int exitCode;
    bool onStderr;
};

class PortErrorKind : public ::testing::TestWithParam<KindCase> {};

TEST_P(PortErrorKind, EndsTheProgramAsItsKindSays)
{
    const KindCase& c = GetParam();
    portio::PortFacts facts;
    facts.path = "/tmp/port.lock";
    facts.holderPid = 42;
    // The problem is fixed at Locked and a holder pid is set, so that the copy made by as() below
    // can be checked for keeping both; here only the exit code and the stderr flag depend on the
    // kind.
    const PortError error(c.kind, Problem::Locked, facts);
    EXPECT_EQ(error.exitCode(), c.exitCode);
    EXPECT_EQ(error.toldOnStderr(), c.onStderr);
    // Told again as a bad configuration (the selector does so for a file
    // the user named): the problem, the facts and the holder stay.
    const PortError retold = error.as(Kind::BadConfiguration);
    // 2 is the BadConfiguration row's exit code: after as() the exit code follows the new kind,
    // while what() must stay the same text as the original's.
    EXPECT_EQ(retold.exitCode(), 2);
    EXPECT_EQ(retold.problem(), Problem::Locked);
    EXPECT_EQ(retold.holder(), 42);
    EXPECT_EQ(retold.facts().path, "/tmp/port.lock");
    EXPECT_STREQ(retold.what(), error.what());
}

// Each row's name becomes the test's suffix, so a failure reads as, for example,
// Kinds/PortErrorKind.EndsTheProgramAsItsKindSays/PrivilegesKept.
INSTANTIATE_TEST_SUITE_P(Kinds, PortErrorKind,
                         ::testing::Values(KindCase{"BadConfiguration", Kind::BadConfiguration, 2, true},
                                           KindCase{"PrivilegesKept", Kind::PrivilegesKept, 1, true},
                                           KindCase{"Unavailable", Kind::Unavailable, 1, false},
                                           KindCase{"Held", Kind::Held, 1, false},
                                           KindCase{"InUse", Kind::InUse, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PortError, AFailedCallKeepsTheSystemsCodeAndWhatItWasAbout)
{
    portio::PortFacts facts;
    facts.device = "/dev/parport0";
    facts.resource = portio::Resource::ParportDevice;
    // The errno goes in as a plain int and is expected back from code() as a std::error_code equal
    // to std::errc::permission_denied; the operation string is expected in the facts as well.
    const PortError error = PortError::systemCall(Kind::Unavailable, "open", facts, EACCES);
    EXPECT_EQ(error.problem(), Problem::SystemCall);
    EXPECT_EQ(error.code(), std::errc::permission_denied);
    EXPECT_EQ(error.facts().operation, "open");
    EXPECT_EQ(error.facts().device, "/dev/parport0");
    EXPECT_EQ(error.facts().resource, portio::Resource::ParportDevice);
}

TEST(PortError, ToldThroughASettingItKeepsItsCauseAndAddsTheSetting)
{
    portio::PortFacts facts;
    facts.what = "the trace file";
    facts.path = "/nonexistent/trace";
    const PortError error = PortError::systemCall(Kind::Unavailable, "open", facts, ENOENT);
    const PortError told = error.through(portio::Setting::Trace, Kind::BadConfiguration);
    EXPECT_EQ(told.kind(), Kind::BadConfiguration);
    EXPECT_EQ(told.problem(), Problem::SystemCall);
    EXPECT_EQ(told.code(), std::errc::no_such_file_or_directory);
    EXPECT_EQ(told.facts().path, "/nonexistent/trace");
    EXPECT_EQ(told.facts().setting, portio::Setting::Trace);
    // through() must return a new error and leave the original's setting at Setting::None, so it
    // copies the facts instead of changing them.
    EXPECT_EQ(error.facts().setting, portio::Setting::None) << "the original changed";
}

} // namespace
