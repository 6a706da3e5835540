// Binding and unbinding the port the two functions reach.
#include "PortBinding.h"

#include "BackendSlot.h"

#include <utility>

namespace portio {

PortBinding::PortBinding(std::unique_ptr<PortBackend> port) { install(std::move(port)); }

PortBinding::~PortBinding() { install(nullptr); }

} // namespace portio
