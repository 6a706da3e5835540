// A failure below the window: its kind, problem, code and facts, and the
// technical summary what() gives.
#include "PortError.h"

#include "PortText.h"
#include "PrintableText.h"

#include <utility>

namespace portio {
namespace {

// "NoPort base=0x378 device=/dev/parport0: No such file or directory": the
// problem and the facts as they are, for logs and a test's output; made
// printable, since it may reach a terminal.
std::string summary(PortError::Problem problem, const PortFacts& facts, const std::error_code& code)
{
    std::string text = PortError::nameOf(problem);
    if (!facts.operation.empty())
        text += " operation=" + facts.operation;
    if (facts.base)
        text += " base=" + hexAddress(*facts.base);
    if (!facts.device.empty())
        text += " device=" + printable(facts.device);
    if (!facts.path.empty())
        text += " path=" + printable(facts.path);
    if (facts.holderPid > 0)
        text += " holder=" + std::to_string(facts.holderPid) +
                (facts.holderName.empty() ? "" : " (" + printable(facts.holderName) + ")");
    for (const std::string& holder : facts.holders)
        text += " held-by=[" + holder + "]";
    if (!facts.owner.empty())
        text += " owner=" + printable(facts.owner) + " " + hexAddress(facts.first) + "-" + hexAddress(facts.last);
    if (!facts.variable.empty())
        text += " " + facts.variable + "=" + printable(facts.value);
    if (facts.setting == Setting::Backend)
        text += " through TENVARO_PORTIO=" + printable(facts.value);
    for (const ListedPort& port : facts.otherPorts)
        text += " instead=" + printable(port.device) + "@" + hexAddress(port.base);
    if (code)
        text += ": " + code.message();
    if (facts.cause)
        text += std::string(" <- ") + facts.cause->what();
    return text;
}

} // namespace

const char* PortError::nameOf(Problem problem)
{
    switch (problem) {
    case Problem::SystemCall:
        return "SystemCall";
    case Problem::NoPort:
        return "NoPort";
    case Problem::Held:
        return "Held";
    case Problem::DirectHeld:
        return "DirectHeld";
    case Problem::SystemRange:
        return "SystemRange";
    case Problem::BlindTable:
        return "BlindTable";
    case Problem::ForeignRange:
        return "ForeignRange";
    case Problem::EmptyBus:
        return "EmptyBus";
    case Problem::InUse:
        return "InUse";
    case Problem::NoLock:
        return "NoLock";
    case Problem::Locked:
        return "Locked";
    case Problem::RootOnlyLock:
        return "RootOnlyLock";
    case Problem::LockDirectoryNotRoots:
        return "LockDirectoryNotRoots";
    case Problem::NotRegularFile:
        return "NotRegularFile";
    case Problem::OthersFile:
        return "OthersFile";
    case Problem::SecondName:
        return "SecondName";
    case Problem::LinkInShared:
        return "LinkInShared";
    case Problem::LinkThrough:
        return "LinkThrough";
    case Problem::DanglingLink:
        return "DanglingLink";
    case Problem::ProcElsewhere:
        return "ProcElsewhere";
    case Problem::Truncated:
        return "Truncated";
    case Problem::BadValue:
        return "BadValue";
    case Problem::UnknownBackend:
        return "UnknownBackend";
    case Problem::PrivilegesKept:
        return "PrivilegesKept";
    case Problem::ProgramWords:
        return "ProgramWords";
    case Problem::InputsReadOnly:
        return "InputsReadOnly";
    case Problem::NoPortIo:
        return "NoPortIo";
    case Problem::Oversized:
        return "Oversized";
    case Problem::NoRealPort:
        return "NoRealPort";
    case Problem::NoOwnerProgram:
        return "NoOwnerProgram";
    }
    return "Problem?";
}

PortError::PortError(Kind kind, Problem problem, PortFacts facts, std::error_code code)
    : std::runtime_error(summary(problem, facts, code))
    , kind_(kind)
    , problem_(problem)
    , code_(code)
    , facts_(std::move(facts))
{
}

PortError PortError::systemCall(Kind kind, std::string operation, PortFacts facts, int error)
{
    facts.operation = std::move(operation);
    return PortError(kind, Problem::SystemCall, std::move(facts), std::error_code(error, std::generic_category()));
}

PortError PortError::as(Kind kind) const { return PortError(kind, problem_, facts_, code_); }

PortError PortError::through(Setting setting, Kind kind, std::string value, std::vector<ListedPort> otherPorts,
                             std::vector<std::string> usbPrinters, std::vector<UnlistedCard> unlistedCards) const
{
    PortFacts facts = facts_;
    facts.setting = setting;
    if (!value.empty())
        facts.value = std::move(value);
    facts.otherPorts = std::move(otherPorts);
    facts.usbPrinters = std::move(usbPrinters);
    facts.unlistedCards = std::move(unlistedCards);
    return PortError(kind, problem_, std::move(facts), code_);
}

} // namespace portio
