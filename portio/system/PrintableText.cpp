// The escaping of outside text.
#include "PrintableText.h"

#include <cstddef>

namespace portio {
namespace {

// The length of the well-formed UTF-8 sequence at the start of `text`
// (which starts with a byte of 0x80 or more); 0 when there is none.
std::size_t utf8Length(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    const auto continues = [&](std::size_t i) { return (byte(i) & 0xC0) == 0x80; };
    const unsigned lead = byte(0);
    // The second byte's range excludes overlong forms, surrogates and code
    // points past U+10FFFF.
    unsigned low = 0x80, high = 0xBF;
    std::size_t length = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (!continues(i))
            return 0;
    }
    return length;
}

void appendEscape(std::string& out, const char* prefix, unsigned value)
{
    out += prefix;
    out += "0123456789ABCDEF"[(value >> 4) & 0xF];
    out += "0123456789ABCDEF"[value & 0xF];
}

// The code point of the well-formed sequence of `length` bytes at `text`.
char32_t decoded(std::string_view text, std::size_t length)
{
    static constexpr unsigned kLeadBits[] = {0, 0, 0x1F, 0x0F, 0x07};
    char32_t point = static_cast<unsigned char>(text[0]) & kLeadBits[length];
    for (std::size_t i = 1; i < length; ++i)
        point = (point << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    return point;
}

// Unicode's format characters (general category Cf) and its line and
// paragraph separators (Zl, Zp): invisible, yet they reorder what follows
// (U+202E shows "txt.exe" as "exe.txt"), hide text or break a line, in a
// terminal as in a message box.
bool invisibleControl(char32_t point)
{
    struct Span {
        char32_t first;
        char32_t last;
    };
    static constexpr Span kSpans[] = {
        {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
        {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x2028, 0x202E},
        {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
        {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
        {0xE0020, 0xE007F},
    };
    for (const Span& span : kSpans) {
        if (point >= span.first && point <= span.last)
            return true;
    }
    return false;
}

// \u202E, or \U000E0001 past the first plane.
void appendCodePoint(std::string& out, char32_t point)
{
    const bool wide = point > 0xFFFF;
    out += wide ? "\\U" : "\\u";
    for (int shift = wide ? 28 : 12; shift >= 0; shift -= 4)
        out += "0123456789ABCDEF"[(point >> shift) & 0xF];
}

} // namespace

std::string printable(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x20 || byte == 0x7F) {
            appendEscape(out, "\\x", byte);
            ++at;
        } else if (byte < 0x80) {
            out += char(byte);
            ++at;
        } else if (const std::size_t length = utf8Length(text.substr(at)); length == 0) {
            appendEscape(out, "\\x", byte);
            ++at;
        } else if (byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0) {
            appendEscape(out, "\\u00", static_cast<unsigned char>(text[at + 1])); // C1: U+0080 ... U+009F
            at += length;
        } else if (const char32_t point = decoded(text.substr(at), length); invisibleControl(point)) {
            appendCodePoint(out, point);
            at += length;
        } else {
            out.append(text.substr(at, length));
            at += length;
        }
    }
    return out;
}

} // namespace portio
