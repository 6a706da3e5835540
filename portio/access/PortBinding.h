// The port a program's `main` opened, bound to the two port functions for as
// long as this object lives: DlPortReadPortUchar and DlPortWritePortUchar
// reach it, and nothing else. Unbinding lets it go.
#pragma once

#include "PortBackend.h"

#include <memory>

namespace portio {

class PortBinding {
public:
    explicit PortBinding(std::unique_ptr<PortBackend> port);
    ~PortBinding();
    PortBinding(const PortBinding&) = delete;
    PortBinding& operator=(const PortBinding&) = delete;
};

} // namespace portio
