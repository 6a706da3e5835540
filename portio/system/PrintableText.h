// How a text from outside the program is shown: one rule for every message.
#pragma once

#include <string>
#include <string_view>

namespace portio {

// A text the program did not write itself (a path, another process's name,
// a driver's name, a variable's value) as every message shows it, on stderr
// and in message boxes: control characters (C0, DEL and C1) and bytes that
// are not UTF-8 are written as \xNN (C1 as \u0080 ... \u009F), and Unicode's
// format characters and line and paragraph separators as \uNNNN (\UNNNNNNNN
// past U+FFFF), so nothing in it can move a terminal's cursor, recolour it,
// start a new line or turn the text around it right to left.
std::string printable(std::string_view text);

} // namespace portio
