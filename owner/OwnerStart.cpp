// The owner's start message, to bytes and back.
#include "OwnerStart.h"

#include "WireCoder.h"

#include <memory>
#include <utility>

namespace owner {
namespace {

using portio::PortError;
using portio::PortFacts;

// The count goes first, as a 32-bit number, then each string; getList reads the count back before
// any string, so the two must keep this order.
void putList(WireWriter& out, const std::vector<std::string>& items)
{
    out.put(std::uint32_t(items.size()));
    for (const std::string& item : items)
        out.put(item);
}

// Sizes the vector from the count putList wrote, then fills each slot in turn from the strings
// that follow it.
std::vector<std::string> getList(WireReader& in)
{
    std::vector<std::string> items(in.get<std::uint32_t>());
    for (std::string& item : items)
        item = in.text();
    return items;
}

// Declared ahead because putFacts and putError call each other: a fault's facts may hold a cause,
// itself a PortError with facts of its own.
void putError(WireWriter& out, const PortError& error);

void putFacts(WireWriter& out, const PortFacts& facts)
{
    // The base goes as a flag and a value, the value written even when absent (as 0), so getFacts
    // always reads both and keeps the value only when the flag is set.
    out.put(facts.base.has_value());
    out.put(facts.base.value_or(0));
    // Thirteen strings in a fixed order; getFacts reads them through the same list, so a string
    // added on one side must be added at the same place on the other.
    for (const std::string* text :
         {&facts.device, &facts.what, &facts.path, &facts.operation, &facts.via, &facts.holderName, &facts.owner,
          &facts.link, &facts.target, &facts.fileType, &facts.variable, &facts.value, &facts.detail})
        out.put(*text);
    out.put(facts.resource);
    out.put(facts.holderPid);
    putList(out, facts.holders);
    out.put(std::uint32_t(facts.listed.size()));
    for (std::uint32_t base : facts.listed)
        out.put(base);
    out.put(facts.first);
    out.put(facts.last);
    out.put(facts.fileOwner);
    out.put(facts.names);
    out.put(facts.setting);
    out.put(std::uint32_t(facts.otherPorts.size()));
    for (const portio::ListedPort& port : facts.otherPorts) {
        out.put(port.device);
        out.put(port.base);
        putList(out, port.holders);
    }
    out.put(std::uint32_t(facts.unlistedCards.size()));
    for (const portio::UnlistedCard& card : facts.unlistedCards) {
        out.put(card.slot);
        out.put(card.ioBase);
    }
    putList(out, facts.usbPrinters);
    // A flag, then the cause written whole; a chain of causes goes out depth first and ends at the
    // first facts whose flag is false.
    out.put(facts.cause != nullptr);
    if (facts.cause)
        putError(out, *facts.cause);
}

void putError(WireWriter& out, const PortError& error)
{
    out.put(error.kind());
    out.put(error.problem());
    out.put(error.code().value());
    // Only whether the category is the generic one travels: any other category comes back as the
    // system category.
    out.put(error.code().category() == std::generic_category());
    putFacts(out, error.facts());
}

PortError getError(WireReader& in);

PortFacts getFacts(WireReader& in)
{
    PortFacts facts;
    const bool hasBase = in.get<bool>();
    const auto base = in.get<std::uint32_t>();
    if (hasBase)
        facts.base = base;
    for (std::string* text :
         {&facts.device, &facts.what, &facts.path, &facts.operation, &facts.via, &facts.holderName, &facts.owner,
          &facts.link, &facts.target, &facts.fileType, &facts.variable, &facts.value, &facts.detail})
        *text = in.text();
    facts.resource = in.get<portio::Resource>();
    facts.holderPid = in.get<long>();
    facts.holders = getList(in);
    facts.listed.resize(in.get<std::uint32_t>());
    for (std::uint32_t& listed : facts.listed)
        listed = in.get<std::uint32_t>();
    facts.first = in.get<std::uint32_t>();
    facts.last = in.get<std::uint32_t>();
    facts.fileOwner = in.get<long>();
    facts.names = in.get<unsigned long>();
    facts.setting = in.get<portio::Setting>();
    facts.otherPorts.resize(in.get<std::uint32_t>());
    for (portio::ListedPort& port : facts.otherPorts) {
        port.device = in.text();
        port.base = in.get<std::uint32_t>();
        port.holders = getList(in);
    }
    facts.unlistedCards.resize(in.get<std::uint32_t>());
    for (portio::UnlistedCard& card : facts.unlistedCards) {
        card.slot = in.text();
        card.ioBase = in.get<std::uint32_t>();
    }
    facts.usbPrinters = getList(in);
    if (in.get<bool>())
        facts.cause = std::make_shared<const PortError>(getError(in));
    return facts;
}

PortError getError(WireReader& in)
{
    const auto kind = in.get<PortError::Kind>();
    const auto problem = in.get<PortError::Problem>();
    const int code = in.get<int>();
    const bool generic = in.get<bool>();
    PortFacts facts = getFacts(in);
    // A zero code comes back as an empty error_code whatever its category; a nonzero one, say 13
    // with the flag false, comes back as error_code(13, system_category()).
    const std::error_code error =
        code == 0 ? std::error_code()
                  : std::error_code(code, generic ? std::generic_category() : std::system_category());
    return PortError(kind, problem, std::move(facts), error);
}

} // namespace

// The failure flag first; base and the five strings follow even on failure, so decode reads the
// same fields either way.
std::string OwnerStart::encode() const
{
    WireWriter out;
    out.put(failure.has_value());
    if (failure)
        putError(out, *failure);
    out.put(base);
    for (const std::string* text : {&device, &notice, &portNote, &remark, &keptPrivileges})
        out.put(*text);
    return out.bytes();
}

OwnerStart OwnerStart::decode(std::string bytes)
{
    WireReader in(std::move(bytes));
    OwnerStart start;
    if (in.get<bool>())
        start.failure = getError(in);
    start.base = in.get<std::uint32_t>();
    // The five strings in encode's order.
    for (std::string* text : {&start.device, &start.notice, &start.portNote, &start.remark, &start.keptPrivileges})
        *text = in.text();
    return start;
}

} // namespace owner
