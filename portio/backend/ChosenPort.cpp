// The chosen port's names, made once.
#include "ChosenPort.h"

#include "PortText.h"

#include <utility>

namespace portio {

ChosenPort::ChosenPort(std::uint32_t base, std::string device)
    : base_(base)
    , device_(std::move(device))
    , hexName_(hexAddress(base))
    , fileTag_(portio::fileTag(base))
{
}

} // namespace portio
