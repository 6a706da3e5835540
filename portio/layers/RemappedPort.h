// Puts the chosen port where the controller looks for it: the controller
// always addresses the first standard port's data, status and control
// registers (PortLayout::kStandardBase and on); this passes those three accesses on to the same
// registers of the port at `base`. Any other address belongs to no port: it
// reads 0xFF and takes no write, as on an empty bus, and never reaches the
// port.
#pragma once

#include "PortBackend.h"
#include "PortLayout.h"

#include <memory>
#include <optional>

namespace portio {

class RemappedPort : public PortBackend {
public:
    RemappedPort(std::unique_ptr<PortBackend> inner, std::uint32_t base);

    std::optional<std::uint8_t> tryRead(std::uint32_t address) override;
    void write(std::uint32_t address, std::uint8_t value) override;
    void emergencyWrite(std::uint32_t address, std::uint8_t value) noexcept override;

private:
    std::optional<std::uint32_t> target(std::uint32_t address) const noexcept;

    std::unique_ptr<PortBackend> inner_;
    std::uint32_t base_;
};

} // namespace portio
