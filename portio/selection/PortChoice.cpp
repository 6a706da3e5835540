// Reading TENVARO_PORT.
#include "PortChoice.h"

#include "ParportDirectory.h"
#include "PortMessages.h"
#include "PortText.h"
#include "PrintableText.h"

#include <cctype>
#include <optional>

namespace portio {
namespace {

constexpr const char* kDevicePrefix = "/dev/";
constexpr const char* kDeviceName = "parport";

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool allOf(const std::string& text, int (*is)(int))
{
    for (unsigned char c : text) {
        if (!is(c))
            return false;
    }
    return !text.empty();
}

// `device`: the well-formed device name given, when it is the port that is
// missing rather than the value that is wrong.
[[noreturn]] void reject(const std::string& value, const std::string& why, const std::string& device = {},
                         const std::string& fix = {})
{
    // `why` is this variable's own rule, worded beside the forms it takes.
    PortFacts facts;
    facts.device = device;
    facts.variable = PortChoice::kVariable;
    facts.value = value;
    facts.detail = why + "; " + (fix.empty() ? "give " + std::string(PortChoice::kForms) : fix);
    throw PortError(PortError::Kind::BadConfiguration, PortError::Problem::BadValue, facts);
}

// "0x278" and "0XD010"; nothing when the text is not written that way.
std::optional<std::uint32_t> hexBase(const std::string& value)
{
    if (!startsWith(value, "0x") && !startsWith(value, "0X"))
        return std::nullopt;
    const std::string digits = value.substr(2);
    // Nine digits or more overflow; they are out of range anyway.
    if (!allOf(digits, isxdigit) || digits.size() > 8)
        return std::nullopt;
    return std::uint32_t(std::stoul(digits, nullptr, 16));
}

// "parport1" for "parport1" and "/dev/parport1"; empty for anything else.
std::string deviceName(const std::string& value)
{
    std::string name = startsWith(value, kDevicePrefix) ? value.substr(5) : value;
    if (!startsWith(name, kDeviceName) || !allOf(name.substr(7), isdigit))
        return "";
    return name;
}

std::string listedPorts(const ParportDirectory& directory)
{
    std::string text;
    for (const ParportDirectory::Port& port : directory.listing())
        text += (text.empty() ? "" : ", ") + port.name + " at " + hexAddress(port.base);
    return text.empty() ? noPortListed().problem : "the kernel lists " + text;
}

} // namespace

ChosenPort PortChoice::parse(const char* value, const ParportDirectory& directory)
{
    if (!value)
        return ChosenPort();
    const std::string text = value;
    if (text.empty())
        reject(text, "is empty");
    if (std::optional<std::uint32_t> base = hexBase(text)) {
        if (*base > kHighestBase)
            reject(text,
                   "is above " + hexAddress(kHighestBase) + ", so the port's registers would not fit below 0x10000");
        if (*base % kBaseAlignment != 0)
            reject(text, "is not a multiple of 4, so it is no port's base");
        return ChosenPort(*base);
    }
    if (startsWith(text, "0x") || startsWith(text, "0X"))
        reject(text, "is not a number in hex");
    std::string device = deviceName(text);
    if (device.empty())
        reject(text, "is neither a base address in hex nor a ppdev device");
    const std::optional<std::uint32_t> base = directory.baseOf(device);
    if (!base)
        reject(text, "names no parallel port: " + listedPorts(directory), device,
               directory.listing().empty() ? noPortListed().fix : std::string());
    return ChosenPort(*base, std::move(device));
}

PortChoice::Choice PortChoice::choose(const char* value, const ParportDirectory& directory, const Probe& probe)
{
    if (value)
        return {parse(value, directory), {}};
    // With no port listed at all the parport driver is not loaded: 0x378,
    // and its messages say how to get the driver.
    const std::vector<ParportDirectory::Port> listed = directory.listing();
    if (listed.empty() || directory.portAt(kDefaultBase) || (probe && probe(kDefaultBase)))
        return {ChosenPort(), {}};
    const ParportDirectory::Port& first = listed.front();
    return {ChosenPort(first.base, first.name),
            defaultPortMessage(printable(directory.devicePath(first.name)), first.base)};
}

} // namespace portio
