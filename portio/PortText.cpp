// Hex digits written by hand, so that a signal handler may use them; the
// escaping of outside text.
#include "PortText.h"

namespace portio {
namespace {

// "0x" and the upper-case hex digits of `value`, at least `width` of them.
char* putHex(char* out, std::uint32_t value, int width) noexcept
{
    char digits[8];
    int count = 0;
    do {
        digits[count++] = "0123456789ABCDEF"[value & 0xF];
        value >>= 4;
    } while (value != 0 && count < 8);
    while (count < width)
        digits[count++] = '0';
    *out++ = '0';
    *out++ = 'x';
    while (count > 0)
        *out++ = digits[--count];
    return out;
}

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

std::string hexAddress(std::uint32_t address)
{
    char text[16];
    return std::string(text, putHex(text, address, 1));
}

std::string fileTag(std::uint32_t base)
{
    return hexAddress(base).substr(2);
}

std::size_t formatTraceLine(char kind, std::uint32_t address, std::uint8_t value, char* out) noexcept
{
    char* end = out;
    *end++ = kind;
    *end++ = ' ';
    end = putHex(end, address, 1);
    *end++ = ' ';
    end = putHex(end, value, 2);
    return std::size_t(end - out);
}

std::string traceLine(char kind, std::uint32_t address, std::uint8_t value)
{
    char line[kTraceLineSize];
    return std::string(line, formatTraceLine(kind, address, value, line));
}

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
