// A failure below the window, worded once when it is made.
#include "PortError.h"

#include "PortMessages.h"

#include <utility>

namespace portio {

PortError::PortError(Kind kind, Problem problem, PortFacts facts, std::error_code code)
    : std::runtime_error(portMessage(problem, facts, code))
    , kind_(kind)
    , problem_(problem)
    , code_(code)
    , facts_(std::move(facts))
{
}

PortError PortError::systemCall(Kind kind, std::string operation, PortFacts facts, int error)
{
    facts.operation = std::move(operation);
    return PortError(kind, Problem::SystemCall, std::move(facts), systemError(error));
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
