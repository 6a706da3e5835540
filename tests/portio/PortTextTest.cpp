// Addresses and trace lines as text, at the edges of their ranges: the one
// format every trace is written and compared in. Outside text shown with
// nothing in it that a terminal would obey.
#include "PortText.h"

#include <gtest/gtest.h>

#include <string>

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

TEST(HexAddress, IsUpperCaseWithoutLeadingZeros)
{
    EXPECT_EQ(portio::hexAddress(0x378), "0x378");
    EXPECT_EQ(portio::hexAddress(0xD010), "0xD010");
    EXPECT_EQ(portio::hexAddress(0), "0x0");
    EXPECT_EQ(portio::hexAddress(0xFFFFFFFF), "0xFFFFFFFF");
}

// What another process or the system hands over, as messages show it.
struct PrintableCase {
    const char* name;
    std::string text;
    std::string shown;
};

std::ostream& operator<<(std::ostream& out, const PrintableCase& c)
{
    return out << c.name;
}

class Printable : public ::testing::TestWithParam<PrintableCase> {};

TEST_P(Printable, EscapesWhatATerminalWouldObeyAndKeepsTheRest)
{
    EXPECT_EQ(portio::printable(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Printable,
    ::testing::Values(
        PrintableCase{"plain_path", "/tmp/a b/port-378", "/tmp/a b/port-378"},
        PrintableCase{"colour_and_title_sequences", "\x1b[31mred\x1b]0;owned\x07",
                      "\\x1B[31mred\\x1B]0;owned\\x07"},
        PrintableCase{"line_breaks_and_tab", "a\nb\rc\td", "a\\x0Ab\\x0Dc\\x09d"},
        PrintableCase{"nul_and_del", std::string("a\0b\x7f", 4), "a\\x00b\\x7F"},
        PrintableCase{"utf8_kept", "Gr\xc3\xbc\xc3\x9f" "e \xe3\x83\x86 \xf0\x9f\x94\x8c \xc2\xa0",
                      "Gr\xc3\xbc\xc3\x9f" "e \xe3\x83\x86 \xf0\x9f\x94\x8c \xc2\xa0"},
        PrintableCase{"c1_csi_in_utf8", "\xc2\x9b" "31m", "\\u009B31m"},
        PrintableCase{"lone_8bit_csi", "\x9b" "31m", "\\x9B31m"},
        PrintableCase{"overlong_slash", "\xc0\xaf", "\\xC0\\xAF"},
        PrintableCase{"surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
        PrintableCase{"past_the_last_code_point", "\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        PrintableCase{"cut_short_at_the_end", "x\xe3\x83", "x\\xE3\\x83"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
