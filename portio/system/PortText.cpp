// Hex digits written by hand, so that a signal handler may use them.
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

} // namespace

std::string hexAddress(std::uint32_t address)
{
    char text[16];
    return std::string(text, putHex(text, address, 1));
}

std::string fileTag(std::uint32_t base) { return hexAddress(base).substr(2); }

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

std::size_t formatFailedReadLine(std::uint32_t address, char* out) noexcept
{
    constexpr char kFailed[] = " failed";
    char* end = out;
    *end++ = 'R';
    *end++ = ' ';
    end = putHex(end, address, 1);
    for (const char* c = kFailed; *c; ++c)
        *end++ = *c;
    return std::size_t(end - out);
}

std::string failedReadLine(std::uint32_t address)
{
    char line[kTraceLineSize];
    return std::string(line, formatFailedReadLine(address, line));
}

} // namespace portio
