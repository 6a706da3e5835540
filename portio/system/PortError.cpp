// A failure below the window, with its message made once.
#include "PortError.h"

namespace portio {

PortError::PortError(Kind kind, const std::string& message, long holder)
    : std::runtime_error(message)
    , kind_(kind)
    , holder_(holder)
{
}

PortError PortError::fromErrno(Kind kind, Resource resource, const std::string& action, int error)
{
    return PortError(kind, errnoMessage(resource, action, error));
}

PortError PortError::as(Kind kind, const std::string& advice) const
{
    return PortError(kind, what() + advice, holder_);
}

} // namespace portio
