// The port the user chose (TENVARO_PORT, read by PortChoice), as it is
// handed down to the backends, the lock and the messages: its base, the
// ppdev device it was named by, and the two ways its base is written,
// worked out once here.
#pragma once

#include "PortLayout.h"

#include <cstdint>
#include <string>

namespace portio {

class ChosenPort {
public:
    // The first standard port by default: the one the controller addresses.
    explicit ChosenPort(std::uint32_t base = PortLayout::kStandardBase, std::string device = {});

    std::uint32_t base() const { return base_; }
    // "parport1" when the port was named by its device; empty otherwise.
    const std::string& device() const { return device_; }
    // "0x378", as messages name the port.
    const std::string& hexName() const { return hexName_; }
    // "378", "D010": as the names of per-port files carry it.
    const std::string& fileTag() const { return fileTag_; }

private:
    std::uint32_t base_;
    std::string device_;
    std::string hexName_;
    std::string fileTag_;
};

} // namespace portio
