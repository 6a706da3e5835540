// The recording fake answers reads the way the tests rely on.
#include "RecordingPort.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <vector>

namespace {

using portio::PortCall;
using portio::RecordingPort;

TEST(RecordingPort, ScriptedReadsComeFirstThenWhatWasLastWritten)
{
    RecordingPort port;
    EXPECT_EQ(port.read(0x378), 0xFF) << "an address never written reads as an empty bus";
    port.write(0x378, 0x11);
    port.scriptReads(0x378, {0x22, 0x33});
    EXPECT_EQ(port.read(0x378), 0x22);
    EXPECT_EQ(port.read(0x378), 0x33);
    EXPECT_EQ(port.read(0x378), 0x11);
    // Five calls are recorded: the first read, the write, and the three reads after it.
    // scriptReads itself adds none, so index 1 is the write.
    EXPECT_EQ(port.calls().size(), 5u);
    EXPECT_EQ(port.calls()[1], (PortCall{PortCall::Write, 0x378, 0x11}));
}

TEST(RecordingPort, AReadScriptedToFailGivesNothingAndIsKeptAsTheFFItsCallerGets)
{
    RecordingPort port;
    port.preset(0x378, 0x11);
    port.scriptFailedRead(0x378);
    EXPECT_EQ(port.tryRead(0x378), std::nullopt);
    EXPECT_EQ(port.tryRead(0x378), 0x11);
    // Neither preset nor scriptFailedRead leaves an entry. The failed read is logged with 0xFF,
    // the value its caller gets in place of the missing byte.
    EXPECT_EQ(port.calls(), (std::vector<PortCall>{{PortCall::Read, 0x378, 0xFF}, {PortCall::Read, 0x378, 0x11}}));
}

TEST(RecordingPort, PrintsCallsInTraceForm)
{
    std::ostringstream out;
    out << PortCall{PortCall::Write, 0x37A, 0x05} << ' ' << PortCall{PortCall::Read, 0x378, 0xAB};
    // Each call prints as R or W, then the address and the byte in upper-case hex, with the byte
    // padded to two digits.
    EXPECT_EQ(out.str(), "W 0x37A 0x05 R 0x378 0xAB");
}

} // namespace
