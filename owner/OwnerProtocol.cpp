// The owner's listening name.
#include "OwnerProtocol.h"

namespace owner {

std::string listenerName(pid_t pid) { return std::string(1, '\0') + "tenvaro-owner-" + std::to_string(pid); }

} // namespace owner
