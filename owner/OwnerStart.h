// The owner's first message to the program that started it: the port it
// has, with what the program tells the user about it, or why it has none.
// A failure travels as its kind, problem, code and facts, so the program
// words it where it shows it, as if it had failed itself.
#pragma once

#include "PortError.h"

#include <cstdint>
#include <optional>
#include <string>

namespace owner {

struct OwnerStart {
    std::optional<portio::PortError> failure;
    std::uint32_t base = 0;
    std::string device; // "/dev/parport0" when the port was named by it
    std::string notice; // the simulated port stands in: why (see portio::Selection)
    std::string portNote;
    std::string remark;
    // Borrowed root was kept by an owner that needed it (root logged in directly): why.
    std::string keptPrivileges;

    std::string encode() const;
    // Throws std::length_error for a message cut short.
    static OwnerStart decode(std::string bytes);
};

} // namespace owner
