// How outside text is shown: what a terminal would obey is escaped, the rest kept.
#include "PrintableText.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// What another process or the system hands over, as messages show it.
struct PrintableCase {
    const char* name;
    std::string text;
    std::string shown;
};

std::ostream& operator<<(std::ostream& out, const PrintableCase& c) { return out << c.name; }

class Printable : public ::testing::TestWithParam<PrintableCase> {};

TEST_P(Printable, EscapesWhatATerminalWouldObeyAndKeepsTheRest)
{
    EXPECT_EQ(portio::printable(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Printable,
    ::testing::Values(PrintableCase{"plain_path", "/tmp/a b/port-378", "/tmp/a b/port-378"},
                      PrintableCase{"colour_and_title_sequences", "\x1b[31mred\x1b]0;owned\x07",
                                    "\\x1B[31mred\\x1B]0;owned\\x07"},
                      PrintableCase{"line_breaks_and_tab", "a\nb\rc\td", "a\\x0Ab\\x0Dc\\x09d"},
                      PrintableCase{"nul_and_del", std::string("a\0b\x7f", 4), "a\\x00b\\x7F"},
                      PrintableCase{"utf8_kept",
                                    "Gr\xc3\xbc\xc3\x9f"
                                    "e \xe3\x83\x86 \xf0\x9f\x94\x8c \xc2\xa0",
                                    "Gr\xc3\xbc\xc3\x9f"
                                    "e \xe3\x83\x86 \xf0\x9f\x94\x8c \xc2\xa0"},
                      PrintableCase{"c1_csi_in_utf8",
                                    "\xc2\x9b"
                                    "31m",
                                    "\\u009B31m"},
                      PrintableCase{"lone_8bit_csi",
                                    "\x9b"
                                    "31m",
                                    "\\x9B31m"},
                      PrintableCase{"overlong_slash", "\xc0\xaf", "\\xC0\\xAF"},
                      PrintableCase{"surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
                      PrintableCase{"past_the_last_code_point", "\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
                      PrintableCase{"cut_short_at_the_end", "x\xe3\x83", "x\\xE3\\x83"},
                      PrintableCase{"right_to_left_override", "evil\xe2\x80\xaetxt.sh", "evil\\u202Etxt.sh"},
                      PrintableCase{"isolates_and_marks",
                                    "\xe2\x81\xa6"
                                    "a\xe2\x81\xa9\xe2\x80\x8e\xe2\x80\x8f",
                                    "\\u2066a\\u2069\\u200E\\u200F"},
                      PrintableCase{"line_and_paragraph_separators",
                                    "a\xe2\x80\xa8"
                                    "b\xe2\x80\xa9",
                                    "a\\u2028b\\u2029"},
                      PrintableCase{"zero_width_and_byte_order_mark", "\xe2\x80\x8bx\xef\xbb\xbf", "\\u200Bx\\uFEFF"},
                      PrintableCase{"tag_past_the_first_plane", "\xf3\xa0\x80\x81", "\\U000E0001"},
                      PrintableCase{"neighbours_kept", "\xe2\x80\x90\xe2\x80\xaf\xe2\x81\x9f",
                                    "\xe2\x80\x90\xe2\x80\xaf\xe2\x81\x9f"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
