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
        } else {
            out.append(text.substr(at, length));
            at += length;
        }
    }
    return out;
}

} // namespace portio
