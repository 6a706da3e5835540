// Addresses and trace lines as text, at the edges of their ranges: the one
// format every trace is written and compared in.
#include "PortText.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

struct LineCase {
    char kind;
    std::uint32_t address;
    std::uint8_t value;
    const char* line;
};

class TraceLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(TraceLine, IsKindAddressAndTwoDigitByte)
{
    const LineCase& c = GetParam();
    EXPECT_EQ(portio::traceLine(c.kind, c.address, c.value), c.line);
    char buffer[portio::kTraceLineSize];
    const std::size_t length = portio::formatTraceLine(c.kind, c.address, c.value, buffer);
    EXPECT_EQ(std::string(buffer, length), c.line);
}

INSTANTIATE_TEST_SUITE_P(Edges, TraceLine,
                         ::testing::Values(LineCase{'R', 0x378, 0x00, "R 0x378 0x00"},
                                           LineCase{'W', 0x37A, 0x05, "W 0x37A 0x05"},
                                           LineCase{'W', 0xD012, 0xAB, "W 0xD012 0xAB"},
                                           LineCase{'R', 0x0, 0xFF, "R 0x0 0xFF"},
                                           LineCase{'W', 0xFFFFFFFF, 0xFF, "W 0xFFFFFFFF 0xFF"}));

// A read that could not read its register names no byte: none was read.
TEST(FailedReadLine, IsTheAddressAndFailedWithinTheLineSize)
{
    for (const auto& [address, line] :
         {std::pair<std::uint32_t, const char*>{0x37A, "R 0x37A failed"}, {0xFFFFFFFF, "R 0xFFFFFFFF failed"}}) {
        EXPECT_EQ(portio::failedReadLine(address), line);
        char buffer[portio::kTraceLineSize];
        const std::size_t length = portio::formatFailedReadLine(address, buffer);
        EXPECT_LT(length, portio::kTraceLineSize) << "no room for the newline";
        EXPECT_EQ(std::string(buffer, length), line);
    }
}

TEST(HexAddress, IsUpperCaseWithoutLeadingZeros)
{
    EXPECT_EQ(portio::hexAddress(0x378), "0x378");
    EXPECT_EQ(portio::hexAddress(0xD010), "0xD010");
    EXPECT_EQ(portio::hexAddress(0), "0x0");
    EXPECT_EQ(portio::hexAddress(0xFFFFFFFF), "0xFFFFFFFF");
}

} // namespace
