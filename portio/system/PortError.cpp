// The exit code and the way of telling for each kind of failure.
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

int PortError::exitCode(Kind kind)
{
    return kind == Kind::BadConfiguration ? 2 : 1;
}

bool PortError::toldOnStderr(Kind kind)
{
    return kind == Kind::BadConfiguration || kind == Kind::PrivilegesKept;
}

} // namespace portio
